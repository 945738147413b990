#include "frame_stripes.h"

#include "picture_source.h"
#include "run_attachment.h"

#include <algorithm>
#include <system_error>

namespace {

// A stripe shorter than this costs more in handing over than its matching saves.
constexpr int kMinStripeRows = 4;

} // namespace

TFrameStripes::TFrameStripes(const TConvertSettings &settings, const TGlyphTable &glyphs, const TRunSetup &setup,
                             int stripes, int tileHeight, bool remember)
    : TileHeight(tileHeight)
{
    for (int i = 0; i < stripes; ++i) {
        auto stripe = std::make_unique<TStripe>();
        stripe->Engine = std::make_unique<TCharList>(settings.Font, glyphs);
        setup.ApplyTo(*stripe->Engine);
        // A stripe is far too small for the walk to take threads of its own.
        stripe->Engine->Threads = 1;
        if (remember) {
            stripe->Memory = std::make_unique<TFrameMemory>();
            stripe->Engine->FrameMemory = stripe->Memory.get();
        }
        Stripes.push_back(std::move(stripe));
    }
    // The stripes' count is fixed before any thread reads it.
    try {
        for (int i = 0; i < stripes; ++i)
            Stripes[size_t(i)]->Worker = std::thread([this, i] { Work(i); });
    } catch (const std::system_error &) {
        StopWorkers();
        throw;
    }
}

TFrameStripes::~TFrameStripes()
{
    StopWorkers();
}

void TFrameStripes::StopWorkers()
{
    for (const std::unique_ptr<TStripe> &stripe : Stripes) {
        stripe->Frames.End();
        stripe->Cells.Leave();
    }
    for (const std::unique_ptr<TStripe> &stripe : Stripes)
        if (stripe->Worker.joinable())
            stripe->Worker.join();
}

int TFrameStripes::StripesFor(int tileRows, int most)
{
    return std::clamp(tileRows / kMinStripeRows, 1, std::max(1, most));
}

void TFrameStripes::Work(int index)
{
    TStripe &stripe = *Stripes[size_t(index)];
    try {
        while (const std::optional<std::shared_ptr<const TRgbPicture>> frame = stripe.Frames.Receive())
            if (!stripe.Cells.Send(ConvertStripe(index, **frame)))
                return;
        stripe.Cells.End();
    } catch (...) {
        stripe.Cells.End(std::current_exception());
    }
}

TFrameStripes::TStripeCells TFrameStripes::ConvertStripe(int index, const TRgbPicture &frame)
{
    const QSize size = frame.Size();
    const int count = int(Stripes.size());
    const int tileRows = (size.height() + TileHeight - 1) / TileHeight;
    const int top = tileRows * index / count * TileHeight;
    const int bottom = std::min(size.height(), tileRows * (index + 1) / count * TileHeight);
    TStripeCells cells;
    if (bottom <= top)
        return cells;
    // A view of the stripe's lines; the frame keeps them alive until the run is over.
    const TPixels pixels = frame.Pixels();
    TRgbPictureSource part(TRgbPicture(nullptr, reinterpret_cast<const uchar *>(pixels.Line(top)), pixels.Stride,
                                       QSize(size.width(), bottom - top)));
    TCharList &engine = *Stripes[size_t(index)]->Engine;
    const TRunAttachment attached(engine, &part, nullptr);
    engine.Convert();
    cells.Rows = std::move(engine.Data.Rows);
    cells.Backgrounds = std::move(engine.Data.Backgrounds);
    return cells;
}

void TFrameStripes::Send(const TRgbPicture &frame)
{
    const auto shared = std::make_shared<const TRgbPicture>(frame);
    for (const std::unique_ptr<TStripe> &stripe : Stripes)
        stripe->Frames.Send(shared);
}

// The rows of the stripes one after another, as one run over the whole frame would have left
// them: the empty row that closes a run only once, at the end, and the backgrounds, which have
// one row for each row of cells before that, beside their rows.
TFrameCells TFrameStripes::Receive()
{
    TFrameCells joined;
    for (const std::unique_ptr<TStripe> &stripe : Stripes) {
        std::optional<TStripeCells> cells = stripe->Cells.Receive();
        if (!cells)
            throw TError(QStringLiteral("A frame was taken back that was never sent"));
        if (cells->Rows.empty())
            continue;
        TRows &rows = joined.Rows;
        if (!rows.empty() && rows.back().empty())
            rows.pop_back();
        const size_t upper = rows.size();
        rows.insert(rows.end(), std::make_move_iterator(cells->Rows.begin()), std::make_move_iterator(cells->Rows.end()));
        if (!cells->Backgrounds.empty() || !joined.Backgrounds.empty()) {
            joined.Backgrounds.resize(upper);
            joined.Backgrounds.insert(joined.Backgrounds.end(), cells->Backgrounds.begin(), cells->Backgrounds.end());
        }
    }
    return joined;
}
