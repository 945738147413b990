#pragma once

#include <QObject>
#include <functional>

class QTimer;

// Regenerates the text after every change while it is switched on. A change during a run stops
// that run and a new one starts once it has returned; changes that come while a run is waiting
// to start are gathered into that one run, so the text never falls behind the last change. Esc
// stops a run as before, and nothing starts again until the next change.
class TLivePreview : public QObject {
    Q_OBJECT
public:
    // What the preview drives: whether a run is going, how to stop it, and how to start one.
    struct TRunner {
        std::function<bool()> Running;
        std::function<void()> Stop;
        std::function<void()> Generate;
    };

    explicit TLivePreview(TRunner runner, QObject *parent = nullptr);

    // Switching on regenerates at once, showing the settings of the moment.
    void SetEnabled(bool on);
    bool Enabled() const { return On; }
    // Something the text depends on has changed.
    void Changed();
    // A run, live or not, has returned.
    void RunEnded();
    bool Waiting() const { return Pending; }

private:
    void StartRun();

    TRunner Runner;
    QTimer *Gather;
    bool On = false;
    bool Pending = false;
};
