#pragma once

#include "progress_view.h"
#include "text_animation.h"
#include "text_size.h"

#include <QSize>
#include <QString>

class TCharList;

// A run's progress over the frames of an animation: the engine's share of the frame under way
// made a share of every frame, the caption naming the frame and that share.
class TFrameProgress : public TProgressBarView, public TProgressLabelView {
public:
    TFrameProgress(TProgressBarView *bar, TProgressLabelView *label) : Bar(bar), Label(label) {}
    // `count` 0: the file does not say how many frames it has.
    void StartFrame(int index, int count);
    void SetPosition(int percent) override;
    void SetCaption(const QString &caption) override;

private:
    int Overall(int percent) const;

    TProgressBarView *Bar;
    TProgressLabelView *Label;
    int Index = 0;
    int Count = 0;
    int Percent = 0;
    int ShownPercent = -1;
    int CaptionIndex = -1;
    int CaptionPercent = -1;
};

// What a run over an animation's frames left: the frames converted, and why it ended before the
// last, where a frame could not be read or the text grew too large.
struct TFramesResult {
    TTextAnimation Animation;
    QString Failure;
};

// Converts each frame of the file with the engine as it is set up, at the text size, reading the
// file a frame at a time. Each frame's run keeps the cells of the frame before where its part of
// the picture barely changed, as the converter's runs of an animation do. A run cancelled
// (Esc, Stop) ends after the frame under way, which is dropped; the frames done are kept.
// `pictureSize` is the size of the picture the window shows: a file that now holds another is
// refused. Throws TError when not one frame could be converted.
TFramesResult ConvertFrames(TCharList &list, const QString &file, QSize pictureSize, const TTextSize &size);

// Converts the frame at `index` alone, for the live preview: the engine's text is that frame's.
// Gives how many frames the file says it has. Throws TError when the frame cannot be read.
int ConvertOneFrame(TCharList &list, const QString &file, QSize pictureSize, int index, const TTextSize &size);
