#include "frame_stripes.h"

#include "picture_source.h"
#include "run_attachment.h"

#include <algorithm>
#include <system_error>

TWorkerGang::TWorkerGang(int count)
{
    for (int share = 1; share <= count; ++share) {
        try {
            Workers.emplace_back([this, share] { Work(share); });
        } catch (const std::system_error &) {
            // The shares already running do the work.
            break;
        }
    }
}

TWorkerGang::~TWorkerGang()
{
    {
        const std::lock_guard lock(Mutex);
        Quit = true;
    }
    Started.notify_all();
    for (std::thread &worker : Workers)
        worker.join();
}

void TWorkerGang::Run(const std::function<void(int)> &job)
{
    {
        const std::lock_guard lock(Mutex);
        Job = &job;
        Failure = nullptr;
        Running = int(Workers.size());
        ++Generation;
    }
    Started.notify_all();
    std::exception_ptr here;
    try {
        job(0);
    } catch (...) {
        here = std::current_exception();
    }
    std::unique_lock lock(Mutex);
    Done.wait(lock, [this] { return Running == 0; });
    Job = nullptr;
    if (here)
        std::rethrow_exception(here);
    if (Failure)
        std::rethrow_exception(Failure);
}

void TWorkerGang::Work(int share)
{
    quint64 seen = 0;
    for (;;) {
        std::unique_lock lock(Mutex);
        Started.wait(lock, [&] { return Quit || Generation != seen; });
        if (Quit)
            return;
        seen = Generation;
        const std::function<void(int)> &job = *Job;
        lock.unlock();
        std::exception_ptr failure;
        try {
            job(share);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        if (failure && !Failure)
            Failure = failure;
        if (--Running == 0)
            Done.notify_all();
    }
}

namespace {

// A stripe shorter than this costs more in handing over than its matching saves.
constexpr int kMinStripeRows = 4;

// The rows of `from` after those of `into`, as one run over both would have left them: the
// empty row that closes a run only once, at the end.
void AppendRows(TGeneratedData &into, TGeneratedData &from)
{
    TRows &rows = into.Rows;
    if (!rows.empty() && rows.back().empty())
        rows.pop_back();
    const size_t upper = rows.size();
    rows.insert(rows.end(), std::make_move_iterator(from.Rows.begin()), std::make_move_iterator(from.Rows.end()));
    // Cells with backgrounds have one row of them for each row of cells before the empty last one.
    if (!from.Backgrounds.empty() || !into.Backgrounds.empty()) {
        into.Backgrounds.resize(upper);
        into.Backgrounds.insert(into.Backgrounds.end(), from.Backgrounds.begin(), from.Backgrounds.end());
    }
}

} // namespace

TFrameStripes::TFrameStripes(TCharList &first, const TConvertSettings &settings, const TGlyphTable &glyphs,
                             const TRunSetup &setup, int stripes)
    : First(first), Gang(std::max(0, stripes - 1))
{
    for (int i = 1; i < Gang.Shares(); ++i) {
        Others.push_back(std::make_unique<TCharList>(settings.Font, glyphs));
        setup.ApplyTo(*Others.back());
        // A stripe is far too small for the walk to take threads of its own.
        Others.back()->Threads = 1;
        Memories.push_back(std::make_unique<TFrameMemory>());
    }
}

int TFrameStripes::StripesFor(int tileRows) const
{
    return std::clamp(tileRows / kMinStripeRows, 1, Gang.Shares());
}

void TFrameStripes::UseFrameMemory(bool on)
{
    Remembering = on;
    for (const std::unique_ptr<TFrameMemory> &memory : Memories)
        memory->Forget();
}

TFrameCells TFrameStripes::Convert(const TRgbPicture &frame, int tileHeight)
{
    const QSize size = frame.Size();
    const int tileRows = (size.height() + tileHeight - 1) / tileHeight;
    const int stripes = StripesFor(tileRows);
    const TPixels pixels = frame.Pixels();
    const auto engineOf = [&](int stripe) -> TCharList & { return stripe == 0 ? First : *Others[size_t(stripe - 1)]; };
    Gang.Run([&](int stripe) {
        if (stripe >= stripes)
            return;
        const int firstRow = tileRows * stripe / stripes;
        const int endRow = tileRows * (stripe + 1) / stripes;
        const int top = firstRow * tileHeight;
        const int bottom = std::min(size.height(), endRow * tileHeight);
        // A view of the stripe's lines; the frame keeps them alive until the run is over.
        TRgbPictureSource part(TRgbPicture(nullptr, reinterpret_cast<const uchar *>(pixels.Line(top)), pixels.Stride,
                                           QSize(size.width(), bottom - top)));
        TCharList &engine = engineOf(stripe);
        if (stripe > 0)
            engine.FrameMemory = Remembering ? Memories[size_t(stripe - 1)].get() : nullptr;
        const TRunAttachment attached(engine, &part, nullptr);
        engine.Convert();
    });
    TGeneratedData &joined = First.Data;
    for (int stripe = 1; stripe < stripes; ++stripe)
        AppendRows(joined, Others[size_t(stripe - 1)]->Data);
    return TFrameCells{joined.Rows, joined.Backgrounds, 0};
}
