// The store's files. They live apart from the store itself so that a program using only the
// engine's run does not pull in the writers.
#include "char_list.h"
#include "file_writer.h"
#include "generated_data.h"
#include "html_writer.h"
#include "text_writer.h"

#include <QDateTime>

namespace {

// What the rich-text file holds when no text window is attached: a valid document without text.
const QByteArray kEmptyRtf = QByteArrayLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fmodern Courier New;}}\r\n}\r\n");

} // namespace

void TGeneratedData::SaveAsHtml(const QString &title, TColor bgColor, const QString &background,
                                const QString &fileName) const
{
    WriteWholeFile(fileName, HtmlPage(Rows, title, bgColor, background, HtmlFont.Name, QDateTime::currentDateTime(),
                                       Backgrounds));
}

void TGeneratedData::SaveAsText(const QString &fileName) const
{
    WriteWholeFile(fileName, PlainText(Rows));
}

void TGeneratedData::SaveAsRichText(const QString &fileName) const
{
    WriteWholeFile(fileName, Output ? Output->StreamOutRtf() : kEmptyRtf);
}

void TCharList::SaveAsText(const QString &fileName) const
{
    Data.SaveAsText(fileName);
}

void TCharList::SaveAsRichText(const QString &fileName) const
{
    Data.SaveAsRichText(fileName);
}

void TCharList::SaveAsHtml(const QString &title, TColor bgColor, const QString &background,
                           const QString &fileName) const
{
    Data.SaveAsHtml(title, bgColor, background, fileName);
}
