#pragma once

#include "progress_view.h"

class QLabel;
class QProgressBar;

// The main window's progress bar and label as the conversion run sees them.
class TProgressBarAdapter : public TProgressBarView {
public:
    explicit TProgressBarAdapter(QProgressBar &bar) : Bar(bar) {}
    void SetPosition(int percent) override;

private:
    QProgressBar &Bar;
};

class TProgressLabelAdapter : public TProgressLabelView {
public:
    explicit TProgressLabelAdapter(QLabel &label) : Label(label) {}
    void SetCaption(const QString &caption) override;

private:
    QLabel &Label;
};
