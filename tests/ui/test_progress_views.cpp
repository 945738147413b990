#include "progress_views.h"

#include <QLabel>
#include <QProgressBar>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The figures a run's progress shows, set as the run sets them: position, then caption.
struct TShownProgress {
    std::vector<int> Values;
    QString LastCaption;
};

TShownProgress ShowRun(qint64 intervalMs, const std::vector<int> &percents)
{
    QProgressBar bar;
    bar.setRange(0, 100);
    QLabel label;
    TProgressAdapter progress(bar, label, intervalMs);
    TShownProgress shown;
    QObject::connect(&bar, &QProgressBar::valueChanged, [&](int value) { shown.Values.push_back(value); });
    for (int percent : percents) {
        progress.SetPosition(percent);
        progress.SetCaption(QStringLiteral("Complete %1%.  ").arg(percent));
    }
    shown.LastCaption = label.text();
    return shown;
}

} // namespace

TEST(ProgressAdapter, ShowsEveryFigureAtTheIntervalAndTheEndsOfARunWhateverTheInterval)
{
    const std::vector<int> run = {0, 1, 2, 50, 99, 100};
    const TShownProgress all = ShowRun(0, run);
    EXPECT_EQ(all.Values, run);
    EXPECT_EQ(all.LastCaption, QStringLiteral("Complete 100%.  "));

    // An interval no run reaches: only the start and the end, and the caption with its figure.
    const TShownProgress ends = ShowRun(3'600'000, {0, 1, 2, 50, 99, 100, 0, 7});
    EXPECT_EQ(ends.Values, std::vector<int>({0, 100, 0}));
    EXPECT_EQ(ends.LastCaption, QStringLiteral("Complete 0%.  "));
}
