#include "picture_converter.h"

#include "ansi_writer.h"
#include "cell_scaling.h"
#include "decoded_picture.h"
#include "decoded_scaling.h"
#include "file_writer.h"
#include "html_writer.h"
#include "picture_limits.h"
#include "rich_document.h"
#include "standard_input.h"
#include "run_attachment.h"
#include "text_writer.h"
#include "thread_choice.h"
#include "tile_scaling.h"

#include <QDateTime>
#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <system_error>
#include <thread>

namespace {

// A classic or shaped run at the picture's own size reads each line once, so it can take the
// picture band by band while it is decoded; scaling and the other renderings need it whole.
bool ReadsByBands(const TConvertSettings &settings)
{
    const bool shaped = settings.Rendering.Matching == TMatching::Shape;
    return (settings.Rendering.IsClassic() || shaped) && !settings.Scaling.Any();
}

// Parts converted apart give the cells of one run over the whole picture only when no tile hands
// anything on to the next. A shaped run chooses its cells on every core, so that one decoder would
// keep them waiting: a second decodes the lower part, as for the classic run.
bool SplitsIntoParts(const TConvertSettings &settings)
{
    return ReadsByBands(settings) && settings.Rendering.Dithering == TDithering::None;
}

// Whether a run gives each tile the cell it would give it in any other part of the picture: no
// tile hands anything on, as above, wherever the picture comes from, and the run does not spread
// the tones of the whole picture over the set, as shaped cells in black and white do.
bool TilesStandAlone(const TConvertSettings &settings)
{
    const bool shaped = settings.Rendering.Matching == TMatching::Shape;
    return (settings.Rendering.IsClassic() || (shaped && settings.Color)) &&
           settings.Rendering.Dithering == TDithering::None;
}

// The stripes an animation's frames are cut into at most: past this the handing over of each
// frame costs what the matching saves.
constexpr int kMaxStripes = 8;

} // namespace

TPictureConverter::TPictureConverter(const TConvertSettings &settings, const TGlyphTable &glyphs,
                                     TOutputFormat format, int threads)
    : CharList(settings.Font, glyphs)
    , Settings(settings)
    , Format(format)
    , ScreenCellSize(glyphs.ScreenCell)
    , Glyphs(glyphs)
    , Threads(threads)
    , Setup(settings.Color, settings.Rendering, settings.Adjustments, threads)
{
    if (Format == TOutputFormat::Ansi)
        Setup.ShowIn(Settings.AnsiColors);
    Setup.ApplyTo(CharList);
    CharList.ProgressBar = &Progress;
    TileScaling = &TileScalingFor(Settings.Rendering, CharList.Curve);
    // Only the rows are joined from two runs; the rich text of one run is a document of its own.
    if (threads >= 2 && Format != TOutputFormat::Rtf && SplitsIntoParts(Settings)) {
        LowerEngine = std::make_unique<TCharList>(Settings.Font, glyphs);
        Setup.ApplyTo(*LowerEngine);
        // The two parts' runs share the threads between them.
        LowerEngine->Threads = std::max(1, threads / 2);
        CharList.Threads = std::max(1, threads - LowerEngine->Threads);
    }
}

TPictureInput OpenPictureInput(const QString &pictureFile, const TConvertSettings &settings)
{
    TPictureInput input{pictureFile, nullptr, nullptr};
    // Standard input is read once, whole, and decoded as a file of the same bytes would be.
    if (pictureFile == QLatin1String(kStandardInputName)) {
        input.Whole = QtParts().ReadPictureData(ReadStandardInput());
        return input;
    }
    if (ReadsByBands(settings) || settings.Scaling.Any())
        input.Lines = TPictureLines::Open(pictureFile);
    if (!input.Lines)
        input.Whole = QtParts().ReadPicture(pictureFile);
    return input;
}

QByteArray TPictureConverter::ConvertInput(TPictureInput input, const QString &outputFile)
{
    if (input.Lines) {
        if (Threads < 2)
            input.Lines->DecodeOnReaderThread();
        const std::optional<QByteArray> result = Settings.Scaling.Any() ? ConvertScaledLines(*input.Lines, outputFile)
                                                                        : ConvertLines(*input.Lines, outputFile);
        if (result)
            return *result;
        // A fault found while decoding: the whole-picture path reads the file again and reports
        // it as it always has. The same path serves a run that needs the picture whole.
        input.Lines.reset();
        input.Whole = QtParts().ReadPicture(input.File);
    }
    return ConvertWhole(*input.Whole, outputFile);
}

QByteArray TPictureConverter::ConvertWhole(TReadPicture &whole, const QString &outputFile)
{
    if (Settings.Scaling.Any() && !whole.Size().isEmpty()) {
        const QSize cells = CellCount(whole.Size(), Settings.Scaling.Columns, Settings.Scaling.Rows, ScreenCellSize);
        const std::unique_ptr<TPictureSource> scaled = TileScaling->Scale(whole.Opaque(), cells, CellSize());
        return Convert(*scaled, outputFile);
    }
    TRgbPictureSource picture(whole.Opaque());
    return Convert(picture, outputFile);
}

std::unique_ptr<TPictureSource> TPictureConverter::ScaledFrame(const TRgbPicture &frame) const
{
    if (Settings.Scaling.Any() && !frame.Size().isEmpty()) {
        const QSize cells = CellCount(frame.Size(), Settings.Scaling.Columns, Settings.Scaling.Rows, ScreenCellSize);
        return TileScaling->Scale(frame, cells, CellSize());
    }
    return std::make_unique<TRgbPictureSource>(frame);
}

void TPictureConverter::SetFrameMemory(TFrameMemory *memory)
{
    CharList.FrameMemory = memory;
    Stripes.reset();
    StripesChosen = false;
    ConvertedFrames.clear();
}

TFrameCells TPictureConverter::ConvertFrame(TPictureSource &frame)
{
    Progress.SetPosition(0);
    const TRunAttachment attached(CharList, &frame, nullptr);
    CharList.Convert();
    return TFrameCells{CharList.Data.Rows, CharList.Data.Backgrounds, 0};
}

void TPictureConverter::SendFrame(std::unique_ptr<TPictureSource> frame)
{
    if (!StripesChosen) {
        StripesChosen = true;
        const QSize size = frame->Pixels().Size();
        const int tileHeight = CharList.CellHeight + 1;
        const bool walkTakesThreads = ThreadsWorthIt(qint64(size.width()) * size.height(), Threads) > 1;
        const int stripes = TFrameStripes::StripesFor((size.height() + tileHeight - 1) / tileHeight,
                                                      std::min(Threads, kMaxStripes));
        if (Threads >= 2 && !walkTakesThreads && TilesStandAlone(Settings) && stripes > 1) {
            try {
                Stripes = std::make_unique<TFrameStripes>(Settings, Glyphs, Setup, stripes, tileHeight,
                                                          CharList.FrameMemory != nullptr);
            } catch (const std::system_error &) {
                // No threads to be had: the frames are converted here.
            }
        }
    }
    if (Stripes)
        Stripes->Send(frame->Pixels());
    else
        ConvertedFrames.push_back(ConvertFrame(*frame));
}

TFrameCells TPictureConverter::ReceiveFrame()
{
    if (Stripes)
        return Stripes->Receive();
    if (ConvertedFrames.empty())
        throw TError(QStringLiteral("A frame was taken back that was never sent"));
    TFrameCells cells = std::move(ConvertedFrames.front());
    ConvertedFrames.pop_front();
    return cells;
}

void TPictureConverter::WriteFrame(const TRgbPicture &frame, const QString &outputFile)
{
    if (Settings.Scaling.Any() && !frame.Size().isEmpty()) {
        const QSize cells = CellCount(frame.Size(), Settings.Scaling.Columns, Settings.Scaling.Rows, ScreenCellSize);
        const std::unique_ptr<TPictureSource> scaled = TileScaling->Scale(frame, cells, CellSize());
        Convert(*scaled, outputFile);
        return;
    }
    TRgbPictureSource picture(frame);
    Convert(picture, outputFile);
}

std::optional<QByteArray> TPictureConverter::ConvertLines(TPictureLines &lines, const QString &outputFile)
{
    TDecodedPicture picture(lines);
    try {
        return Convert(picture, outputFile, &lines);
    } catch (const TBandsUnavailable &) {
        return std::nullopt;
    }
}

// The picture is scaled as it is decoded, JPEG files decoded at the smallest size that still
// gives the run what it reads of each tile; the run then takes the scaled picture.
std::optional<QByteArray> TPictureConverter::ConvertScaledLines(TPictureLines &lines, const QString &outputFile)
{
    const QSize cells = CellCount(lines.Size(), Settings.Scaling.Columns, Settings.Scaling.Rows, ScreenCellSize);
    const std::unique_ptr<TPictureSource> picture = ScaleDecodedLines(lines, cells, CellSize(), *TileScaling, Threads);
    if (!picture)
        return std::nullopt;
    return Convert(*picture, outputFile);
}

namespace {

// Decoding the lower part passes over the upper lines, which costs a third to a half of decoding
// them (measured with both parts running); the upper part is the larger, so that both end at
// about the same time.
constexpr double kUpperShare = 0.63;

} // namespace

// The parts meet at a row of tiles, so each tile lies whole in one part and a run gives it the
// same cell as a run over the whole picture.
std::unique_ptr<TPictureLines> TPictureConverter::SplitOffLowerPart(TPictureLines &lines) const
{
    const QSize size = lines.Size();
    if (!LowerEngine || ThreadsWorthIt(qint64(size.width()) * size.height(), 2) < 2)
        return nullptr;
    const int tileHeight = CharList.CellHeight + 1;
    const qint64 tileRows = (qint64(size.height()) + tileHeight - 1) / tileHeight;
    const qint64 split = std::llround(double(tileRows) * kUpperShare) * tileHeight;
    if (split <= 0 || split >= size.height())
        return nullptr;
    std::unique_ptr<TPictureLines> lower = lines.OpenFrom(int(split));
    if (!lower || !lines.EndBefore(int(split)))
        return nullptr;
    return lower;
}

void TPictureConverter::ConvertLowerPart(TPictureLines &lower)
{
    TDecodedPicture picture(lower);
    const TRunAttachment attached(*LowerEngine, &picture, nullptr);
    LowerEngine->Convert();
    if (!lower.Finish())
        throw TBandsUnavailable();
}

QByteArray TPictureConverter::Convert(TPictureSource &picture, const QString &outputFile, TPictureLines *lines)
{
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
    if (const std::unique_ptr<TPictureLines> lower = lines ? SplitOffLowerPart(*lines) : nullptr)
        ConvertInTwoParts(*lower);
    else
        CharList.Convert();
    if (lines && !lines->Finish())
        throw TBandsUnavailable();
    return Write(richText.get(), outputFile);
}

// The upper part here while the lower engine converts the rest on a thread of its own; then the
// lower rows follow the upper ones.
void TPictureConverter::ConvertInTwoParts(TPictureLines &lower)
{
    std::exception_ptr lowerFailure;
    const auto convertLower = [&] {
        try {
            ConvertLowerPart(lower);
        } catch (...) {
            lowerFailure = std::current_exception();
        }
    };
    std::thread lowerRun;
    try {
        lowerRun = std::thread(convertLower);
    } catch (const std::system_error &) {
        // No thread to be had: the two parts one after the other.
    }
    const auto joinLowerRun = qScopeGuard([&] {
        if (lowerRun.joinable())
            lowerRun.join();
    });
    CharList.Convert();
    if (lowerRun.joinable())
        lowerRun.join();
    else
        convertLower();
    if (lowerFailure)
        std::rethrow_exception(lowerFailure);
    // The upper run's last row is the empty one a run starts after its last band.
    TRows &rows = CharList.Data.Rows;
    rows.pop_back();
    TRows &lowerRows = LowerEngine->Data.Rows;
    rows.insert(rows.end(), std::make_move_iterator(lowerRows.begin()), std::make_move_iterator(lowerRows.end()));
    // Cells with backgrounds have one row of them for each row of cells before the empty last one.
    TBackgroundRows &backgrounds = CharList.Data.Backgrounds;
    const TBackgroundRows &lowerBackgrounds = LowerEngine->Data.Backgrounds;
    if (!lowerBackgrounds.empty()) {
        backgrounds.resize(rows.size() - lowerRows.size());
        backgrounds.insert(backgrounds.end(), lowerBackgrounds.begin(), lowerBackgrounds.end());
    }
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
        case TOutputFormat::Cast:
        case TOutputFormat::Png:
        case TOutputFormat::Svg:
        case TOutputFormat::Gif:
        case TOutputFormat::Apng:
            WriteWholeFile(outputFile, Content(richText));
            break;
        }
        return {};
    }
    return Content(richText);
}

// A still, or one frame of an animation written on its own, as an animation of one frame, shown
// for a second and played once.
QByteArray TPictureConverter::StillAnimation() const
{
    const TAnimationFormat format = Format == TOutputFormat::Gif ? TAnimationFormat::Gif : TAnimationFormat::Apng;
    std::unique_ptr<TAnimationPicture> picture =
        QtParts().NewAnimationPicture(format, 1, Settings.HtmlBgColor, Settings.Font);
    picture->Add(CharList.Data.Rows, CharList.Data.Backgrounds, 1000);
    return picture->Finish();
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
    case TOutputFormat::Cast:
        return AnsiText(CharList.Data.Rows, Settings.AnsiColors, CharList.Data.Backgrounds);
    case TOutputFormat::Png:
        return QtParts().DrawPicture(TPictureFormat::Png, CharList.Data.Rows, CharList.Data.Backgrounds,
                                     Settings.HtmlBgColor, Settings.Font);
    case TOutputFormat::Svg:
        return QtParts().DrawPicture(TPictureFormat::Svg, CharList.Data.Rows, CharList.Data.Backgrounds,
                                     Settings.HtmlBgColor, Settings.Font);
    case TOutputFormat::Gif:
    case TOutputFormat::Apng:
        return StillAnimation();
    case TOutputFormat::Text:
        break;
    }
    return PlainText(CharList.Data.Rows);
}
