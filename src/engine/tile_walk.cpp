#include "tile_walk.h"

#include "error.h"
#include "run_progress.h"
#include "thread_choice.h"

#include <algorithm>
#include <cstring>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <limits>
#include <stdexcept>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// A count that only grows while threads are choosing, for any thread to read or wait for: how
// far the rows of one slot have got (the rows a slot holds follow one another, and each counts
// from its row's start, row * (columns + 1)), or the rows handed to the store.
class TRowCount {
public:
    qint64 Get() const { return Value.load(std::memory_order_acquire); }
    void Set(qint64 value)
    {
        Value.store(value, std::memory_order_seq_cst);
        if (value >= Target.load(std::memory_order_seq_cst)) {
            const std::lock_guard lock(Mutex);
            Target.store(kNone, std::memory_order_seq_cst);
            Changed.notify_all();
        }
    }
    // Waits until the count reaches `value`, or until `stop`; whether it reached it. Whoever
    // sets the count wakes the waiters only once it reaches the lowest count one waits for.
    bool WaitFor(qint64 value, const std::atomic<bool> &stop)
    {
        if (Get() >= value)
            return true;
        std::unique_lock lock(Mutex);
        for (;;) {
            for (qint64 target = Target.load(); value < target && !Target.compare_exchange_weak(target, value);)
                ;
            if (Value.load(std::memory_order_seq_cst) >= value || stop.load())
                break;
            Changed.wait(lock);
        }
        return Get() >= value;
    }
    // Wakes whoever waits, to see that the run stops.
    void Wake()
    {
        const std::lock_guard lock(Mutex);
        Changed.notify_all();
    }

private:
    static constexpr qint64 kNone = std::numeric_limits<qint64>::max();
    std::atomic<qint64> Value{-1};
    // The lowest count a waiter waits for; none while no one waits.
    std::atomic<qint64> Target{kNone};
    std::mutex Mutex;
    std::condition_variable Changed;
};

// A thread that has caught up with the one it waits for waits until it is this many tiles
// behind again, rather than being woken for every tile.
constexpr int kCatchUpTiles = 16;
// The run's thread, waiting for the cells it hands to the store, waits for this many: each wait
// costs the thread that wakes it a call into the system, and the store takes the cells far
// faster than they are chosen.
constexpr int kFeedTiles = 128;

} // namespace

// One row of tiles under way: its band, its cells as they are chosen, and the diffusers that
// receive what the row above and the tiles to the left carry on.
struct TTileWalk::TRowSlot {
    std::unique_ptr<TTileBand> Band;
    std::vector<TChosenCell> Cells;
    std::vector<TToneDiffuser> Diffusers;
    std::vector<TTileCarry::TSpread> Log;
    TRowCount Count;
    // The band's lines, where the picture's view of them does not last.
    std::vector<uchar> Lines;
};

struct TTileWalk::TShared {
    int Columns = 0;
    int Rows = 0;
    bool Diffusing = false;
    bool Threaded = false;
    std::vector<std::unique_ptr<TRowSlot>> Slots;
    std::vector<std::unique_ptr<TCellChooser>> Choosers;
    std::vector<std::thread> Workers;

    // Held by the thread that claims a row and reads its band.
    std::mutex Mutex;
    int NextRow = 0;
    // Rows the run's thread has handed to the store.
    TRowCount Committed;
    // Rows read before the choosers were made anew, to be chosen first, in order.
    std::vector<int> Pending;
    std::atomic<bool> Stop{false};
    std::exception_ptr Failure;
    // What the rows handed to the store spread, when a change of table may need it again.
    std::vector<std::vector<TTileCarry::TSpread>> Spread;

    TRowSlot &SlotOf(int row) { return *Slots[size_t(row) % Slots.size()]; }
    qint64 StartOf(int row) const { return qint64(row) * (Columns + 1); }
    // A row takes the diffusers of the slot after its own for the row below, so a slot is free
    // for a new row once that row's slot and the one after are done with.
    int Lead() const { return Diffusing ? 2 : 1; }
};

TTileWalk::TTileWalk(TPictureBands &picture, QSize tile, TCellChoice &choice, TWalkHost &host, int threads)
    : Picture(picture), Tile(tile), Choice(choice), Host(host), Threads(threads), State(std::make_unique<TShared>())
{
}

TTileWalk::~TTileWalk()
{
    StopWorkers();
}

void TTileWalk::Run()
{
    TShared &s = *State;
    const QSize size = Picture.Size();
    s.Columns = int((qint64(size.width()) + Tile.width() - 1) / Tile.width());
    s.Rows = int((qint64(size.height()) + Tile.height() - 1) / Tile.height());
    s.Diffusing = Choice.CarriedChannels() > 0;
    const int threads = Choice.SharesRows() ? ThreadsWorthIt(qint64(size.width()) * size.height(), Threads) : 1;
    s.Threaded = threads > 1 && s.Rows > 1;
    TRunProgress progress(size, Tile.width() - 1, Tile.height() - 1);
    Host.ShowProgress(0);
    // From the glyph table as the first yield left it.
    Host.TableChanged();
    MakeSlots(s.Threaded ? threads + 2 : 2);
    s.Choosers.clear();
    for (int i = 0; i < (s.Threaded ? threads : 1); ++i)
        s.Choosers.push_back(Choice.NewChooser());
    if (s.Threaded && !StartWorkers()) {
        // No thread to be had: the run chooses its rows itself, as on one thread.
        s.Threaded = false;
        MakeSlots(2);
        s.Choosers.resize(1);
    }
    int lastWeight = 0;
    TTileCarry carry;
    for (int row = 0; row < s.Rows; ++row) {
        TRowSlot &slot = s.SlotOf(row);
        // On one thread, a row that carries nothing on is chosen at once; one that does, as far
        // as the next tile after which the glyph table may change.
        int chosen = 0;
        if (!s.Threaded) {
            ReadBand(row);
            Carry(row, carry);
            if (!s.Diffusing)
                chosen = ChooseAhead(row, 0, s.Columns, carry);
        }
        for (int column = 0; column < s.Columns;) {
            const int quietEnd = int(std::min<qint64>(s.Columns, column + progress.QuietTiles()));
            if (s.Threaded)
                chosen = WaitForCell(row, column);
            else if (column == chosen)
                chosen = ChooseAhead(row, column, s.Diffusing ? quietEnd : s.Columns, carry);
            // The tiles up to the next one after which the run may yield go to the store at once.
            const int added = Host.AddCells(slot.Cells.data() + column, std::min(chosen, quietEnd) - column);
            progress.TilesDoneQuietly(added - 1);
            column += added;
            lastWeight = slot.Cells[size_t(column - 1)].Weight;

            const TAfterTile next = AfterTile(progress, lastWeight);
            if (next == TAfterTile::Stop) {
                StopWorkers();
                return;
            }
            if (next == TAfterTile::TableChanged)
                ChooseAgainAfter(row, column - 1);
        }
        if (s.Threaded)
            RowDone(row);
        Host.NewRow();
    }
    Host.LeaveScores(lastWeight);
    StopWorkers();
}

void TTileWalk::MakeSlots(int count)
{
    TShared &s = *State;
    s.Slots.clear();
    for (int i = 0; i < count; ++i) {
        auto slot = std::make_unique<TRowSlot>();
        slot->Band = Choice.NewBand();
        slot->Cells.resize(size_t(s.Columns));
        for (int k = 0; k < Choice.CarriedChannels(); ++k)
            slot->Diffusers.emplace_back(s.Columns, Choice.CarriedError(), Choice.CarriedErrorLimit());
        s.Slots.push_back(std::move(slot));
    }
    for (int i = 0; i < count; ++i)
        for (size_t k = 0; k < s.Slots[size_t(i)]->Diffusers.size(); ++k)
            s.Slots[size_t(i)]->Diffusers[k].CarryInto(&s.Slots[size_t((i + 1) % count)]->Diffusers[k]);
}

int TTileWalk::ChooseAhead(int row, int first, int end, TTileCarry &carry)
{
    TRowSlot &slot = State->SlotOf(row);
    State->Choosers[0]->ChooseRow(*slot.Band, first, end, Tile.width(), slot.Cells.data(), carry);
    return end;
}

void TTileWalk::ReadBand(int row)
{
    LoadBand(row, Lines(row));
}

TPixels TTileWalk::Lines(int row)
{
    const int top = row * Tile.height();
    const int bottom = int(std::min<qint64>(qint64(top) + Tile.height() - 1, Picture.Size().height() - 1));
    return Picture.Lines(top, bottom);
}

void TTileWalk::LoadBand(int row, const TPixels &lines)
{
    TShared &s = *State;
    TRowSlot &slot = s.SlotOf(row);
    slot.Band->Load(lines, row * Tile.height());
    // The row below receives nothing yet but what this row will hand on.
    for (TToneDiffuser &below : s.SlotOf(row + 1).Diffusers)
        below.ClearRow();
    slot.Log.clear();
}

void TTileWalk::Carry(int row, TTileCarry &carry)
{
    TShared &s = *State;
    TRowSlot &slot = s.SlotOf(row);
    for (size_t k = 0; k < slot.Diffusers.size(); ++k)
        carry.Channels[k] = &slot.Diffusers[k];
    carry.Log = s.Threaded && s.Diffusing ? &slot.Log : nullptr;
}

// The yield between two tiles, and the cancel check after it.
TTileWalk::TAfterTile TTileWalk::AfterTile(TRunProgress &progress, int lastWeight)
{
    const TRunProgress::TStep step = progress.TileDone();
    if (step != TRunProgress::TStep::None) {
        // Whatever runs in the yield sees the scores of the tile just converted.
        Host.LeaveScores(lastWeight);
        if (step == TRunProgress::TStep::NewPercent)
            Host.ShowProgress(progress.Percent());
        else
            Host.Yield();
    }
    if (Host.Cancelled()) {
        Host.LeaveScores(lastWeight);
        return TAfterTile::Stop;
    }
    // A yield may have rebuilt the glyph table; the next tile uses the table as it is now.
    if (step != TRunProgress::TStep::None && Host.TableChanged())
        return TAfterTile::TableChanged;
    return TAfterTile::Go;
}

// ---------------------------------------------------------------------------------------------
// Rows on threads

// Where the system cannot start as many threads as asked (an address-space or process limit),
// the rows go to those it could start, which claim them as they come.
bool TTileWalk::StartWorkers()
{
    TShared &s = *State;
    s.Stop = false;
    if (s.Committed.Get() < 0)
        s.Committed.Set(0);
    try {
        for (const std::unique_ptr<TCellChooser> &chooser : s.Choosers)
            s.Workers.emplace_back([this, &chooser] { Work(*chooser); });
    } catch (const std::system_error &) {
    }
    return !s.Workers.empty();
}

void TTileWalk::StopWorkers()
{
    TShared &s = *State;
    if (s.Workers.empty())
        return;
    s.Stop = true;
    s.Committed.Wake();
    for (const std::unique_ptr<TRowSlot> &slot : s.Slots)
        slot->Count.Wake();
    for (std::thread &worker : s.Workers)
        worker.join();
    s.Workers.clear();
}

void TTileWalk::Work(TCellChooser &chooser)
{
    TShared &s = *State;
    try {
        for (int row; (row = ClaimRow()) >= 0;)
            ChooseRow(row, chooser);
    } catch (...) {
        {
            const std::lock_guard lock(s.Mutex);
            if (!s.Failure)
                s.Failure = std::current_exception();
        }
        s.Stop = true;
        s.Committed.Wake();
        for (const std::unique_ptr<TRowSlot> &slot : s.Slots)
            slot->Count.Wake();
    }
}

// Bands are read in order, one thread at a time, as the picture gives them.
int TTileWalk::ClaimRow()
{
    TShared &s = *State;
    std::unique_lock lock(s.Mutex);
    if (!s.Pending.empty()) {
        const int row = s.Pending.front();
        s.Pending.erase(s.Pending.begin());
        return row;
    }
    if (s.Stop || s.NextRow >= s.Rows || !s.Committed.WaitFor(s.NextRow + s.Lead() - int(s.Slots.size()), s.Stop))
        return -1;
    const int row = s.NextRow++;
    // A view that lasts is read once the next thread may claim its row; another is copied first,
    // which takes a fraction of the time of reading it.
    TPixels lines = Lines(row);
    TRowSlot &slot = s.SlotOf(row);
    if (!Picture.LinesStay()) {
        const qsizetype stride = qsizetype(lines.Width) * qsizetype(sizeof(QRgb));
        const int top = row * Tile.height();
        const int count = std::min(Tile.height(), lines.Height - top);
        slot.Lines.resize(size_t(stride) * size_t(count));
        for (int y = 0; y < count; ++y)
            std::memcpy(slot.Lines.data() + stride * y, lines.Line(top + y), size_t(stride));
        lines = TPixels(slot.Lines.data(), stride, lines.Width, lines.Height, top);
    }
    lock.unlock();
    LoadBand(row, lines);
    slot.Count.Set(s.StartOf(row));
    return row;
}

void TTileWalk::ChooseRow(int row, TCellChooser &chooser)
{
    TShared &s = *State;
    TRowSlot &slot = s.SlotOf(row);
    TTileCarry carry;
    Carry(row, carry);
    // The row above was read first and keeps its slot until this row is done.
    TRowSlot *above = s.Diffusing && row > 0 ? &s.SlotOf(row - 1) : nullptr;
    const qint64 start = s.StartOf(row);
    if (!s.Diffusing) {
        // A few tiles at a time, each handed on to the run's thread as soon as it is chosen.
        for (int column = int(slot.Count.Get() - start); column < s.Columns && !s.Stop;) {
            const int end = std::min(column + kCatchUpTiles, s.Columns);
            chooser.ChooseRow(*slot.Band, column, end, Tile.width(), slot.Cells.data(), carry);
            slot.Count.Set(start + end);
            column = end;
        }
        return;
    }
    for (int column = int(slot.Count.Get() - start); column < s.Columns; ++column) {
        if (s.Stop)
            return;
        // The tiles above that hand on to this one, and to the tile it hands on to, are done.
        if (above && above->Count.Get() < s.StartOf(row - 1) + std::min(column + 3, s.Columns) &&
            !above->Count.WaitFor(s.StartOf(row - 1) + std::min(column + 3 + kCatchUpTiles, s.Columns), s.Stop))
            return;
        slot.Cells[size_t(column)] = chooser.Choose(*slot.Band, column, column * Tile.width(), carry);
        slot.Count.Set(start + column + 1);
    }
}

int TTileWalk::WaitForCell(int row, int column)
{
    TShared &s = *State;
    TRowCount &count = s.SlotOf(row).Count;
    if (count.Get() <= s.StartOf(row) + column &&
        !count.WaitFor(s.StartOf(row) + std::min(column + kFeedTiles, s.Columns), s.Stop)) {
        // Only a thread's failure stops the threads while the run's thread waits.
        StopWorkers();
        if (s.Failure)
            std::rethrow_exception(s.Failure);
        throw std::logic_error("the threads of a run stopped without a failure");
    }
    return int(std::min<qint64>(count.Get() - s.StartOf(row), s.Columns));
}

void TTileWalk::RowDone(int row)
{
    TShared &s = *State;
    if (s.Diffusing)
        s.Spread.push_back(std::move(s.SlotOf(row).Log));
    s.Committed.Set(row + 1);
}

void TTileWalk::ChooseAgainAfter(int row, int column)
{
    TShared &s = *State;
    StopWorkers();
    if (s.Failure)
        std::rethrow_exception(s.Failure);
    for (std::unique_ptr<TCellChooser> &chooser : s.Choosers)
        chooser = Choice.NewChooser();
    if (!s.Threaded) {
        if (!s.Diffusing) {
            TTileCarry none;
            ChooseAhead(row, column + 1, s.Columns, none);
        }
        return;
    }
    // The rows read so far keep their bands; their cells after this tile are chosen again.
    s.Pending.clear();
    if (column + 1 < s.Columns)
        s.Pending.push_back(row);
    s.SlotOf(row).Count.Set(s.StartOf(row) + column + 1);
    for (int later = row + 1; later < s.NextRow; ++later) {
        s.Pending.push_back(later);
        s.SlotOf(later).Count.Set(s.StartOf(later));
    }
    if (s.Diffusing)
        SpreadAgain(row, column);
    if (!StartWorkers())
        throw TError(QStringLiteral("The system cannot start a thread to go on with the run"));
}

// The diffusers made anew from what every tile up to this one spread, in the order of a run on
// one thread; the rows after it receive only that.
void TTileWalk::SpreadAgain(int row, int column)
{
    TShared &s = *State;
    for (const std::unique_ptr<TRowSlot> &slot : s.Slots)
        for (TToneDiffuser &diffuser : slot->Diffusers)
            diffuser.ClearRow();
    std::vector<TTileCarry::TSpread> &current = s.SlotOf(row).Log;
    current.erase(std::remove_if(current.begin(), current.end(),
                                 [column](const TTileCarry::TSpread &spread) { return spread.Column > column; }),
                  current.end());
    for (int done = 0; done <= row; ++done) {
        TRowSlot &slot = s.SlotOf(done);
        for (TToneDiffuser &below : s.SlotOf(done + 1).Diffusers)
            below.ClearRow();
        for (const TTileCarry::TSpread &spread : done < row ? s.Spread[size_t(done)] : current) {
            TToneDiffuser &diffuser = slot.Diffusers[size_t(spread.Channel)];
            if (spread.Tone == TTileCarry::kDotsPlaced)
                diffuser.PlaceDots(spread.Column, spread.Dots);
            else
                diffuser.Spread(spread.Column, spread.Tone, spread.Got);
        }
    }
    for (int later = row + 1; later < s.NextRow; ++later) {
        s.SlotOf(later).Log.clear();
        for (TToneDiffuser &below : s.SlotOf(later + 1).Diffusers)
            below.ClearRow();
    }
}
