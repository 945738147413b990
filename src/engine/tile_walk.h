#pragma once

#include "color.h"
#include "picture_source.h"
#include "tone_diffuser.h"

#include <QSize>
#include <array>
#include <memory>
#include <vector>

class TRunProgress;

// A tile's cell as a chooser gives it.
struct TChosenCell {
    int Index = 0;
    TColor Ink = 0;
    TColor Background = 0;
    bool HasBackground = false;
    // The weight the cell stands for in the glyphs' scores left after a yield.
    int Weight = 0;
};

// The lines of one row of tiles, read as a chooser needs them.
class TTileBand {
public:
    virtual ~TTileBand() = default;
    virtual void Load(const TPixels &lines, int top) = 0;
};

// What a tile's choice carries on to the tiles after it: the tone error of each channel, handed
// right and down. A chooser that diffuses asks it what a tile should show and tells it what the
// tile got, in the order of the tiles of its row.
class TTileCarry {
public:
    static constexpr int kMaxChannels = 3;
    int Wanted(int channel, int column, int tone) const { return Channels[size_t(channel)]->Wanted(column, tone); }
    void Spread(int channel, int column, int tone, int got)
    {
        Channels[size_t(channel)]->Spread(column, tone, got);
        if (Log)
            Log->push_back({channel, column, tone, got, {}});
    }
    // The pattern of the tile's dots, placed as TToneDiffuser::PlaceDots places them.
    int PlaceDots(int channel, int column, const TDotTones &tones)
    {
        if (Log)
            Log->push_back({channel, column, kDotsPlaced, 0, tones});
        return Channels[size_t(channel)]->PlaceDots(column, tones);
    }

    // One call of Spread, or of PlaceDots where Tone is kDotsPlaced.
    static constexpr int kDotsPlaced = -1;
    struct TSpread {
        int Channel, Column, Tone, Got;
        TDotTones Dots;
    };
    // Set by the walk: the row's diffuser of each channel, and where the calls are kept, if they
    // are, to be made again when the glyph table changes part-way through a run whose later rows
    // were already under way.
    std::array<TToneDiffuser *, kMaxChannels> Channels{};
    std::vector<TSpread> *Log = nullptr;
};

// Chooses the cell of each tile, with room of its own for a tile: each thread of a run has one.
class TCellChooser {
public:
    virtual ~TCellChooser() = default;
    // The cell of the tile at `left` (column `column`) of the band.
    virtual TChosenCell Choose(const TTileBand &band, int column, int left, TTileCarry &carry) = 0;
    // The cells of the tiles from column `first` to `end`, in order.
    virtual void ChooseRow(const TTileBand &band, int first, int end, int tileWidth, TChosenCell *cells,
                           TTileCarry &carry) = 0;
};

// A chooser that chooses a row's tiles in a loop of its own, without a call through the
// interface for each tile.
template <class TChooser>
class TRowChooser : public TCellChooser {
public:
    void ChooseRow(const TTileBand &band, int first, int end, int tileWidth, TChosenCell *cells,
                   TTileCarry &carry) final
    {
        TChooser &chooser = static_cast<TChooser &>(*this);
        for (int column = first; column < end; ++column)
            cells[column] = chooser.TChooser::Choose(band, column, column * tileWidth, carry);
    }
};

// How a run turns tiles into cells: the classic table, a matcher with its diffuser, shaped cells.
// Asked for choosers on the run's thread, from the glyph table as it stands.
class TCellChoice {
public:
    virtual ~TCellChoice() = default;
    virtual std::unique_ptr<TTileBand> NewBand() const = 0;
    virtual std::unique_ptr<TCellChooser> NewChooser() const = 0;
    // The channels whose tone error is carried on: none without diffusion.
    virtual int CarriedChannels() const { return 0; }
    virtual int CarriedError() const { return kToneCarriedError; }
    // The most of a tile's error, in tones, that is carried on.
    virtual int CarriedErrorLimit() const { return kWholeError; }
    // Whether choosing a tile's cell weighs enough to share the rows among threads; the classic
    // choice is a look-up, over before a thread would be handed the row.
    virtual bool SharesRows() const { return true; }
};

// What the walk asks of the engine around it, on the run's thread: the store, the yields and
// what they may change.
class TWalkHost {
public:
    virtual ~TWalkHost() = default;
    // Adds the cells in order, and stops after one that cancels the run; gives the cells added.
    virtual int AddCells(const TChosenCell *cells, int count) = 0;
    virtual void NewRow() = 0;
    // The scores of the tile just converted, for whatever reads them in a yield or after the run.
    virtual void LeaveScores(int weight) = 0;
    virtual void ShowProgress(int percent) = 0;
    // Lets window messages run.
    virtual void Yield() = 0;
    virtual bool Cancelled() const = 0;
    // Whether the glyph table changed since this was last asked (or the run started).
    virtual bool TableChanged() = 0;
};

// The walk over a run's tiles: the bands of the picture, top to bottom; the cells in order;
// progress and yields; cancelling; and, with threads, rows of tiles chosen at once, each into a
// row of its own, while the run's thread hands the cells to the store one by one. With diffusion
// a row starts once the row above is three tiles ahead, so every tile receives what it would on
// one thread, and the text is the same byte for byte on any number of threads.
class TTileWalk {
public:
    // tile: the tile's size, one pixel larger each way than the cell.
    TTileWalk(TPictureBands &picture, QSize tile, TCellChoice &choice, TWalkHost &host, int threads);
    ~TTileWalk();
    TTileWalk(const TTileWalk &) = delete;
    TTileWalk &operator=(const TTileWalk &) = delete;

    void Run();

private:
    struct TRowSlot;
    struct TShared;
    enum class TAfterTile { Go, TableChanged, Stop };

    void MakeSlots(int count);
    // Reads the band of the row into its slot and readies the slot's diffusers.
    void ReadBand(int row);
    TPixels Lines(int row);
    void LoadBand(int row, const TPixels &lines);
    // The row's diffusers, for its chooser.
    void Carry(int row, TTileCarry &carry);
    TAfterTile AfterTile(TRunProgress &progress, int lastWeight);
    // On the run's thread: the cells of the row from `first` to `end`; gives `end`.
    int ChooseAhead(int row, int first, int end, TTileCarry &carry);

    bool StartWorkers();
    void StopWorkers();
    void Work(TCellChooser &chooser);
    // The next row for a thread to choose, with its band read; none once the run is over or stops.
    int ClaimRow();
    void ChooseRow(int row, TCellChooser &chooser);
    // Waits for the cell at `column`; gives the cells of the row chosen so far.
    int WaitForCell(int row, int column);
    void RowDone(int row);
    // The glyph table changed after this tile: every cell after it is chosen again with the
    // table as it is now, from what the cells before it carried on.
    void ChooseAgainAfter(int row, int column);
    void SpreadAgain(int row, int column);

    TPictureBands &Picture;
    QSize Tile;
    TCellChoice &Choice;
    TWalkHost &Host;
    int Threads;
    std::unique_ptr<TShared> State;
};
