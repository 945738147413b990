/*
 * Gathers the characters of the whole grid in one QString and encodes them once at the end.
 */
#include "text_writer.h"

#include "cell_text.h"

#include <QString>

QByteArray PlainText(const TRows &rows)
{
    QString text;
    for (const TRow &row : rows) {
        for (const TCell &cell : row)
            AppendCellChar(text, cell.Ch);
        text += QLatin1String("\r\n");
    }
    return text.toUtf8();
}
