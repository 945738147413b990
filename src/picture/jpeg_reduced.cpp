#include "jpeg_reduced.h"

#include "huge_pages.h"
#include "jpeg_decoder.h"
#if SKRIBLY_SIMD_X86
#include "simd/x86/jpeg_sse2.h"
namespace jpeg_simd = jpeg_sse2;
#else
#include "simd/jpeg_plain.h"
namespace jpeg_simd = jpeg_plain;
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Codes this long or shorter are looked up in one step.
constexpr int kFastBits = 10;
// libjpeg's limit on the blocks of one group (MCU).
constexpr int kMaxBlocksInMcu = 10;
constexpr int kMaxComponents = 3;

// The zigzag order in which a block's coefficients are coded, as indices in row order.
constexpr std::array<uint8_t, 64> kNaturalOrder = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Whether any of the eight bytes is 0xff.
bool HasMarkerByte(uint64_t word)
{
    const uint64_t inverted = ~word;
    return ((inverted - 0x0101010101010101ull) & ~inverted & 0x8080808080808080ull) != 0;
}

// The coded data read most significant bit first, its stuffed zero bytes passed over. Reads past
// the end give zeros; positions count the bits without the stuffed bytes, and the caller checks
// Overran. Copied to come back to a place.
class TBits {
public:
    // From `from` on, to `end`, where the marker after the data starts; `before` is the number of
    // bytes of data, not counting stuffed ones, before `from`.
    TBits(const uchar *from, const uchar *end, uint64_t before, uint64_t endBit)
        : Next(from), End(end), Loaded(before), EndBit(endBit)
    {
    }

    uint64_t Position() const { return Loaded * 8 - uint64_t(Count); }
    bool Overran() const { return Position() > EndBit; }

    // At least 32 bits in the buffer: a code and the bits of its value.
    void Ensure()
    {
        if (Count < 32)
            Refill();
    }
    uint32_t Peek(int count) const { return uint32_t(Buffer >> (64 - count)); }
    void Skip(int count)
    {
        Buffer <<= count;
        Count -= count;
    }
    int Take(int count)
    {
        const int value = int(Peek(count));
        Skip(count);
        return value;
    }

private:
    // Eight bytes at a time where none is 0xff. The bits of a byte only partly taken are taken
    // again, to the same places, by the next refill.
    void Refill()
    {
        if (End - Next >= 8) {
            uint64_t word;
            std::memcpy(&word, Next, sizeof word);
            if (!HasMarkerByte(word)) {
                Buffer |= __builtin_bswap64(word) >> Count;
                const int bytes = (63 - Count) >> 3;
                Next += bytes;
                Loaded += uint64_t(bytes);
                Count += bytes * 8;
                return;
            }
        }
        RefillBytewise();
    }

    // Every 0xff before the end is followed by a stuffed zero (the data was checked so).
    void RefillBytewise()
    {
        while (Count <= 56) {
            uint64_t byte = 0;
            if (Next < End) {
                byte = *Next++;
                if (byte == 0xff)
                    ++Next;
            }
            Buffer |= byte << (56 - Count);
            Count += 8;
            ++Loaded;
        }
    }

    const uchar *Next;
    const uchar *End;
    uint64_t Loaded;
    uint64_t EndBit;
    uint64_t Buffer = 0;
    int Count = 0;
};

int Extend(int bits, int size)
{
    return bits < (1 << (size - 1)) ? bits - (1 << size) + 1 : bits;
}

struct THuffman {
    // length << 8 | symbol, for codes of at most kFastBits; 0 for a longer code.
    std::array<uint16_t, 1 << kFastBits> Fast{};
    // For AC codes whose value's bits fit as well: value * 65536 | run << 8 | bits in all; else 0.
    std::array<int32_t, 1 << kFastBits> FastAc{};
    std::array<int32_t, 17> MaxCode{};
    std::array<int32_t, 17> ValueOffset{};
    std::array<uint8_t, 256> Values{};
    int Count = 0;

    // As libjpeg builds its tables, refusing what it refuses.
    bool Build(const JHUFF_TBL &table, bool dc)
    {
        *this = THuffman();
        std::array<uint8_t, 257> sizes{};
        for (int length = 1; length <= 16; ++length)
            for (int i = 0; i < table.bits[length]; ++i) {
                if (Count >= 256)
                    return false;
                sizes[size_t(Count++)] = uint8_t(length);
            }
        if (Count == 0)
            return false;
        std::array<uint32_t, 256> codes{};
        uint32_t code = 0;
        int size = sizes[0];
        for (int k = 0; sizes[size_t(k)] != 0;) {
            while (sizes[size_t(k)] == size)
                codes[size_t(k++)] = code++;
            if (code >= (1u << size))
                return false;
            code <<= 1;
            ++size;
        }
        for (int k = 0, length = 1; length <= 16; ++length) {
            MaxCode[size_t(length)] = -1;
            if (table.bits[length] == 0)
                continue;
            ValueOffset[size_t(length)] = k - int(codes[size_t(k)]);
            k += table.bits[length];
            MaxCode[size_t(length)] = int(codes[size_t(k - 1)]);
        }
        for (int k = 0; k < Count; ++k) {
            Values[size_t(k)] = table.huffval[k];
            if (dc && table.huffval[k] > 15)
                return false;
            if (sizes[size_t(k)] <= kFastBits) {
                const int spare = kFastBits - sizes[size_t(k)];
                for (uint32_t low = 0; low < (1u << spare); ++low)
                    Fast[(codes[size_t(k)] << spare) | low] = uint16_t(sizes[size_t(k)] << 8 | table.huffval[k]);
            }
        }
        if (!dc)
            BuildFastAc();
        return true;
    }

    void BuildFastAc()
    {
        for (uint32_t bits = 0; bits < Fast.size(); ++bits) {
            const int length = Fast[bits] >> 8, run = (Fast[bits] >> 4) & 15, size = Fast[bits] & 15;
            if (Fast[bits] == 0 || size == 0 || length + size > kFastBits)
                continue;
            const int value = Extend(int(bits >> (kFastBits - length - size)) & ((1 << size) - 1), size);
            FastAc[bits] = value * 65536 + (run << 8) + length + size;
        }
    }

    // The next symbol, or -1 for a code the table does not have.
    int Decode(TBits &bits) const
    {
        if (const int entry = Fast[bits.Peek(kFastBits)]) {
            bits.Skip(entry >> 8);
            return entry & 255;
        }
        for (int length = kFastBits + 1; length <= 16; ++length) {
            const int code = int(bits.Peek(length));
            if (code <= MaxCode[size_t(length)]) {
                const int index = ValueOffset[size_t(length)] + code;
                if (index < 0 || index >= Count)
                    return -1;
                bits.Skip(length);
                return Values[size_t(index)];
            }
        }
        return -1;
    }
};

// How much coefficient u adds to each of `count` decoded samples across (or down) a block: the
// mean, over the full-size samples that one stands for, of the transform's cosine.
std::array<std::array<float, 8>, 8> AxisWeights(int count)
{
    std::array<std::array<float, 8>, 8> weights{};
    const int span = 8 / count;
    for (int i = 0; i < count; ++i)
        for (int u = 0; u < 8; ++u) {
            double sum = 0;
            for (int x = i * span; x < (i + 1) * span; ++x)
                sum += std::cos((2 * x + 1) * u * M_PI / 16);
            const double weight = sum / span * (u == 0 ? M_SQRT1_2 : 1.0) / 2;
            weights[size_t(i)][size_t(u)] = std::abs(weight) < 1e-9 ? 0.0f : float(weight);
        }
    return weights;
}

// Reads a block's AC codes, handing `add` each coefficient's index in row order and its value
// (0 unless `Values`); false where the codes are not a block's.
template <bool Values, typename TAdd>
[[gnu::always_inline]] inline bool ReadAcCodes(TBits &bits, const THuffman &ac, TAdd add)
{
    for (int k = 1; k < 64;) {
        bits.Ensure();
        int run, value = 0;
        if (const int32_t fast = ac.FastAc[bits.Peek(kFastBits)]) {
            bits.Skip(fast & 255);
            run = (fast >> 8) & 255;
            value = fast >> 16;
        } else {
            const int symbol = ac.Decode(bits);
            if (symbol < 0)
                return false;
            run = symbol >> 4;
            const int size = symbol & 15;
            if (size == 0) {
                if (run != 15)
                    break;
                k += 16;
                continue;
            }
            if constexpr (Values)
                value = Extend(bits.Take(size), size);
            else
                bits.Skip(size);
        }
        k += run;
        if (k > 63)
            return false;
        add(kNaturalOrder[size_t(k++)], value);
    }
    return true;
}

struct TBlockCoding;
// Decodes one block's codes into its DC difference and AC part (see DecodeBlock).
using TBlockDecoder = bool (*)(TBits &bits, const TBlockCoding &coding, int16_t &dcDifference, int16_t *acEighths);

// How the blocks of a component are decoded: its tables, and the samples a block gives across and
// down, which may be more than the brightness's blocks give where colour is sampled more coarsely,
// so that every component is decoded at the picture's reduced density.
struct TBlockCoding {
    const THuffman *Dc = nullptr;
    const THuffman *Ac = nullptr;
    int DcQuant = 0;
    int Across = 1, Down = 1;
    TBlockDecoder Decode = nullptr;
    // For each coefficient in row order, its step times the weights of its column across the
    // block, four samples a vector; and eight times the weight of each row for each sample down.
    jpeg_simd::TFloats AcrossWeights[64][2];
    float DownWeights[8][8];

    void Set(const UINT16 *quant, int across, int down);
};

// One block's codes: the difference of its DC coefficient from the last block's of its component
// (a thread that starts mid-way does not know the running sum), and eight times what the AC
// coefficients add to each decoded sample, DOWN rows of ACROSS samples.
template <int ACROSS, int DOWN>
[[gnu::always_inline]] inline bool DecodeBlock(TBits &bits, const TBlockCoding &coding, int16_t &dcDifference,
                                               int16_t *acEighths)
{
    constexpr bool dcOnly = ACROSS == 1 && DOWN == 1;
    constexpr int vectors = ACROSS > 4 ? 2 : 1;
    bits.Ensure();
    const int dcSize = coding.Dc->Decode(bits);
    if (dcSize < 0)
        return false;
    dcDifference = int16_t(dcSize > 0 ? Extend(bits.Take(dcSize), dcSize) : 0);
    // Each row of coefficients, weighted across the block.
    jpeg_simd::TFloats rows[8][vectors];
    if constexpr (!dcOnly)
        for (auto &row : rows)
            std::fill_n(row, vectors, jpeg_simd::Zero());
    unsigned touched = 0;
    const bool good = ReadAcCodes<!dcOnly>(bits, *coding.Ac, [&](int n, int value) {
        if constexpr (!dcOnly) {
            const int v = n >> 3;
            for (int l = 0; l < vectors; ++l)
                rows[v][l] = jpeg_simd::AddProduct(rows[v][l], float(value), coding.AcrossWeights[n][l]);
            touched |= 1u << v;
        }
    });
    if (!good)
        return false;
    if constexpr (dcOnly) {
        acEighths[0] = 0;
    } else {
        jpeg_simd::TFloats down[DOWN][vectors];
        for (auto &row : down)
            std::fill_n(row, vectors, jpeg_simd::Zero());
        for (unsigned rest = touched; rest != 0; rest &= rest - 1) {
            const int v = __builtin_ctz(rest);
            for (int j = 0; j < DOWN; ++j) {
                for (int l = 0; l < vectors; ++l)
                    down[j][l] = jpeg_simd::AddProduct(down[j][l], coding.DownWeights[v][j], rows[v][l]);
            }
        }
        // Rounded to the nearest and saturated, as the sums of a damaged file may be anything.
        for (int j = 0; j < DOWN; ++j)
            jpeg_simd::StoreRounded(down[j], ACROSS, acEighths + j * ACROSS);
    }
    return true;
}

// The decoder for blocks of this many samples across and down, each 1, 2, 4 or 8.
TBlockDecoder BlockDecoderFor(int across, int down)
{
    static const TBlockDecoder decoders[4][4] = {
        {DecodeBlock<1, 1>, DecodeBlock<1, 2>, DecodeBlock<1, 4>, DecodeBlock<1, 8>},
        {DecodeBlock<2, 1>, DecodeBlock<2, 2>, DecodeBlock<2, 4>, DecodeBlock<2, 8>},
        {DecodeBlock<4, 1>, DecodeBlock<4, 2>, DecodeBlock<4, 4>, DecodeBlock<4, 8>},
        {DecodeBlock<8, 1>, DecodeBlock<8, 2>, DecodeBlock<8, 4>, DecodeBlock<8, 8>}};
    return decoders[__builtin_ctz(unsigned(across))][__builtin_ctz(unsigned(down))];
}

// Decodes a group's blocks: where the group is laid out as most files lay it out, each block's
// decoder is built into the loop, so that the reader stays in registers; else through each
// block's decoder.
using TMcuDecoder = bool (*)(TBits &bits, const TBlockCoding *const *codings, size_t blocks, int16_t *dcDifferences,
                             int16_t *ac);

bool DecodeMcuBlockByBlock(TBits &bits, const TBlockCoding *const *codings, size_t blocks, int16_t *dcDifferences,
                           int16_t *ac)
{
    for (size_t b = 0; b < blocks; ++b) {
        if (!codings[b]->Decode(bits, *codings[b], dcDifferences[b], ac))
            return false;
        ac += codings[b]->Across * codings[b]->Down;
    }
    return true;
}

// BRIGHT blocks of N x N samples, then COLOUR blocks of N * CX x N * CY.
template <int N, int BRIGHT, int COLOUR, int CX, int CY>
bool DecodeMcuAs(TBits &bits, const TBlockCoding *const *codings, size_t /*blocks*/, int16_t *dcDifferences,
                 int16_t *ac)
{
    for (int b = 0; b < BRIGHT; ++b, ac += N * N)
        if (!DecodeBlock<N, N>(bits, *codings[b], dcDifferences[b], ac))
            return false;
    for (int b = BRIGHT; b < BRIGHT + COLOUR; ++b, ac += N * CX * N * CY)
        if (!DecodeBlock<N * CX, N * CY>(bits, *codings[b], dcDifferences[b], ac))
            return false;
    return true;
}

// The decoder of a group whose blocks give these samples across and down, in coding order.
template <int N>
TMcuDecoder McuDecoderAt(const std::vector<std::pair<int, int>> &samples)
{
    using TLayout = std::vector<std::pair<int, int>>;
    const std::pair<int, int> bright{N, N};
    if (samples == TLayout(1, bright))
        return DecodeMcuAs<N, 1, 0, 1, 1>;
    if (samples == TLayout(3, bright))
        return DecodeMcuAs<N, 3, 0, 1, 1>;
    if (samples == TLayout{bright, bright, bright, bright, {2 * N, 2 * N}, {2 * N, 2 * N}})
        return DecodeMcuAs<N, 4, 2, 2, 2>;
    if (samples == TLayout{bright, bright, {2 * N, N}, {2 * N, N}})
        return DecodeMcuAs<N, 2, 2, 2, 1>;
    return DecodeMcuBlockByBlock;
}

TMcuDecoder McuDecoderFor(int eighths, const std::vector<std::pair<int, int>> &samples)
{
    return eighths == 4 ? McuDecoderAt<4>(samples) : eighths == 2 ? McuDecoderAt<2>(samples) : McuDecoderAt<1>(samples);
}

void TBlockCoding::Set(const UINT16 *quant, int across, int down)
{
    DcQuant = quant[0];
    Across = across;
    Down = down;
    Decode = BlockDecoderFor(across, down);
    const auto acrossWeights = AxisWeights(across), downWeights = AxisWeights(down);
    for (size_t n = 0; n < 64; ++n) {
        float lanes[8] = {};
        for (int i = 0; i < across; ++i)
            lanes[i] = float(quant[n]) * acrossWeights[size_t(i)][n & 7];
        AcrossWeights[n][0] = jpeg_simd::Load(lanes);
        AcrossWeights[n][1] = jpeg_simd::Load(lanes + 4);
    }
    for (size_t v = 0; v < 8; ++v)
        for (size_t j = 0; j < 8; ++j)
            DownWeights[v][j] = 8 * downWeights[j][v];
}

// The decoded samples of a block from its DC sum and step and its AC part, as bytes.
template <int ACROSS>
void PlaceBlockAs(int32_t dcSum, const TBlockCoding &coding, const int16_t *acEighths, uchar *line, size_t stride)
{
    const int64_t dcEighths = int64_t(dcSum) * coding.DcQuant + 1024 + 4;
    if (dcEighths > INT32_MAX / 2 || dcEighths < INT32_MIN / 2) {
        for (int j = 0; j < coding.Down; ++j)
            std::fill_n(line + stride * size_t(j), ACROSS, uchar(dcEighths < 0 ? 0 : 255));
        return;
    }
    for (int j = 0; j < coding.Down; ++j, acEighths += ACROSS, line += stride)
        jpeg_simd::PlaceRow<ACROSS>(int32_t(dcEighths), acEighths, line);
}

void PlaceBlock(int32_t dcSum, const TBlockCoding &coding, const int16_t *acEighths, uchar *line, size_t stride)
{
    switch (coding.Across) {
    case 1:
        return PlaceBlockAs<1>(dcSum, coding, acEighths, line, stride);
    case 2:
        return PlaceBlockAs<2>(dcSum, coding, acEighths, line, stride);
    case 4:
        return PlaceBlockAs<4>(dcSum, coding, acEighths, line, stride);
    default:
        return PlaceBlockAs<8>(dcSum, coding, acEighths, line, stride);
    }
}

struct TComponent {
    int H = 1, V = 1;           // blocks of it in a group
    size_t RowWidth = 0;        // samples across its row of groups
    std::vector<uchar> Row;     // its samples in the row of groups at hand
};

// YCbCr to RGB as JFIF defines it (simd/jpeg_kernels.h).
using jpeg_kernels::RgbPixel;

// The first thread decodes the upper part of the codes and draws the picture; the second decodes
// the rest into a store, which the first, once it gets there, only has to draw. Drawing takes
// the first thread about a sixth as long as decoding, so the second starts a little before the
// middle, and both run to the end together.
constexpr double kFirstShare = 0.44;
// The second thread keeps a reader at every so many groups, where the first may find it.
constexpr size_t kCheckpointEvery = 64;
// Most of the store the second thread fills; past it the first thread decodes on alone from where
// the second stopped.
constexpr qint64 kMostStoreBytes = 24 * 1024 * 1024;
// A stored group starts with the number of bits its codes take, its top bit set where the second
// thread began anew before the group, after codes it did not know.
constexpr uint16_t kBeganAnew = 0x8000;
// How long the first thread, waiting for the second, keeps asking before it sleeps: each wake-up
// of a thread costs on virtual machines about as much as the second thread decoding a row.
constexpr auto kSpinFor = std::chrono::microseconds(500);
constexpr auto kSleepAtMost = std::chrono::milliseconds(1);

class TDecoder final : public TReducedJpeg {
public:
    explicit TDecoder(int eighths) : Eighths(eighths) {}
    ~TDecoder() override;
    // Takes what libjpeg read of the header; false when the file is not of the kind taken here.
    bool Setup(const jpeg_decompress_struct &info, const uchar *data, qsizetype size);

    bool Start(bool split) override;
    qint64 McusReadAhead() const override { return SyncMcu < 0 ? 0 : qint64(McusAcross) * McusDown - SyncMcu; }
    int Width() const override { return OutWidth; }
    int Height() const override { return OutHeight; }
    bool IsGrey() const override { return Components.size() == 1; }
    bool ReadLines(uchar *lines, qsizetype stride, int count) override;
    bool ReadNativeLines(uchar *lines, qsizetype stride, int count) override;
    bool Finish() override;

private:
    bool FindEnd(const uchar *data, qsizetype size);
    TBits BitsFrom(const uchar *from, uint64_t before) const { return TBits(from, End, before, EndBit); }
    bool DecodeMcu(TBits &bits, int16_t *dcDifferences, int16_t *ac) const;
    // Adds a group's DC differences to the running sums and puts its samples in the rows.
    void Place(int column, const int16_t *dcDifferences, const int16_t *ac, int32_t *dcSums,
               const std::array<uchar *, kMaxComponents> &rows) const;
    std::array<uchar *, kMaxComponents> RowsAtHand();
    bool DecodeMcuRow(int row);
    bool AllocateStore();
    uchar *StoredGroup(size_t index) const { return Store + index * GroupBytes; }
    void DecodeAheadFrom(TBits bits);
    void Publish(size_t groups, uint64_t reached);
    void WaitForAhead(const std::function<bool()> &ready);
    void CatchUp(qint64 index);
    // The first thread's next group from the store: false when it is damaged or missing. Null
    // in `group` when the second thread stopped before it, its reader handed to the first.
    bool TakeStored(const uchar *&group);
    bool EndsWell(uint64_t end) const { return end <= EndBit && EndBit - end < 8; }
    // The pixel rows of the row of groups at hand that line `line` of the picture is in.
    bool LineRows(int line, const uchar **rows);

    // The coded data, from its first byte to the marker after it, and its length in bits without
    // the stuffed bytes. The second thread starts at Middle, after MiddleBefore bytes of data.
    const uchar *Begin = nullptr;
    const uchar *End = nullptr;
    uint64_t EndBit = 0;
    const uchar *Middle = nullptr;
    uint64_t MiddleBefore = 0;

    std::vector<TComponent> Components;
    // The blocks of a group in coding order: which component each is of, and where it goes.
    struct TBlockPlace {
        int Component, X, Y;
        size_t Ac; // where its AC part starts in its group's
    };
    std::vector<TBlockPlace> Blocks;
    std::array<THuffman, 4> DcTables, AcTables;
    std::array<TBlockCoding, kMaxComponents> Coding;
    const int Eighths; // samples a block of the brightness gives each way
    int McusAcross = 0, McusDown = 0;
    int McuLines = 0;    // decoded lines a row of groups makes
    size_t AcPerMcu = 0; // AC parts of a group's blocks
    std::array<const TBlockCoding *, kMaxBlocksInMcu> BlockCodings{};
    TMcuDecoder DecodeGroup = nullptr;
    bool Rgb = false;
    int OutWidth = 0, OutHeight = 0;

    // The first thread: where it reads, its running DC sums, and the group it reads next.
    TBits Bits = TBits(nullptr, nullptr, 0, 0);
    int32_t DcSums[kMaxComponents] = {};
    qint64 NextMcu = 0;
    int RowAtHand = -1;
    int NextLine = 0;
    bool Failed = false;

    // The second thread decodes groups from the middle on as if one began there, storing each
    // group's DC differences and AC parts as DecodeMcu gives them, and keeping a reader where
    // every kCheckpointEvery-th group it stored begins. A code the tables do not have means it
    // has not fallen into step: it begins anew a bit further on.
    std::thread Ahead;
    std::unique_ptr<THugePages> StorePages;
    std::unique_ptr<uchar[]> StoreMemory;
    uchar *Store = nullptr;
    size_t GroupBytes = 0; // a stored group: its bits, then as DecodeMcu gives them
    size_t StoreGroups = 0;
    std::vector<TBits> Checkpoints; // sized before the second thread starts
    // What the second thread has done so far, on cache lines of their own: the groups stored,
    // the readers kept, and where in the codes it stands.
    struct alignas(64) TAheadProgress {
        std::atomic<size_t> Groups{0};
        std::atomic<size_t> Checkpoints{0};
        std::atomic<uint64_t> Reached{0};
        std::atomic<bool> Ended{false};
        std::atomic<bool> FirstWaits{false};
    } Progress;
    struct alignas(64) TStopFlag {
        std::atomic<bool> Set{false};
    } StopAhead;
    // Where the second thread stopped short of the data's end, for the first to decode on from;
    // set before Progress.Ended.
    TBits HandedOver = TBits(nullptr, nullptr, 0, 0);
    bool CanHandOver = false;
    std::mutex WaitMutex;
    std::condition_variable AheadMoved;

    // The first thread looks for a reader of the second's where it stands, at the start of each
    // group past the middle. Once found, at its group SyncMcu and the second's stored group
    // SyncGroup, it takes the groups after from the store, counting where their codes end.
    bool Looking = false;
    size_t Cursor = 0;
    qint64 SyncMcu = -1;
    size_t SyncGroup = 0;
    bool TakingStored = false;
    size_t StoredSeen = 0;
    uint64_t StoredPosition = 0;
};

TDecoder::~TDecoder()
{
    StopAhead.Set = true;
    if (Ahead.joinable())
        Ahead.join();
}

bool TDecoder::Setup(const jpeg_decompress_struct &info, const uchar *data, qsizetype size)
{
    if (info.progressive_mode || info.arith_code || info.data_precision != 8 || info.restart_interval != 0 ||
        info.comps_in_scan != info.num_components || info.Ss != 0 || info.Se != 63 || info.Ah != 0 || info.Al != 0)
        return false;
    const bool grey = info.num_components == 1 && info.jpeg_color_space == JCS_GRAYSCALE;
    Rgb = info.num_components == 3 && info.jpeg_color_space == JCS_RGB;
    if (!grey && !Rgb && !(info.num_components == 3 && info.jpeg_color_space == JCS_YCbCr))
        return false;
    Components.resize(size_t(info.num_components));
    int maxH = 1, maxV = 1;
    for (int c = 0; c < info.num_components; ++c) {
        maxH = std::max(maxH, info.comp_info[c].h_samp_factor);
        maxV = std::max(maxV, info.comp_info[c].v_samp_factor);
    }
    // A lone component is coded a block at a time, whatever its sampling. A component sampled half
    // as densely as the brightness gives twice as many samples a block, so that all come out alike.
    if (grey)
        maxH = maxV = 1;
    if (maxH > 2 || maxV > 2)
        return false;
    McusAcross = int((info.image_width + 8 * unsigned(maxH) - 1) / (8 * unsigned(maxH)));
    McusDown = int((info.image_height + 8 * unsigned(maxV) - 1) / (8 * unsigned(maxV)));
    McuLines = maxV * Eighths;
    for (int s = 0; s < info.comps_in_scan; ++s) {
        const jpeg_component_info &scanned = *info.cur_comp_info[s];
        const int index = scanned.component_index;
        if (index < 0 || index >= info.num_components)
            return false;
        TComponent &component = Components[size_t(index)];
        component.H = grey ? 1 : scanned.h_samp_factor;
        component.V = grey ? 1 : scanned.v_samp_factor;
        // libjpeg checks the tables' numbers only as it starts decoding.
        if (scanned.quant_tbl_no < 0 || scanned.quant_tbl_no >= NUM_QUANT_TBLS || scanned.dc_tbl_no < 0 ||
            scanned.dc_tbl_no >= NUM_HUFF_TBLS || scanned.ac_tbl_no < 0 || scanned.ac_tbl_no >= NUM_HUFF_TBLS)
            return false;
        const JQUANT_TBL *quant = info.quant_tbl_ptrs[scanned.quant_tbl_no];
        const JHUFF_TBL *dc = info.dc_huff_tbl_ptrs[scanned.dc_tbl_no];
        const JHUFF_TBL *ac = info.ac_huff_tbl_ptrs[scanned.ac_tbl_no];
        if (!quant || !dc || !ac || !DcTables[size_t(scanned.dc_tbl_no)].Build(*dc, true) ||
            !AcTables[size_t(scanned.ac_tbl_no)].Build(*ac, false))
            return false;
        TBlockCoding &coding = Coding[size_t(index)];
        coding.Dc = &DcTables[size_t(scanned.dc_tbl_no)];
        coding.Ac = &AcTables[size_t(scanned.ac_tbl_no)];
        coding.Set(quant->quantval, Eighths * maxH / component.H, Eighths * maxV / component.V);
        for (int y = 0; y < component.V; ++y)
            for (int x = 0; x < component.H; ++x) {
                Blocks.push_back({index, x, y, AcPerMcu});
                AcPerMcu += size_t(coding.Across * coding.Down);
            }
        component.RowWidth = size_t(McusAcross) * size_t(component.H * coding.Across);
        component.Row.resize(component.RowWidth * size_t(component.V * coding.Down));
    }
    if (Blocks.size() > size_t(kMaxBlocksInMcu))
        return false;
    std::vector<std::pair<int, int>> samples;
    for (size_t b = 0; b < Blocks.size(); ++b) {
        BlockCodings[b] = &Coding[size_t(Blocks[b].Component)];
        samples.emplace_back(BlockCodings[b]->Across, BlockCodings[b]->Down);
    }
    DecodeGroup = McuDecoderFor(Eighths, samples);
    for (const TComponent &component : Components)
        if (component.RowWidth == 0)
            return false;
    OutWidth = int((qint64(info.image_width) * Eighths + 7) / 8);
    OutHeight = int((qint64(info.image_height) * Eighths + 7) / 8);
    const qsizetype start = info.src->next_input_byte - data;
    return start >= 0 && start <= size && FindEnd(data + start, size - start);
}

// The coded data ends at the end-of-picture marker, before which every 0xff is followed by a
// stuffed zero byte: a restart marker or any other is left to libjpeg.
bool TDecoder::FindEnd(const uchar *data, qsizetype size)
{
    Begin = data;
    Middle = data + qsizetype(double(size) * kFirstShare);
    const uchar *const end = data + size;
    uint64_t stuffed = 0, stuffedBeforeMiddle = 0;
    for (const uchar *at = data; at < end;) {
        const auto *marker = static_cast<const uchar *>(std::memchr(at, 0xff, size_t(end - at)));
        if (!marker || marker + 1 == end)
            return false;
        if (marker[1] == 0) {
            // The second thread starts at a byte of data, not at a stuffed one.
            if (marker + 1 == Middle)
                ++Middle;
            ++stuffed;
            if (marker < Middle)
                ++stuffedBeforeMiddle;
            at = marker + 2;
            continue;
        }
        const uchar *code = marker + 1;
        while (code < end && *code == 0xff)
            ++code;
        if (code == end || *code != JPEG_EOI)
            return false;
        End = marker;
        Middle = std::min(Middle, End);
        EndBit = (uint64_t(End - Begin) - stuffed) * 8;
        MiddleBefore = uint64_t(Middle - Begin) - stuffedBeforeMiddle;
        Bits = BitsFrom(Begin, 0);
        return true;
    }
    return false;
}

bool TDecoder::DecodeMcu(TBits &bits, int16_t *dcDifferences, int16_t *ac) const
{
    return DecodeGroup(bits, BlockCodings.data(), Blocks.size(), dcDifferences, ac) && !bits.Overran();
}

// Sums wrap as two's complement: only a damaged file's go that far.
int32_t Added(int32_t sum, int difference)
{
    return int32_t(uint32_t(sum) + uint32_t(difference));
}

void TDecoder::Place(int column, const int16_t *dcDifferences, const int16_t *ac, int32_t *dcSums,
                     const std::array<uchar *, kMaxComponents> &rows) const
{
    for (size_t b = 0; b < Blocks.size(); ++b) {
        const TBlockPlace &block = Blocks[b];
        const TComponent &component = Components[size_t(block.Component)];
        int32_t &dcSum = dcSums[block.Component];
        dcSum = Added(dcSum, dcDifferences[b]);
        const TBlockCoding &coding = Coding[size_t(block.Component)];
        const size_t x = size_t((column * component.H + block.X) * coding.Across);
        PlaceBlock(dcSum, coding, ac + block.Ac,
                   rows[size_t(block.Component)] + size_t(block.Y * coding.Down) * component.RowWidth + x,
                   component.RowWidth);
    }
}

std::array<uchar *, kMaxComponents> TDecoder::RowsAtHand()
{
    std::array<uchar *, kMaxComponents> rows{};
    for (size_t c = 0; c < Components.size(); ++c)
        rows[c] = Components[c].Row.data();
    return rows;
}

bool TDecoder::Start(bool split)
{
    if (!split || McusDown < 2 || !AllocateStore())
        return true;
    try {
        Ahead = std::thread([this] { DecodeAheadFrom(BitsFrom(Middle, MiddleBefore)); });
        Looking = true;
    } catch (const std::system_error &) {
        // The first thread reads alone.
    }
    return true;
}

// Room for the groups from the middle on, and a few more for those the second thread decodes
// before it falls into step; in huge pages where the kernel has them, as the store is written
// once and fresh 4 KiB pages cost more than the writing.
bool TDecoder::AllocateStore()
{
    GroupBytes = sizeof(uint16_t) + (Blocks.size() + AcPerMcu) * sizeof(int16_t);
    const size_t groups = size_t(McusAcross) * size_t(McusDown);
    StoreGroups = std::min(groups, size_t(double(groups) * (1.05 - kFirstShare)) + 2 * size_t(McusAcross));
    StoreGroups = std::min(StoreGroups, size_t(kMostStoreBytes) / GroupBytes);
    const qsizetype bytes = qsizetype(StoreGroups * GroupBytes);
    StorePages = THugePages::Map(bytes, kMostStoreBytes);
    if (StorePages) {
        Store = StorePages->Data();
    } else {
        StoreMemory.reset(new (std::nothrow) uchar[size_t(bytes)]);
        Store = StoreMemory.get();
    }
    try {
        Checkpoints.assign(StoreGroups / kCheckpointEvery + 1, TBits(nullptr, nullptr, 0, 0));
    } catch (const std::bad_alloc &) {
        return false;
    }
    return Store && StoreGroups > 0;
}

// Makes what the second thread did so far known to the first, waking it if it sleeps. The
// stores are not fenced against the look at FirstWaits, which costs more at every group than a
// wake-up missed now and then: the first thread sleeps a short while at a time.
void TDecoder::Publish(size_t groups, uint64_t reached)
{
    Progress.Groups.store(groups, std::memory_order_release);
    Progress.Reached.store(reached, std::memory_order_release);
    if (Progress.FirstWaits.load(std::memory_order_relaxed)) {
        { const std::lock_guard lock(WaitMutex); }
        AheadMoved.notify_one();
    }
}

// Until `ready`, which the second thread's progress makes so (or its end).
void TDecoder::WaitForAhead(const std::function<bool()> &ready)
{
    const auto until = std::chrono::steady_clock::now() + kSpinFor;
    do {
        for (int i = 0; i < 256; ++i) {
            if (ready())
                return;
            jpeg_simd::Pause();
        }
    } while (std::chrono::steady_clock::now() < until);
    std::unique_lock lock(WaitMutex);
    Progress.FirstWaits.store(true);
    while (!AheadMoved.wait_for(lock, kSleepAtMost, ready)) {
    }
    Progress.FirstWaits.store(false);
}

// The second thread. Ends at the end of the data, when its store is full, or when told to.
void TDecoder::DecodeAheadFrom(TBits bits)
{
    size_t count = 0;
    bool beganAnew = false;
    while (count < StoreGroups && !StopAhead.Set.load(std::memory_order_relaxed)) {
        const TBits start = bits;
        const uint64_t from = start.Position();
        if (from >= EndBit)
            break;
        uchar *group = StoredGroup(count);
        auto *dcDifferences = reinterpret_cast<int16_t *>(group + sizeof(uint16_t));
        if (!DecodeMcu(bits, dcDifferences, dcDifferences + Blocks.size())) {
            if (bits.Overran())
                break;
            beganAnew = true;
            bits = start;
            bits.Ensure();
            bits.Skip(1);
            continue;
        }
        // A group's codes take at most 10 blocks of 64 codes of 31 bits.
        const auto length = uint16_t(bits.Position() - from);
        const uint16_t head = uint16_t(length | (beganAnew ? kBeganAnew : 0));
        std::memcpy(group, &head, sizeof head);
        beganAnew = false;
        if (count % kCheckpointEvery == 0) {
            Checkpoints[count / kCheckpointEvery] = start;
            Progress.Checkpoints.store(count / kCheckpointEvery + 1);
        }
        Publish(++count, bits.Position());
    }
    CanHandOver = count == StoreGroups;
    HandedOver = bits;
    Progress.Ended.store(true);
    Publish(count, UINT64_MAX);
}

// At the start of each group past the middle, until the second thread's groups are found of use
// or of none: once both threads stand at the start of the same group, they read the same from
// there on, so the first takes the second's groups. It waits where the second has not got as
// far, as the second is then not far behind.
void TDecoder::CatchUp(qint64 index)
{
    const uint64_t at = Bits.Position();
    if (at < MiddleBefore * 8)
        return;
    const auto checkpointsPast = [&] {
        const size_t checkpoints = Progress.Checkpoints.load();
        while (Cursor < checkpoints && Checkpoints[Cursor].Position() < at)
            ++Cursor;
        return Cursor < checkpoints;
    };
    const auto aheadPast = [&] { return Progress.Reached.load() > at || Progress.Ended.load() || checkpointsPast(); };
    if (!aheadPast())
        WaitForAhead(aheadPast);
    if (!checkpointsPast()) {
        // Still short of any reader: in step or not, the second thread is past where the first
        // stands, or has stopped.
        if (Progress.Ended.load() || Progress.Reached.load() > at) {
            Looking = false;
            StopAhead.Set = true;
        }
        return;
    }
    if (Checkpoints[Cursor].Position() != at)
        return;
    Looking = false;
    SyncMcu = index;
    SyncGroup = Cursor * kCheckpointEvery;
    TakingStored = true;
    StoredPosition = at;
}

bool TDecoder::TakeStored(const uchar *&group)
{
    const size_t index = SyncGroup + size_t(NextMcu - SyncMcu);
    if (index >= StoredSeen) {
        const auto stored = [&] { return Progress.Groups.load() > index || Progress.Ended.load(); };
        WaitForAhead(stored);
        StoredSeen = Progress.Groups.load();
        if (index >= StoredSeen) {
            // The second thread stopped: short of the data's end, a damaged file; else where its
            // store was full, and the first decodes on from there.
            if (!CanHandOver || index != StoredSeen)
                return false;
            TakingStored = false;
            Bits = HandedOver;
            group = nullptr;
            return true;
        }
    }
    group = StoredGroup(index);
    uint16_t head;
    std::memcpy(&head, group, sizeof head);
    StoredPosition += head & ~kBeganAnew;
    // Where the second thread began anew after the group before, that group's codes ended where
    // the next group's fail: the file is damaged there. (Where it began anew before the group
    // both threads met at, the codes before were not yet in step.)
    return (head & kBeganAnew) == 0 || index == SyncGroup;
}

bool TDecoder::DecodeMcuRow(int row)
{
    int16_t dcDifferences[kMaxBlocksInMcu];
    int16_t ac[kMaxBlocksInMcu * 64];
    const std::array<uchar *, kMaxComponents> rows = RowsAtHand();
    for (int column = 0; column < McusAcross; ++column, ++NextMcu) {
        if (Looking)
            CatchUp(NextMcu);
        if (TakingStored) {
            const uchar *group = nullptr;
            if (!TakeStored(group))
                return false;
            if (group) {
                const auto *stored = reinterpret_cast<const int16_t *>(group + sizeof(uint16_t));
                Place(column, stored, stored + Blocks.size(), DcSums, rows);
                continue;
            }
        }
        // Read through a copy, which the compiler keeps in registers.
        TBits bits = Bits;
        const bool good = DecodeMcu(bits, dcDifferences, ac);
        Bits = bits;
        if (!good)
            return false;
        Place(column, dcDifferences, ac, DcSums, rows);
    }
    RowAtHand = row;
    return true;
}

bool TDecoder::LineRows(int line, const uchar **rows)
{
    const int row = line / McuLines;
    if (Failed || line >= OutHeight)
        return false;
    if (row != RowAtHand && (row != RowAtHand + 1 || !DecodeMcuRow(row))) {
        Failed = true;
        return false;
    }
    const int within = line % McuLines;
    for (size_t c = 0; c < Components.size(); ++c) {
        const TComponent &component = Components[c];
        rows[c] = component.Row.data() + size_t(within) * component.RowWidth;
    }
    return true;
}

bool TDecoder::ReadLines(uchar *lines, qsizetype stride, int count)
{
    for (int line = 0; line < count; ++line) {
        const uchar *rows[kMaxComponents];
        if (!LineRows(NextLine++, rows))
            return false;
        auto *pixels = reinterpret_cast<quint32 *>(lines + stride * line);
        if (Components.size() == 1) {
            for (int x = 0; x < OutWidth; ++x)
                pixels[x] = 0xff000000u | quint32(rows[0][x]) * 0x010101u;
            continue;
        }
        int x = jpeg_simd::StoreEightsOfLine(rows[0], rows[1], rows[2], Rgb, OutWidth, pixels);
        for (; x < OutWidth; ++x) {
            const int a = rows[0][x], b = rows[1][x], c = rows[2][x];
            pixels[x] = Rgb ? 0xff000000u | quint32(a) << 16 | quint32(b) << 8 | quint32(c) : RgbPixel(a, b, c);
        }
    }
    return true;
}

bool TDecoder::ReadNativeLines(uchar *lines, qsizetype stride, int count)
{
    if (!IsGrey())
        return ReadLines(lines, stride, count);
    for (int line = 0; line < count; ++line) {
        const uchar *rows[1];
        if (!LineRows(NextLine++, rows))
            return false;
        std::memcpy(lines + stride * line, rows[0], size_t(OutWidth));
    }
    return true;
}

// Every group read, to the end of the data.
bool TDecoder::Finish()
{
    while (!Failed && RowAtHand + 1 < McusDown)
        Failed = !DecodeMcuRow(RowAtHand + 1);
    if (Failed)
        return false;
    return EndsWell(TakingStored ? StoredPosition : Bits.Position());
}


} // namespace

std::unique_ptr<TReducedJpeg> TReducedJpeg::Open(const jpeg_decompress_struct &header, const uchar *data,
                                                 qsizetype size, int eighths)
{
    if (eighths != 1 && eighths != 2 && eighths != 4)
        return nullptr;
    try {
        auto decoder = std::make_unique<TDecoder>(eighths);
        if (!decoder->Setup(header, data, size))
            return nullptr;
        return decoder;
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

std::unique_ptr<TReducedJpeg> TReducedJpeg::Open(const uchar *data, qsizetype size, int eighths)
{
    TJpegDecoder header;
    return ReadJpegHeader(header, data, size) ? Open(header.Info, data, size, eighths) : nullptr;
}
