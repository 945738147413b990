#include "progress_views.h"

#include <QLabel>
#include <QProgressBar>

void TProgressBarAdapter::SetPosition(int percent)
{
    // The bar's range ends at 100; a larger figure shows as a full bar.
    Bar.setValue(qBound(Bar.minimum(), percent, Bar.maximum()));
}

void TProgressLabelAdapter::SetCaption(const QString &caption)
{
    if (Label.text() == caption)
        return;
    Label.setText(caption);
}
