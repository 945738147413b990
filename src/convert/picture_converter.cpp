#include "picture_converter.h"

#include "ansi_writer.h"
#include "file_writer.h"
#include "html_writer.h"
#include "picture_limits.h"
#include "picture_reader.h"
#include "rich_document.h"
#include "run_attachment.h"
#include "text_writer.h"

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

void BuildGlyphTable(TCharList &list, const TConvertSettings &settings)
{
    list.ClearChars();
    list.SetFont(settings.Font);
    list.UseColor = settings.Color;
    list.Rendering = settings.Rendering;
    list.AddCharSet(settings.Chars);
}

QSize CellCount(QSize picture, const TScaling &scaling, QSizeF screenCell)
{
    // Characters across per character down that keep the picture's shape on screen.
    const double across = double(picture.width()) / picture.height() * screenCell.height() / screenCell.width();
    const auto count = [](double value) { return int(std::clamp<double>(std::round(value), 1, INT_MAX)); };
    if (scaling.Columns > 0) {
        const QSize byWidth(scaling.Columns, count(scaling.Columns / across));
        if (scaling.Rows <= 0 || byWidth.height() <= scaling.Rows)
            return byWidth;
    }
    return {std::min(count(scaling.Rows * across), scaling.Columns > 0 ? scaling.Columns : INT_MAX), scaling.Rows};
}

QImage ScaleToCells(const QImage &picture, QSize cells, QSize cellSize)
{
    const qint64 width = qint64(cells.width()) * (cellSize.width() + 1);
    const qint64 height = qint64(cells.height()) * (cellSize.height() + 1);
    CheckPixelLimit(width, height,
                    QStringLiteral("Scaled to %1 x %2 characters the picture would be")
                        .arg(cells.width())
                        .arg(cells.height()));
    QImage scaled;
    if (width <= INT_MAX && height <= INT_MAX)
        scaled = picture.scaled(int(width), int(height), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull())
        throw TError(QStringLiteral("cannot scale the picture to %1 x %2 characters (%3 x %4 pixels)")
                         .arg(cells.width())
                         .arg(cells.height())
                         .arg(width)
                         .arg(height));
    return scaled;
}

TPictureConverter::TPictureConverter(const TConvertSettings &settings, const TGlyphTable &glyphs,
                                     TOutputFormat format)
    : Settings(settings), Format(format), ScreenCellSize(glyphs.ScreenCell)
{
    CharList.UseTable(Settings.Font, glyphs);
    CharList.UseColor = Settings.Color;
    CharList.Rendering = Settings.Rendering;
    CharList.ProgressBar = &Progress;
    if (Settings.Invert)
        CharList.Tone = &MirroredTone;
}

QByteArray TPictureConverter::ConvertFile(const QString &pictureFile, const QString &outputFile)
{
    return ConvertPicture(ReadPictureFile(pictureFile), outputFile);
}

QByteArray TPictureConverter::ConvertPicture(QImage image, const QString &outputFile)
{
    if (Settings.Scaling.Any() && !image.isNull()) {
        const QSize cells = CellCount(image.size(), Settings.Scaling, ScreenCellSize);
        image = ScaleToCells(image, cells, QSize(CharList.CellWidth, CharList.CellHeight));
    }
    TImagePicture picture(std::move(image));

    // The rich text is the text window's content, which a run fills only when one is attached;
    // the other writers read the rows alone. The document looks as the text window does at a run.
    std::unique_ptr<TRichDocument> richText;
    if (Format == TOutputFormat::Rtf) {
        richText = std::make_unique<TRichDocument>();
        richText->SetDefaultFont(Settings.Font);
        richText->SetBackgroundColor(Settings.HtmlBgColor);
    }

    Progress.SetPosition(0);
    const TRunAttachment attached(CharList, &picture, richText.get());
    CharList.Convert();
    return Write(richText.get(), outputFile);
}

QByteArray TPictureConverter::Write(TRichOutput *richText, const QString &outputFile) const
{
    if (!outputFile.isEmpty()) {
        // The desktop program's save command, byte for byte.
        switch (Format) {
        case TOutputFormat::Html:
            CharList.SaveAsHtml(Settings.HtmlTitle, Settings.HtmlBgColor, Settings.HtmlBackground, outputFile);
            break;
        case TOutputFormat::Rtf:
            CharList.SaveAsRichText(outputFile);
            break;
        case TOutputFormat::Text:
            CharList.SaveAsText(outputFile);
            break;
        case TOutputFormat::Ansi:
            WriteWholeFile(outputFile, Content(richText));
            break;
        }
        return {};
    }
    return Content(richText);
}

// The same writers the store's save operations use, for a result that goes to standard output.
QByteArray TPictureConverter::Content(TRichOutput *richText) const
{
    switch (Format) {
    case TOutputFormat::Html:
        return HtmlPage(CharList.Data.Rows, Settings.HtmlTitle, Settings.HtmlBgColor, Settings.HtmlBackground,
                        CharList.Data.HtmlFont.Name, QDateTime::currentDateTime(), CharList.Data.Backgrounds);
    case TOutputFormat::Rtf:
        return richText->StreamOutRtf();
    case TOutputFormat::Ansi:
        return AnsiText(CharList.Data.Rows, Settings.AnsiColors);
    case TOutputFormat::Text:
        break;
    }
    return PlainText(CharList.Data.Rows);
}
