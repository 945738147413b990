/*
 * Gathers the cells' code points in one string and encodes it once at the end.
 */
#include "text_writer.h"

#include "cell_text.h"

#include <QString>

QByteArray PlainText(const TRows &rows)
{
    QString text;
    for (const TRow &row : rows) {
        for (const TCell &cell : row)
            AppendCodePoint(text, cell.Ch);
        text += QLatin1String("\r\n");
    }
    return text.toUtf8();
}
