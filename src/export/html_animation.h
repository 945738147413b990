#pragma once

#include "color.h"
#include "text_grid.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

// An animation's frames as one HTML page that plays them by itself: the first frame is drawn as
// the still page draws it, so that a browser without scripts shows that, and a small script of
// the page's own then draws each later frame from the cells that changed since the one before,
// for its delay, looping as many times as asked (0: for ever).
class THtmlAnimation {
public:
    explicit THtmlAnimation(int plays) : Plays(plays) {}
    // Throws TError when the frames would take more memory than a page is given.
    void Add(const TRows &rows, const TBackgroundRows &backgrounds, int delayMs);
    // The whole page. Throws TError when no frame was added.
    QByteArray Page(const QString &title, TColor bgColor, const QString &background, const QString &faceName,
                    const QDateTime &created) const;

private:
    struct TStyle {
        TColor Color;
        TColor Background;
        int Flags;
        bool operator==(const TStyle &) const = default;
    };
    friend size_t qHash(const TStyle &style, size_t seed) { return qHashMulti(seed, style.Color, style.Background, style.Flags); }

    int StyleOf(const TCell &cell, TColor background);
    void AddRun(int row, int first, int end, const TRows &rows, const TBackgroundRows &backgrounds);
    QByteArray Script() const;

    int Plays;
    int FrameCount = 0;
    TRows FirstRows;
    TBackgroundRows FirstBackgrounds;
    TRows Shown;
    TBackgroundRows ShownBackgrounds;
    QHash<TStyle, int> StyleIds;
    // The tags that open and close each style, as script strings, in the order of their ids.
    QByteArray Styles;
    // The frames as script data: each its delay, whether it is drawn whole, and its runs of cells.
    QByteArray Frames;
};
