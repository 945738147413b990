#pragma once

#include "progress_view.h"

#include <QElapsedTimer>

class QLabel;
class QProgressBar;

// The main window's progress bar and label as the conversion run sees them, shown together.
// A progress bar paints itself at once on each new value, and a run of a small picture (a live
// preview's) reaches a new percentage every few tenths of a millisecond, so drawing each one
// would take longer than the run itself. The start and the end of a run are always shown; between
// them a new figure is shown once the last one shown is kShowIntervalMs old, as often as an eye
// follows a moving bar.
class TProgressAdapter : public TProgressBarView, public TProgressLabelView {
public:
    static constexpr qint64 kShowIntervalMs = 40;

    TProgressAdapter(QProgressBar &bar, QLabel &label, qint64 showIntervalMs = kShowIntervalMs)
        : Bar(bar), Label(label), ShowIntervalMs(showIntervalMs)
    {
    }
    // The run sets the position and then the caption of each figure.
    void SetPosition(int percent) override;
    void SetCaption(const QString &caption) override;

private:
    QProgressBar &Bar;
    QLabel &Label;
    qint64 ShowIntervalMs;
    QElapsedTimer LastShown;
    // Whether the figure of the last position is shown, and so its caption.
    bool Showing = true;
};
