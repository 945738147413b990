#pragma once

#include "color.h"
#include "text_grid.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

QString ByteToHex(quint8 value);
QString ColorToHtml(TColor color);

// The whole HTML page for the rows, as the bytes of the file; cells with a background of their
// own are drawn on it. `bodyEnd`, lines of the page's own, goes last in its body.
QByteArray HtmlPage(const TRows &rows, const QString &title, TColor bgColor, const QString &background,
                    const QString &faceName, const QDateTime &created,
                    const TBackgroundRows &cellBackgrounds = TBackgroundRows(), const QByteArray &bodyEnd = {});
