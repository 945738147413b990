#include "progress_views.h"

#include <QLabel>
#include <QProgressBar>

void TProgressAdapter::SetPosition(int percent)
{
    Showing = percent <= 0 || percent >= 100 || !LastShown.isValid() || LastShown.elapsed() >= ShowIntervalMs;
    if (!Showing)
        return;
    LastShown.start();
    // The bar's range ends at 100; a larger figure shows as a full bar.
    Bar.setValue(qBound(Bar.minimum(), percent, Bar.maximum()));
}

void TProgressAdapter::SetCaption(const QString &caption)
{
    if (!Showing || Label.text() == caption)
        return;
    Label.setText(caption);
}
