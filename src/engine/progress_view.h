#pragma once

#include <QString>

// The progress bar and label of the main window, reduced to what a conversion run sets.
class TProgressBarView {
public:
    virtual ~TProgressBarView() = default;
    virtual void SetPosition(int percent) = 0;
};

class TProgressLabelView {
public:
    virtual ~TProgressLabelView() = default;
    virtual void SetCaption(const QString &caption) = 0;
};
