#pragma once

#include "form_child.h"
#include "text_animation.h"

#include <optional>

class TFrameBar;
class TFramePlayer;
class TRichTextEdit;

// The text window: the generated text art, shown while it grows and kept afterwards. The text of
// an animation plays at the animation's pace, with a slider over its frames; the text the
// window shows, which every command reads, is the frame shown.
class TformText : public TformChild {
    Q_OBJECT
public:
    explicit TformText(TCharList &charList, QWidget *parent = nullptr);

    // The frames of a run, shown from the first and played.
    void ShowAnimation(TTextAnimation animation);
    // The text is one frame of an animation of `count` frames (0: not known), converted alone.
    void ShowPreviewOf(int frame, int count);
    // The text is a still's.
    void ClearAnimation();
    const TTextAnimation *Animation() const { return Frames ? &*Frames : nullptr; }
    // The frame of the animation shown, or of which the text is a preview.
    int ShownFrame() const { return Shown; }
    void ShowFrame(int index);
    // No frame is shown while a run writes the text.
    void SetRunning(bool running);

    TRichTextEdit *reText;
    TFrameBar *FrameBar;
    TFramePlayer *Player;

private:
    bool ShowNextFrame();

    std::optional<TTextAnimation> Frames;
    int Shown = 0;
};
