#include "picture_converter.h"

#include "html_writer.h"
#include "picture_limits.h"
#include "picture_reader.h"
#include "rich_document.h"
#include "text_writer.h"

#include <QDateTime>
#include <QFileInfo>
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

QImage ScaleToColumns(const QImage &picture, int columns, int cellWidth)
{
    if (picture.width() <= 0 || picture.height() <= 0)
        return picture;
    const qint64 width = qint64(columns) * (cellWidth + 1);
    const qint64 height = std::max<qint64>(1, qRound64(double(picture.height()) * double(width) / picture.width()));
    CheckPixelLimit(width, height, QStringLiteral("Scaled to %1 columns the picture would be").arg(columns));
    QImage scaled;
    if (width <= INT_MAX && height <= INT_MAX)
        scaled = picture.scaled(int(width), int(height), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull())
        throw TError(QStringLiteral("cannot scale the picture to %1 columns (%2 x %3 pixels)")
                         .arg(columns)
                         .arg(width)
                         .arg(height));
    return scaled;
}

namespace {

// The picture and the document live for one conversion only; the engine must not keep them.
class TAttachment {
public:
    TAttachment(TCharList &list, TPictureSource *picture, TRichOutput *output) : List(list)
    {
        List.SetPicture(picture);
        List.SetOutput(output);
    }
    ~TAttachment()
    {
        List.SetOutput(nullptr);
        List.SetPicture(nullptr);
    }
    TAttachment(const TAttachment &) = delete;
    TAttachment &operator=(const TAttachment &) = delete;

private:
    TCharList &List;
};

} // namespace

TPictureConverter::TPictureConverter(const TConvertSettings &settings, TOutputFormat format, int columns)
    : Settings(settings), Format(format), Columns(columns)
{
    BuildGlyphTable(CharList, Settings);
    CharList.ProgressBar = &Progress;
}

void TPictureConverter::ConvertFile(const QString &pictureFile, const QString &outputFile)
{
    ConvertPicture(ReadPictureFile(pictureFile), outputFile);
}

void TPictureConverter::ConvertPicture(QImage image, const QString &outputFile)
{
    if (Columns > 0)
        image = ScaleToColumns(image, Columns, CharList.CellWidth);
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
    const TAttachment attached(CharList, &picture, richText.get());
    CharList.Convert();
    Write(richText.get(), outputFile);
}

void TPictureConverter::Write(TRichOutput *richText, const QString &outputFile) const
{
    if (!outputFile.isEmpty()) {
        // The desktop program's save command, byte for byte.
        switch (Format) {
        case TOutputFormat::Html:
            CharList.SaveAsHtml(Settings.HtmlTitle, Settings.HtmlBgColor, Settings.HtmlBackground, outputFile);
            return;
        case TOutputFormat::Rtf:
            CharList.SaveAsRichText(outputFile);
            return;
        case TOutputFormat::Text:
            CharList.SaveAsText(outputFile);
            return;
        }
    }
    const QByteArray content = Content(richText);
    if (std::fwrite(content.constData(), 1, size_t(content.size()), stdout) != size_t(content.size())
        || std::fflush(stdout) != 0)
        throw TError(QStringLiteral("cannot write to standard output"));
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
    case TOutputFormat::Text:
        break;
    }
    return PlainText(CharList.Data.Rows);
}
