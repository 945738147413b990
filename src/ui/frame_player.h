#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

// Plays frames at their own pace: while playing, each frame stays as long as it asks and then
// the next is shown, the last followed by the first.
class TFramePlayer : public QObject {
    Q_OBJECT
public:
    struct TFrames {
        // How long the frame shown now stays, in milliseconds.
        std::function<int()> ShownMs;
        // Shows the next frame; false when it cannot, which stops the playing.
        std::function<bool()> Advance;
    };

    explicit TFramePlayer(TFrames frames, QObject *parent = nullptr);

    void Play();
    void Pause();
    void SetPlaying(bool playing) { playing ? Play() : Pause(); }
    bool Playing() const { return Timer.isActive(); }

signals:
    void PlayingChanged(bool playing);

private:
    void ShowNext();

    TFrames Frames;
    QTimer Timer;
};
