#include "live_preview.h"

#include <QTimer>

TLivePreview::TLivePreview(TRunner runner, QObject *parent) : QObject(parent), Runner(std::move(runner))
{
    // A run starts at the event loop's next turn, so that the changes already queued by then
    // (a slider dragged, a number typed) come to one run.
    Gather = new QTimer(this);
    Gather->setSingleShot(true);
    Gather->setInterval(0);
    connect(Gather, &QTimer::timeout, this, &TLivePreview::StartRun);
}

void TLivePreview::SetEnabled(bool on)
{
    On = on;
    if (On) {
        Changed();
    } else {
        Pending = false;
        Gather->stop();
    }
}

void TLivePreview::Changed()
{
    if (!On)
        return;
    Pending = true;
    // A run that is going shows a result already out of date; RunEnded starts the next.
    if (Runner.Running())
        Runner.Stop();
    else
        Gather->start();
}

void TLivePreview::RunEnded()
{
    if (Pending)
        Gather->start();
}

void TLivePreview::StartRun()
{
    if (!Pending)
        return;
    if (Runner.Running()) {
        Runner.Stop();
        return;
    }
    Pending = false;
    Runner.Generate();
}
