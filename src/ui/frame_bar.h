#pragma once

#include <QWidget>

class QLabel;
class QSlider;
class QToolButton;

// The strip under a window that shows an animation: play and pause, the frame shown, and where
// the frames are chosen one by one, a slider over them.
class TFrameBar : public QWidget {
    Q_OBJECT
public:
    explicit TFrameBar(bool withSlider, QWidget *parent = nullptr);

    // The frames there are, 0 where the count is not known yet.
    void SetCount(int count);
    void SetFrame(int index);
    void SetPlaying(bool playing);
    // Says something in place of the frame's number: why the frames cannot be played.
    void SetNote(const QString &note);

    QToolButton *PlayButton;
    QSlider *Slider = nullptr;
    QLabel *Label;

signals:
    void PlayToggled(bool play);
    void FrameChosen(int index);

private:
    void ShowNumber();

    int Count = 0;
    int Frame = 0;
};
