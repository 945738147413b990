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
#include <climits>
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
    // Whether the codes read end where the data does, short of it by no more than the bits that
    // fill its last byte.
    bool EndsWell() const { return Position() <= EndBit && EndBit - Position() < 8; }
    // Where the marker after the data starts.
    const uchar *DataEnd() const { return End; }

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

// The coded data from `from` runs to the next marker, before which every 0xff is followed by a
// stuffed zero byte: its reader, or false where the file ends first.
bool DataUpToMarker(const uchar *from, const uchar *end, TBits &bits)
{
    uint64_t stuffed = 0;
    for (const uchar *at = from; at < end;) {
        const auto *marker = static_cast<const uchar *>(std::memchr(at, 0xff, size_t(end - at)));
        if (!marker || marker + 1 == end)
            return false;
        if (marker[1] == 0) {
            ++stuffed;
            at = marker + 2;
            continue;
        }
        bits = TBits(from, marker, 0, (uint64_t(marker - from) - stuffed) * 8);
        return true;
    }
    return false;
}

// The code of the marker at `marker`, past the fill bytes before it, with `after` set past the
// code; -1 where there is no marker.
int MarkerCode(const uchar *marker, const uchar *end, const uchar *&after)
{
    if (marker >= end || *marker != 0xff)
        return -1;
    const uchar *code = marker + 1;
    while (code < end && *code == 0xff)
        ++code;
    if (code == end)
        return -1;
    after = code + 1;
    return *code;
}

// The bits set, counted in a few steps where the processor has no instruction for it.
int BitsSet(uint64_t word)
{
    word -= (word >> 1) & 0x5555555555555555ull;
    word = (word & 0x3333333333333333ull) + ((word >> 2) & 0x3333333333333333ull);
    word = (word + (word >> 4)) & 0x0f0f0f0f0f0f0f0full;
    return int((word * 0x0101010101010101ull) >> 56);
}

// For each byte, its bits set, and where its n-th bit set (from 0, the lowest first) is.
struct TByteBits {
    std::array<uint8_t, 256> Count{};
    std::array<std::array<uint8_t, 256>, 8> Place{};
    constexpr TByteBits()
    {
        for (int byte = 0; byte < 256; ++byte)
            for (int bit = 0; bit < 8; ++bit)
                if (byte >> bit & 1)
                    Place[Count[size_t(byte)]++][size_t(byte)] = uint8_t(bit);
    }
};
constexpr TByteBits kByteBits;

// Where the n-th bit set in the word is (from 0, the lowest first); 64 where it has no more.
int NthBitSet(uint64_t word, int n)
{
    for (int shift = 0; shift < 64; shift += 8, word >>= 8) {
        const size_t byte = size_t(word & 255);
        const int count = kByteBits.Count[byte];
        if (n < count)
            return shift + kByteBits.Place[size_t(n)][byte];
        n -= count;
    }
    return 64;
}

// Sums wrap as two's complement: only a damaged file's go that far.
int32_t Added(int32_t sum, int difference)
{
    return int32_t(uint32_t(sum) + uint32_t(difference));
}

constexpr int kFirstRestart = 0xd0; // RST0; they count on to RST7 and begin again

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

// Eight times what a block's AC coefficients add to each of its decoded samples, DOWN rows of
// ACROSS samples: each row of coefficients weighted across the block as the coefficients come,
// then the rows weighted down it. Whatever order the coefficients are coded in, the sums are taken
// in the order of the zigzag, so that a block gives the same samples however its file is coded.
template <int ACROSS, int DOWN>
class TAcSums {
public:
    static constexpr int kVectors = ACROSS > 4 ? 2 : 1;

    TAcSums()
    {
        for (auto &row : Rows)
            std::fill_n(row, kVectors, jpeg_simd::Zero());
    }

    // Coefficient `n` (in row order) of this value.
    [[gnu::always_inline]] void Add(const TBlockCoding &coding, int n, int value)
    {
        const int v = n >> 3;
        for (int l = 0; l < kVectors; ++l)
            Rows[v][l] = jpeg_simd::AddProduct(Rows[v][l], float(value), coding.AcrossWeights[n][l]);
        Touched |= 1u << v;
    }

    // Rounded to the nearest and saturated, as the sums of a damaged file may be anything.
    [[gnu::always_inline]] void Store(const TBlockCoding &coding, int16_t *acEighths) const
    {
        jpeg_simd::TFloats down[DOWN][kVectors];
        for (auto &row : down)
            std::fill_n(row, kVectors, jpeg_simd::Zero());
        for (unsigned rest = Touched; rest != 0; rest &= rest - 1) {
            const int v = __builtin_ctz(rest);
            for (int j = 0; j < DOWN; ++j)
                for (int l = 0; l < kVectors; ++l)
                    down[j][l] = jpeg_simd::AddProduct(down[j][l], coding.DownWeights[v][j], Rows[v][l]);
        }
        for (int j = 0; j < DOWN; ++j)
            jpeg_simd::StoreRounded(down[j], ACROSS, acEighths + j * ACROSS);
    }

private:
    jpeg_simd::TFloats Rows[8][kVectors];
    unsigned Touched = 0;
};

// One block's codes: the difference of its DC coefficient from the last block's of its component
// (a thread that starts mid-way does not know the running sum), and eight times what the AC
// coefficients add to each decoded sample, DOWN rows of ACROSS samples.
template <int ACROSS, int DOWN>
[[gnu::always_inline]] inline bool DecodeBlock(TBits &bits, const TBlockCoding &coding, int16_t &dcDifference,
                                               int16_t *acEighths)
{
    constexpr bool dcOnly = ACROSS == 1 && DOWN == 1;
    bits.Ensure();
    const int dcSize = coding.Dc->Decode(bits);
    if (dcSize < 0)
        return false;
    dcDifference = int16_t(dcSize > 0 ? Extend(bits.Take(dcSize), dcSize) : 0);
    if constexpr (dcOnly) {
        acEighths[0] = 0;
        return ReadAcCodes<false>(bits, *coding.Ac, [](int, int) {});
    } else {
        TAcSums<ACROSS, DOWN> sums;
        if (!ReadAcCodes<true>(bits, *coding.Ac, [&](int n, int value) { sums.Add(coding, n, value); }))
            return false;
        sums.Store(coding, acEighths);
        return true;
    }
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

// A progressive file's AC part of a block from the coefficients kept of it, slot 0 being its DC
// coefficient and the others in the order of the zigzag: the same sums as a baseline file's
// block with the same coefficients gives.
using TStoredSum = void (*)(const TBlockCoding &coding, const int16_t *values, const uint8_t *zigzag, int slots,
                            int16_t *acEighths);

template <int ACROSS, int DOWN>
void SumStored(const TBlockCoding &coding, const int16_t *values, const uint8_t *zigzag, int slots,
               int16_t *acEighths)
{
    if constexpr (ACROSS == 1 && DOWN == 1) {
        acEighths[0] = 0;
    } else {
        TAcSums<ACROSS, DOWN> sums;
        for (int slot = 1; slot < slots; ++slot)
            if (values[slot] != 0)
                sums.Add(coding, kNaturalOrder[zigzag[slot]], values[slot]);
        sums.Store(coding, acEighths);
    }
}

TStoredSum StoredSumFor(int across, int down)
{
    static const TStoredSum sums[4][4] = {
        {SumStored<1, 1>, SumStored<1, 2>, SumStored<1, 4>, SumStored<1, 8>},
        {SumStored<2, 1>, SumStored<2, 2>, SumStored<2, 4>, SumStored<2, 8>},
        {SumStored<4, 1>, SumStored<4, 2>, SumStored<4, 4>, SumStored<4, 8>},
        {SumStored<8, 1>, SumStored<8, 2>, SumStored<8, 4>, SumStored<8, 8>}};
    return sums[__builtin_ctz(unsigned(across))][__builtin_ctz(unsigned(down))];
}

// The scans of a progressive file, read a row of groups at a time: every scan has a reader of its
// own, which reads its codes for the row at hand before the next scan's reader reads its codes
// for the same row, so that only that row's coefficients are held, however large the picture.
// Of those it keeps the ones the reduced size needs: each block's DC coefficient, and the AC
// coefficients that add anything to the mean of some part of the block it is decoded to (at an
// eighth, none of the brightness's). The others are only kept track of as zero or not, which the
// scans that refine them need to read their codes. Every scan's codes are read and checked, to
// the end of the file, as libjpeg reads them; whatever libjpeg would warn about fails them, and
// so do a few damaged codes libjpeg passes over, and tables or a progression it would refuse.
//
// On two threads the scans are shared out between them, and each reads its scans' codes row by
// row, a few rows ahead of the drawing: a scan reads a row once every scan before it that codes
// one of its components has read it, so that each block's coefficients are read in the file's
// order, and the pixels are the same as on one. A thread reads whichever of its scans may read
// its next row, so that neither waits on the other while it has anything to read.
class TProgressiveScans {
public:
    ~TProgressiveScans();
    // `samples` gives each component's samples a block across and down as decoded.
    bool Setup(const jpeg_decompress_struct &info, int mcusAcross, int mcusDown,
               const std::array<std::array<int, 2>, kMaxComponents> &samples, const uchar *data, const uchar *end);
    // Finds every scan and checks its tables and place in the progression; false when they are
    // damaged, or of a kind left to libjpeg.
    bool FindScans();
    // After FindScans: starts two threads reading the scans, where they can be had.
    void StartThreads();
    // Every scan's codes for the row of groups, read here or by the threads; false when anything
    // in them is damaged. The rows are read in order, and each let go of before the next.
    bool ReadRow(int row);
    void ReleaseRow(int row);
    // After the last row: whether every scan's codes end where its data does.
    bool EndsWell();
    // The DC coefficient of the block of the component at `x` in blocks, `y` blocks down in the
    // row, its AC part put in `acEighths` as a baseline block's is.
    int32_t Sum(int component, int row, int x, int y, const TBlockCoding &coding, int16_t *acEighths) const
    {
        const TStore &store = Stores[size_t(component)];
        const size_t block = RowBase(store, row) + size_t(y) * store.Across + size_t(x);
        const int16_t *values = store.Values.data() + block * store.Slots;
        store.SumAc(coding, values, store.ZigzagOf.data(), int(store.Slots), acEighths);
        return values[0];
    }

private:
    // A component's coefficients in the row of groups at hand.
    struct TStore {
        size_t Across = 0;             // blocks, as far as the groups reach
        int Wide = 0, High = 0;        // the component's own blocks, which a scan of it alone codes
        int H = 1, V = 1;              // its blocks in a group
        int Id = 0;                    // as the scans name it
        std::array<int8_t, 64> SlotOf{}; // for each coefficient in zigzag order; -1 when not kept
        uint64_t Kept = 0;             // a bit for each coefficient kept, in zigzag order
        std::vector<uint8_t> ZigzagOf; // for each slot
        size_t Slots = 0;
        std::vector<int16_t> Values;   // Slots for each block, row by row
        std::vector<uint64_t> Coded;   // for each block, a bit for each coefficient not zero
        std::array<int8_t, 64> Bits;   // the bit each coefficient was coded down to; -1 before
        TStoredSum SumAc = nullptr;
    };
    struct TScan {
        int Count = 0;
        std::array<int, 4> Component{}, DcTable{}, AcTable{};
        int Ss = 0, Se = 0, Ah = 0, Al = 0;
        int Restart = 0;               // groups (or blocks) between restart markers
        const uchar *Data = nullptr;   // its first byte of codes
        const uchar *End = nullptr;    // the marker after its last
        std::array<THuffman, 4> Tables; // each component's, as the file defined it then
        // Its reader, where it stopped.
        TBits Bits = TBits(nullptr, nullptr, 0, 0);
        qint64 Unit = 0;               // groups (or blocks) read
        std::array<int32_t, 4> LastDc{};
        uint32_t EobRun = 0;
    };
    enum class TKind { DcFirst, DcRefine, AcFirst, AcRefine };
    // Rows of groups held at once: the one drawn, and those the threads read ahead.
    static constexpr int kRingRows = 8;
    // Files have about ten; each costs its tables and a reader, and a file of scans that code
    // next to nothing is left to libjpeg.
    static constexpr size_t kMostScans = 256;
    static size_t RowBase(const TStore &store, int row) { return size_t(row % kRingRows) * store.Across * size_t(store.V); }

    bool CheckProgression(TScan &scan);
    bool ReadScanHeader(const uchar *from, qsizetype length, TScan &scan) const;
    bool ReadTables(const uchar *from, qsizetype length);
    // The end of the scan's codes from `from`, past its restart markers; null where the file ends.
    const uchar *ScanEnd(const uchar *from) const;
    bool ReadScanRow(TScan &scan, int row);
    template <TKind KIND>
    bool ReadScanRowAs(TScan &scan, int row);
    template <TKind KIND>
    static bool ReadBlock(TBits &bits, TScan &scan, int index, TStore &store, size_t block);
    static bool ReadAcFirst(TBits &bits, const TScan &scan, uint32_t &eobRun, TStore &store, size_t block);
    static bool ReadAcRefine(TBits &bits, const TScan &scan, uint32_t &eobRun, TStore &store, size_t block);
    static void Correct(TBits &bits, uint64_t coded, int plus, const TStore &store, int16_t *values);
    static void CorrectKept(TBits &bits, uint64_t coded, int plus, const TStore &store, int16_t *values);

    std::vector<TStore> Stores;
    int McusAcross = 0, McusDown = 0;
    int Restart = 0; // the restart interval at the scan at hand
    TScan First;
    const uchar *End = nullptr;
    std::vector<std::unique_ptr<TScan>> Scans;

    // For the threads: the rows each scan has read, and the rows whose place in the ring is
    // clear; all of them at their most once the reading stops, for a fault or at the end.
    struct alignas(64) TCount {
        std::atomic<int> Value{0};
    };
    bool WaitFor(const TCount &count, int atLeast) const;
    void Raise(TCount &count, int value);
    bool MayRead(size_t scan, int row) const;
    void Stop();
    void ReadScansOf(const std::vector<size_t> &scans);
    std::unique_ptr<TCount[]> ScanRows;
    TCount Cleared;
    TCount Go;
    TCount Moves; // counts every count raised, for a thread that has nothing to read to wait on
    std::atomic<bool> Stopped{false};
    std::vector<std::vector<size_t>> Before; // for each scan, the earlier scans it waits for
    std::vector<std::thread> Threads;
    // The tables as the file defines them at the scan at hand.
    std::array<JHUFF_TBL, 4> DcDefined{}, AcDefined{};
    std::array<bool, 4> HasDc{}, HasAc{};
};

bool TProgressiveScans::Setup(const jpeg_decompress_struct &info, int mcusAcross, int mcusDown,
                              const std::array<std::array<int, 2>, kMaxComponents> &samples, const uchar *data,
                              const uchar *end)
{
    McusAcross = mcusAcross;
    McusDown = mcusDown;
    Restart = int(info.restart_interval);
    End = end;
    const bool lone = info.num_components == 1;
    Stores.resize(size_t(info.num_components));
    for (size_t c = 0; c < Stores.size(); ++c) {
        const jpeg_component_info &component = info.comp_info[c];
        TStore &store = Stores[c];
        store.H = lone ? 1 : component.h_samp_factor;
        store.V = lone ? 1 : component.v_samp_factor;
        store.Id = component.component_id;
        store.Wide = int(component.width_in_blocks);
        store.High = int(component.height_in_blocks);
        store.Across = size_t(McusAcross) * size_t(store.H);
        if (size_t(store.Wide) > store.Across || store.High > McusDown * store.V)
            return false;
        const int across = samples[c][0], down = samples[c][1];
        const auto weightsAcross = AxisWeights(across), weightsDown = AxisWeights(down);
        const auto needed = [](const std::array<std::array<float, 8>, 8> &weights, int count, int u) {
            for (int i = 0; i < count; ++i)
                if (weights[size_t(i)][size_t(u)] != 0)
                    return true;
            return false;
        };
        for (int k = 0; k < 64; ++k) {
            const int n = kNaturalOrder[size_t(k)];
            const bool kept = k == 0 || (needed(weightsAcross, across, n & 7) && needed(weightsDown, down, n >> 3));
            store.SlotOf[size_t(k)] = int8_t(kept ? int(store.ZigzagOf.size()) : -1);
            if (kept) {
                store.ZigzagOf.push_back(uint8_t(k));
                store.Kept |= 1ull << k;
            }
        }
        store.Slots = store.ZigzagOf.size();
        store.Values.assign(store.Across * size_t(store.V) * kRingRows * store.Slots, 0);
        store.Coded.assign(store.Across * size_t(store.V) * kRingRows, 0);
        store.Bits.fill(-1);
        store.SumAc = StoredSumFor(across, down);
    }
    for (int t = 0; t < 4; ++t) {
        if ((HasDc[size_t(t)] = info.dc_huff_tbl_ptrs[t] != nullptr))
            DcDefined[size_t(t)] = *info.dc_huff_tbl_ptrs[t];
        if ((HasAc[size_t(t)] = info.ac_huff_tbl_ptrs[t] != nullptr))
            AcDefined[size_t(t)] = *info.ac_huff_tbl_ptrs[t];
    }
    First.Count = info.comps_in_scan;
    if (First.Count < 1 || First.Count > int(Stores.size()))
        return false;
    for (int s = 0; s < First.Count; ++s) {
        const jpeg_component_info &component = *info.cur_comp_info[s];
        First.Component[size_t(s)] = component.component_index;
        First.DcTable[size_t(s)] = component.dc_tbl_no;
        First.AcTable[size_t(s)] = component.ac_tbl_no;
    }
    First.Ss = info.Ss;
    First.Se = info.Se;
    First.Ah = info.Ah;
    First.Al = info.Al;
    First.Data = data;
    return true;
}

// As libjpeg checks a scan before it reads it, refusing as well what it would only warn about.
bool TProgressiveScans::CheckProgression(TScan &scan)
{
    const bool dc = scan.Ss == 0;
    if (dc ? scan.Se != 0 : scan.Ss > scan.Se || scan.Se > 63 || scan.Count != 1)
        return false;
    if ((scan.Ah != 0 && scan.Al != scan.Ah - 1) || scan.Al > 13)
        return false;
    if (scan.Count > 1 && scan.Count != int(Stores.size()))
        return false;
    int blocks = 0;
    for (int s = 0; s < scan.Count; ++s) {
        const int c = scan.Component[size_t(s)];
        if (c < 0 || c >= int(Stores.size()))
            return false;
        for (int t = 0; t < s; ++t)
            if (scan.Component[size_t(t)] == c)
                return false;
        TStore &store = Stores[size_t(c)];
        blocks += store.H * store.V;
        if (!dc && store.Bits[0] < 0)
            return false;
        for (int k = scan.Ss; k <= scan.Se; ++k) {
            int8_t &bits = store.Bits[size_t(k)];
            if (scan.Ah == 0 ? bits >= 0 : bits != scan.Ah)
                return false;
            bits = int8_t(scan.Al);
        }
        // The tables a scan reads by: the first DC scan's DC table, an AC scan's AC table.
        if (dc && scan.Ah == 0) {
            const size_t table = size_t(scan.DcTable[size_t(s)]);
            if (table >= 4 || !HasDc[table] || !scan.Tables[size_t(s)].Build(DcDefined[table], true))
                return false;
        } else if (!dc) {
            const size_t table = size_t(scan.AcTable[size_t(s)]);
            if (table >= 4 || !HasAc[table] || !scan.Tables[size_t(s)].Build(AcDefined[table], false))
                return false;
        }
    }
    return blocks <= kMaxBlocksInMcu;
}

bool TProgressiveScans::ReadScanHeader(const uchar *from, qsizetype length, TScan &scan) const
{
    if (length < 1)
        return false;
    scan.Count = from[0];
    if (scan.Count < 1 || scan.Count > int(Stores.size()) || length != 4 + 2 * qsizetype(scan.Count))
        return false;
    for (int s = 0; s < scan.Count; ++s) {
        const int id = from[1 + 2 * s], tables = from[2 + 2 * s];
        int index = -1;
        for (size_t c = 0; c < Stores.size(); ++c)
            if (Stores[c].Id == id)
                index = int(c);
        if (index < 0)
            return false;
        scan.Component[size_t(s)] = index;
        scan.DcTable[size_t(s)] = tables >> 4;
        scan.AcTable[size_t(s)] = tables & 15;
    }
    const uchar *spectral = from + 1 + 2 * scan.Count;
    scan.Ss = spectral[0];
    scan.Se = spectral[1];
    scan.Ah = spectral[2] >> 4;
    scan.Al = spectral[2] & 15;
    return true;
}

bool TProgressiveScans::ReadTables(const uchar *from, qsizetype length)
{
    while (length > 0) {
        if (length < 17)
            return false;
        const int kind = from[0] >> 4, slot = from[0] & 15;
        if (kind > 1 || slot >= 4)
            return false;
        JHUFF_TBL table{};
        int count = 0;
        for (int i = 1; i <= 16; ++i)
            count += (table.bits[i] = from[i]);
        if (count > 256 || length < 17 + count)
            return false;
        std::memcpy(table.huffval, from + 17, size_t(count));
        (kind == 0 ? DcDefined : AcDefined)[size_t(slot)] = table;
        (kind == 0 ? HasDc : HasAc)[size_t(slot)] = true;
        from += 17 + count;
        length -= 17 + count;
    }
    return true;
}

const uchar *TProgressiveScans::ScanEnd(const uchar *from) const
{
    for (TBits bits(nullptr, nullptr, 0, 0);;) {
        if (!DataUpToMarker(from, End, bits))
            return nullptr;
        const uchar *after = nullptr;
        const int code = MarkerCode(bits.DataEnd(), End, after);
        if (code < kFirstRestart || code > kFirstRestart + 7)
            return bits.DataEnd();
        from = after;
    }
}

// Scan after scan, and the tables, restart intervals and comments between them, to the end of the
// picture. Other markers there (new quantisation tables, a second frame...) are left to libjpeg.
bool TProgressiveScans::FindScans()
{
    auto scan = std::make_unique<TScan>(First);
    for (;;) {
        scan->Restart = Restart;
        scan->End = ScanEnd(scan->Data);
        if (!scan->End || !CheckProgression(*scan) || !DataUpToMarker(scan->Data, End, scan->Bits))
            return false;
        const uchar *marker = scan->End;
        Scans.push_back(std::move(scan));
        if (Scans.size() > kMostScans)
            return false;
        for (;;) {
            const uchar *after = nullptr;
            const int code = MarkerCode(marker, End, after);
            if (code == JPEG_EOI)
                return true;
            if (code < 0 || End - after < 2)
                return false;
            const qsizetype length = after[0] << 8 | after[1];
            if (length < 2 || End - after < length)
                return false;
            const uchar *content = after + 2;
            marker = after + length;
            if (code == 0xda) { // start of scan
                scan = std::make_unique<TScan>();
                if (!ReadScanHeader(content, length - 2, *scan))
                    return false;
                scan->Data = marker;
                break;
            }
            if (code == 0xc4) { // Huffman tables
                if (!ReadTables(content, length - 2))
                    return false;
            } else if (code == 0xdd) { // restart interval
                if (length != 4)
                    return false;
                Restart = content[0] << 8 | content[1];
            } else if (code != JPEG_COM && (code < JPEG_APP0 || code > JPEG_APP0 + 15)) {
                return false;
            }
        }
    }
}

bool TProgressiveScans::ReadRow(int row)
{
    if (!Threads.empty()) {
        for (size_t s = 0; s < Scans.size(); ++s)
            if (!WaitFor(ScanRows[s], row + 1))
                return false;
        return true;
    }
    for (const std::unique_ptr<TScan> &scan : Scans)
        if (!ReadScanRow(*scan, row))
            return false;
    return true;
}

void TProgressiveScans::ReleaseRow(int row)
{
    for (TStore &store : Stores) {
        const size_t base = RowBase(store, row), blocks = store.Across * size_t(store.V);
        std::fill_n(store.Values.begin() + qsizetype(base * store.Slots), blocks * store.Slots, int16_t(0));
        std::fill_n(store.Coded.begin() + qsizetype(base), blocks, 0);
    }
    if (!Threads.empty())
        Raise(Cleared, row + kRingRows + 1);
}

TProgressiveScans::~TProgressiveScans()
{
    Stop();
    for (std::thread &thread : Threads)
        thread.join();
}

// The scans shared out by the bytes of their codes, each thread taking the next largest while it
// has the fewest; the bytes of the scans that refine coefficients weigh more, as they take longer
// to read (measured on photos).
void TProgressiveScans::StartThreads()
{
    if (Scans.size() < 2)
        return;
    ScanRows = std::make_unique<TCount[]>(Scans.size());
    Before.resize(Scans.size());
    for (size_t s = 0; s < Scans.size(); ++s)
        for (size_t t = 0; t < s; ++t)
            for (int i = 0; i < Scans[s]->Count; ++i)
                for (int j = 0; j < Scans[t]->Count; ++j)
                    if (Scans[s]->Component[size_t(i)] == Scans[t]->Component[size_t(j)] &&
                        (Before[s].empty() || Before[s].back() != t))
                        Before[s].push_back(t);
    const auto weight = [&](size_t s) {
        const double bytes = double(Scans[s]->End - Scans[s]->Data);
        return Scans[s]->Ah > 0 ? bytes * 1.5 : bytes;
    };
    std::vector<size_t> bySize(Scans.size());
    for (size_t s = 0; s < bySize.size(); ++s)
        bySize[s] = s;
    std::sort(bySize.begin(), bySize.end(), [&](size_t a, size_t b) { return weight(a) > weight(b); });
    std::array<std::vector<size_t>, 2> shares;
    std::array<double, 2> work{};
    for (const size_t s : bySize) {
        const size_t least = work[0] <= work[1] ? 0 : 1;
        shares[least].push_back(s);
        work[least] += weight(s);
    }
    Cleared.Value = kRingRows;
    try {
        for (std::vector<size_t> &share : shares) {
            std::sort(share.begin(), share.end());
            Threads.emplace_back([this, share] { ReadScansOf(share); });
        }
    } catch (const std::system_error &) {
        // Neither has read anything before the go: the scans are read here instead.
        Stop();
        for (std::thread &thread : Threads)
            thread.join();
        Threads.clear();
        Stopped = false;
        return;
    }
    Raise(Go, 1);
}

bool TProgressiveScans::WaitFor(const TCount &count, int atLeast) const
{
    for (int value = count.Value.load(std::memory_order_acquire); value < atLeast;
         value = count.Value.load(std::memory_order_acquire)) {
        if (Stopped.load())
            return false;
        count.Value.wait(value, std::memory_order_acquire);
    }
    return !Stopped.load();
}

// Counts only go up, so that one raised to its most when the reading stops stays there.
void TProgressiveScans::Raise(TCount &count, int value)
{
    int old = count.Value.load(std::memory_order_relaxed);
    while (old < value && !count.Value.compare_exchange_weak(old, value, std::memory_order_release)) {
    }
    count.Value.notify_all();
    Moves.Value.fetch_add(1, std::memory_order_release);
    Moves.Value.notify_all();
}

bool TProgressiveScans::MayRead(size_t scan, int row) const
{
    if (Cleared.Value.load(std::memory_order_acquire) <= row)
        return false;
    for (const size_t before : Before[scan])
        if (ScanRows[before].Value.load(std::memory_order_acquire) <= row)
            return false;
    // Counts at their most because the reading stopped are no leave to read: Stopped is set
    // before they are raised.
    return !Stopped.load();
}

void TProgressiveScans::Stop()
{
    Stopped = true;
    for (size_t s = 0; ScanRows && s < Scans.size(); ++s)
        Raise(ScanRows[s], INT_MAX);
    Raise(Cleared, INT_MAX);
    Raise(Go, INT_MAX);
}

void TProgressiveScans::ReadScansOf(const std::vector<size_t> &scans)
{
    if (!WaitFor(Go, 1))
        return;
    std::vector<int> next(scans.size(), 0);
    for (size_t left = scans.size(); left > 0 && !Stopped.load();) {
        // Read before looking, so that a count raised meanwhile ends the wait at once.
        const int moves = Moves.Value.load(std::memory_order_acquire);
        bool read = false;
        for (size_t i = 0; i < scans.size(); ++i) {
            if (next[i] == McusDown || !MayRead(scans[i], next[i]))
                continue;
            if (!ReadScanRow(*Scans[scans[i]], next[i])) {
                Stop();
                return;
            }
            Raise(ScanRows[scans[i]], ++next[i]);
            left -= next[i] == McusDown ? 1 : 0;
            read = true;
        }
        if (!read)
            Moves.Value.wait(moves, std::memory_order_acquire);
    }
}

bool TProgressiveScans::EndsWell()
{
    for (std::thread &thread : Threads)
        thread.join();
    Threads.clear();
    if (Stopped.load())
        return false;
    for (const std::unique_ptr<TScan> &scan : Scans)
        if (!scan->Bits.EndsWell() || scan->Bits.DataEnd() != scan->End)
            return false;
    return true;
}

bool TProgressiveScans::ReadScanRow(TScan &scan, int row)
{
    if (scan.Ss == 0)
        return scan.Ah == 0 ? ReadScanRowAs<TKind::DcFirst>(scan, row) : ReadScanRowAs<TKind::DcRefine>(scan, row);
    return scan.Ah == 0 ? ReadScanRowAs<TKind::AcFirst>(scan, row) : ReadScanRowAs<TKind::AcRefine>(scan, row);
}

// A scan of several components codes groups of their blocks, one of a component alone codes its
// own blocks one by one, row by row; restart markers count either.
template <TProgressiveScans::TKind KIND>
bool TProgressiveScans::ReadScanRowAs(TScan &scan, int row)
{
    const bool interleaved = scan.Count > 1;
    TStore &lone = Stores[size_t(scan.Component[0])];
    const qint64 across = interleaved ? McusAcross : lone.Wide;
    // The units of the row of groups: its groups, or the component's rows of blocks in it.
    const qint64 firstLine = interleaved ? row : qint64(row) * lone.V;
    const qint64 endLine = interleaved ? row + 1 : std::min<qint64>(qint64(row + 1) * lone.V, lone.High);
    // Read through a copy, which the compiler keeps in registers.
    TBits bits = scan.Bits;
    const auto read = [&] {
        for (qint64 line = firstLine; line < endLine; ++line) {
            const size_t y = size_t(line - firstLine);
            for (qint64 x = 0; x < across; ++x, ++scan.Unit) {
                if (scan.Restart > 0 && scan.Unit > 0 && scan.Unit % scan.Restart == 0) {
                    const uchar *after = nullptr;
                    const int expected = kFirstRestart + int((scan.Unit / scan.Restart - 1) % 8);
                    if (!bits.EndsWell() || MarkerCode(bits.DataEnd(), End, after) != expected ||
                        !DataUpToMarker(after, End, bits))
                        return false;
                    scan.LastDc.fill(0);
                    scan.EobRun = 0;
                }
                if (!interleaved) {
                    if (!ReadBlock<KIND>(bits, scan, 0, lone, RowBase(lone, row) + y * lone.Across + size_t(x)))
                        return false;
                } else {
                    for (int s = 0; s < scan.Count; ++s) {
                        TStore &store = Stores[size_t(scan.Component[size_t(s)])];
                        for (int v = 0; v < store.V; ++v)
                            for (int h = 0; h < store.H; ++h)
                                if (!ReadBlock<KIND>(bits, scan, s, store,
                                                     RowBase(store, row) + size_t(v) * store.Across +
                                                         size_t(x) * size_t(store.H) +
                                                         size_t(h)))
                                    return false;
                    }
                }
                if (bits.Overran())
                    return false;
            }
        }
        return true;
    };
    const bool good = read();
    scan.Bits = bits;
    return good;
}

template <TProgressiveScans::TKind KIND>
bool TProgressiveScans::ReadBlock(TBits &bits, TScan &scan, int index, TStore &store, size_t block)
{
    bool good = true;
    int16_t *values = store.Values.data() + block * store.Slots;
    if constexpr (KIND == TKind::DcFirst) {
        bits.Ensure();
        const int size = scan.Tables[size_t(index)].Decode(bits);
        if (size < 0) {
            good = false;
        } else {
            int32_t &lastDc = scan.LastDc[size_t(index)];
            lastDc = Added(lastDc, size > 0 ? Extend(bits.Take(size), size) : 0);
            values[0] = int16_t(uint32_t(lastDc) << scan.Al);
        }
    } else if constexpr (KIND == TKind::DcRefine) {
        bits.Ensure();
        if (bits.Take(1))
            values[0] = int16_t(values[0] | (1 << scan.Al));
    } else if constexpr (KIND == TKind::AcFirst) {
        good = ReadAcFirst(bits, scan, scan.EobRun, store, block);
    } else {
        good = ReadAcRefine(bits, scan, scan.EobRun, store, block);
    }
    return good;
}

// The first codes of a band of coefficients: each coefficient not zero, or a run of blocks whose
// band is all zero.
bool TProgressiveScans::ReadAcFirst(TBits &bits, const TScan &scan, uint32_t &eobRun, TStore &store, size_t block)
{
    if (eobRun > 0) {
        --eobRun;
        return true;
    }
    const THuffman &table = scan.Tables[0];
    int16_t *values = store.Values.data() + block * store.Slots;
    uint64_t &coded = store.Coded[block];
    for (int k = scan.Ss; k <= scan.Se; ++k) {
        bits.Ensure();
        // A coefficient whose code and bits are short, in one step.
        if (const int32_t fast = table.FastAc[bits.Peek(kFastBits)]) {
            bits.Skip(fast & 255);
            k += (fast >> 8) & 255;
            if (k > scan.Se)
                return false;
            const auto value = int16_t(uint32_t(fast >> 16) << scan.Al);
            if (value != 0)
                coded |= 1ull << k;
            if (const int slot = store.SlotOf[size_t(k)]; slot >= 0)
                values[slot] = value;
            continue;
        }
        const int symbol = table.Decode(bits);
        if (symbol < 0)
            return false;
        const int run = symbol >> 4, size = symbol & 15;
        if (size == 0) {
            if (run == 15) {
                k += 15;
                continue;
            }
            eobRun = (1u << run) - 1;
            if (run > 0)
                eobRun += uint32_t(bits.Take(run));
            return true;
        }
        k += run;
        if (k > scan.Se)
            return false;
        const auto value = int16_t(uint32_t(Extend(bits.Take(size), size)) << scan.Al);
        if (value != 0)
            coded |= 1ull << k;
        if (const int slot = store.SlotOf[size_t(k)]; slot >= 0)
            values[slot] = value;
    }
    return true;
}

// The correction bits of the coefficients in `coded`, in the order of the zigzag, added to those
// that are kept: a run of bits passed over at once where none is.
[[gnu::always_inline]] inline void TProgressiveScans::Correct(TBits &bits, uint64_t coded, int plus,
                                                             const TStore &store, int16_t *values)
{
    if ((coded & store.Kept) != 0)
        return CorrectKept(bits, coded, plus, store, values);
    for (int count = BitsSet(coded); count > 0; count -= 24) {
        bits.Ensure();
        bits.Skip(std::min(count, 24));
    }
}

void TProgressiveScans::CorrectKept(TBits &bits, uint64_t coded, int plus, const TStore &store, int16_t *values)
{
    const uint64_t kept = coded & store.Kept;
    while (coded != 0) {
        const int k = __builtin_ctzll(coded);
        coded &= coded - 1;
        bits.Ensure();
        if (!bits.Take(1) || (kept >> k & 1) == 0)
            continue;
        int16_t &value = values[store.SlotOf[size_t(k)]];
        if ((value & plus) == 0)
            value = int16_t(value + (value >= 0 ? plus : -plus));
    }
}

// The next bit of a band's coefficients: a correction bit for each that is not zero yet, and the
// coefficients that become plus or minus that bit, or a run of blocks with none.
bool TProgressiveScans::ReadAcRefine(TBits &bits, const TScan &scan, uint32_t &eobRun, TStore &store, size_t block)
{
    const THuffman &table = scan.Tables[0];
    const int plus = 1 << scan.Al;
    int16_t *values = store.Values.data() + block * store.Slots;
    uint64_t coded = store.Coded[block];
    // The coefficients from k to the band's end.
    const uint64_t bandEnd = scan.Se == 63 ? ~0ull : (1ull << (scan.Se + 1)) - 1;
    const auto from = [&](int k) { return k > 63 ? 0 : bandEnd & ~((1ull << k) - 1); };
    int k = scan.Ss;
    if (eobRun == 0) {
        for (; k <= scan.Se; ++k) {
            bits.Ensure();
            const int symbol = table.Decode(bits);
            if (symbol < 0)
                return false;
            const int run = symbol >> 4, size = symbol & 15;
            int value = 0;
            if (size != 0) {
                if (size != 1)
                    return false;
                value = bits.Take(1) ? plus : -plus;
            } else if (run != 15) {
                eobRun = 1u << run;
                if (run > 0) {
                    bits.Ensure();
                    eobRun += uint32_t(bits.Take(run));
                }
                break;
            }
            // Past the coefficients already coded, correcting each, and `run` still zero: to the
            // zero one after them, or to the band's end.
            const int target = std::min(NthBitSet(~coded & from(k), run), scan.Se + 1);
            Correct(bits, coded & from(k) & ~from(target), plus, store, values);
            k = target;
            if (value != 0) {
                if (k > scan.Se)
                    return false;
                coded |= 1ull << k;
                if (const int slot = store.SlotOf[size_t(k)]; slot >= 0)
                    values[slot] = int16_t(value);
            }
        }
    }
    if (eobRun > 0) {
        if (k <= scan.Se)
            Correct(bits, coded & from(k), plus, store, values);
        --eobRun;
    }
    store.Coded[block] = coded;
    return true;
}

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
    void StartSecondReaderAt(double share) override;
    qint64 McusReadAhead() const override { return SyncMcu < 0 ? 0 : qint64(McusAcross) * McusDown - SyncMcu; }
    int Width() const override { return OutWidth; }
    int Height() const override { return OutHeight; }
    bool IsGrey() const override { return Components.size() == 1; }
    bool ReadLines(uchar *lines, qsizetype stride, int count) override;
    bool ReadNativeLines(uchar *lines, qsizetype stride, int count) override;
    bool Finish() override;

private:
    bool SetupComponent(const jpeg_decompress_struct &info, const jpeg_component_info &component, bool grey,
                        int maxH, int maxV);
    bool FindEnd(const uchar *data, qsizetype size);
    // At the start of each interval of a file with restart markers: the last interval's codes end
    // at its marker, which is the next one, and the next interval begins after it.
    bool Restart();
    TBits BitsFrom(const uchar *from, uint64_t before) const { return TBits(from, End, before, EndBit); }
    bool DecodeMcu(TBits &bits, int16_t *dcDifferences, int16_t *ac) const;
    // Adds a group's DC differences to the running sums and puts its samples in the rows.
    void Place(int column, const int16_t *dcDifferences, const int16_t *ac, int32_t *dcSums,
               const std::array<uchar *, kMaxComponents> &rows) const;
    // Puts a block of the group at `column` in the rows: its DC coefficient and its AC part.
    void PlaceBlockOf(size_t block, int column, int32_t dc, const int16_t *ac,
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
    // Groups between restart markers; 0 where the file has none.
    int RestartInterval = 0;
    const uchar *DataEnd = nullptr; // of the whole file
    // A progressive file: its coefficients, read from all its scans before the first line.
    std::unique_ptr<TProgressiveScans> Scans;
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
    bool Started = false;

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
    const bool progressive = info.progressive_mode;
    if (info.arith_code || info.data_precision != 8)
        return false;
    if (!progressive &&
        (info.comps_in_scan != info.num_components || info.Ss != 0 || info.Se != 63 || info.Ah != 0 || info.Al != 0))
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
    // A baseline file's groups are laid out as its one scan lists the components; a progressive
    // file's are drawn in the components' own order.
    for (int s = 0; s < info.num_components; ++s)
        if (!SetupComponent(info, progressive ? info.comp_info[s] : *info.cur_comp_info[s], grey, maxH, maxV))
            return false;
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
    if (start < 0 || start > size)
        return false;
    DataEnd = data + size;
    if (progressive) {
        std::array<std::array<int, 2>, kMaxComponents> sampling{};
        for (size_t c = 0; c < Components.size(); ++c)
            sampling[c] = {Coding[c].Across, Coding[c].Down};
        Scans = std::make_unique<TProgressiveScans>();
        return Scans->Setup(info, McusAcross, McusDown, sampling, data + start, DataEnd) && Scans->FindScans();
    }
    RestartInterval = int(info.restart_interval);
    return FindEnd(data + start, size - start);
}

// Its sampling, tables and blocks in the group; false for tables the file does not have.
bool TDecoder::SetupComponent(const jpeg_decompress_struct &info, const jpeg_component_info &scanned, bool grey,
                              int maxH, int maxV)
{
    const bool progressive = info.progressive_mode;
    const int index = scanned.component_index;
    if (index < 0 || index >= info.num_components)
        return false;
    TComponent &component = Components[size_t(index)];
    component.H = grey ? 1 : scanned.h_samp_factor;
    component.V = grey ? 1 : scanned.v_samp_factor;
    // libjpeg checks the tables' numbers only as it starts decoding. A progressive file's Huffman
    // tables are its scans'.
    if (scanned.quant_tbl_no < 0 || scanned.quant_tbl_no >= NUM_QUANT_TBLS)
        return false;
    const JQUANT_TBL *quant = info.quant_tbl_ptrs[scanned.quant_tbl_no];
    if (!quant)
        return false;
    TBlockCoding &coding = Coding[size_t(index)];
    if (!progressive) {
        if (scanned.dc_tbl_no < 0 || scanned.dc_tbl_no >= NUM_HUFF_TBLS || scanned.ac_tbl_no < 0 ||
            scanned.ac_tbl_no >= NUM_HUFF_TBLS)
            return false;
        const JHUFF_TBL *dc = info.dc_huff_tbl_ptrs[scanned.dc_tbl_no];
        const JHUFF_TBL *ac = info.ac_huff_tbl_ptrs[scanned.ac_tbl_no];
        if (!dc || !ac || !DcTables[size_t(scanned.dc_tbl_no)].Build(*dc, true) ||
            !AcTables[size_t(scanned.ac_tbl_no)].Build(*ac, false))
            return false;
        coding.Dc = &DcTables[size_t(scanned.dc_tbl_no)];
        coding.Ac = &AcTables[size_t(scanned.ac_tbl_no)];
    }
    coding.Set(quant->quantval, Eighths * maxH / component.H, Eighths * maxV / component.V);
    for (int y = 0; y < component.V; ++y)
        for (int x = 0; x < component.H; ++x) {
            Blocks.push_back({index, x, y, AcPerMcu});
            AcPerMcu += size_t(coding.Across * coding.Down);
        }
    component.RowWidth = size_t(McusAcross) * size_t(component.H * coding.Across);
    component.Row.resize(component.RowWidth * size_t(component.V * coding.Down));
    return true;
}

// The coded data ends at the end-of-picture marker, before which every 0xff is followed by a
// stuffed zero byte. A file with restart markers has its intervals found as they are read.
bool TDecoder::FindEnd(const uchar *data, qsizetype size)
{
    Begin = data;
    if (RestartInterval > 0)
        return DataUpToMarker(data, data + size, Bits);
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

bool TDecoder::Restart()
{
    const uchar *after = nullptr;
    const int expected = kFirstRestart + int((NextMcu / RestartInterval - 1) % 8);
    if (!Bits.EndsWell() || MarkerCode(Bits.DataEnd(), DataEnd, after) != expected ||
        !DataUpToMarker(after, DataEnd, Bits))
        return false;
    std::fill_n(DcSums, kMaxComponents, 0);
    return true;
}

bool TDecoder::DecodeMcu(TBits &bits, int16_t *dcDifferences, int16_t *ac) const
{
    return DecodeGroup(bits, BlockCodings.data(), Blocks.size(), dcDifferences, ac) && !bits.Overran();
}


void TDecoder::Place(int column, const int16_t *dcDifferences, const int16_t *ac, int32_t *dcSums,
                     const std::array<uchar *, kMaxComponents> &rows) const
{
    for (size_t b = 0; b < Blocks.size(); ++b) {
        int32_t &dcSum = dcSums[Blocks[b].Component];
        dcSum = Added(dcSum, dcDifferences[b]);
        PlaceBlockOf(b, column, dcSum, ac + Blocks[b].Ac, rows);
    }
}

void TDecoder::PlaceBlockOf(size_t b, int column, int32_t dc, const int16_t *ac,
                            const std::array<uchar *, kMaxComponents> &rows) const
{
    const TBlockPlace &block = Blocks[b];
    const TComponent &component = Components[size_t(block.Component)];
    const TBlockCoding &coding = Coding[size_t(block.Component)];
    const size_t x = size_t((column * component.H + block.X) * coding.Across);
    PlaceBlock(dc, coding, ac, rows[size_t(block.Component)] + size_t(block.Y * coding.Down) * component.RowWidth + x,
               component.RowWidth);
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
    if (Started)
        return !Failed;
    Started = true;
    if (Scans) {
        if (split && McusDown >= 2)
            Scans->StartThreads();
        return true;
    }
    // Where restart markers part the codes, the groups after each are known: the second thread
    // would not gain by starting where a group may not begin.
    if (!split || McusDown < 2 || RestartInterval > 0 || !AllocateStore())
        return true;
    try {
        Ahead = std::thread([this] { DecodeAheadFrom(BitsFrom(Middle, MiddleBefore)); });
        Looking = true;
    } catch (const std::system_error &) {
        // The first thread reads alone.
    }
    return true;
}

void TDecoder::StartSecondReaderAt(double share)
{
    if (Started || Scans || RestartInterval > 0 || !End)
        return;
    Middle = Begin + qsizetype(double(End - Begin) * std::clamp(share, 0.0, 1.0));
    uint64_t stuffed = 0;
    for (const uchar *at = Begin; at < Middle;) {
        const auto *marker = static_cast<const uchar *>(std::memchr(at, 0xff, size_t(Middle - at)));
        if (!marker)
            break;
        // Every 0xff before the end is followed by a stuffed zero, which the reader does not
        // start at.
        if (marker + 1 == Middle)
            ++Middle;
        ++stuffed;
        at = marker + 2;
    }
    Middle = std::min(Middle, End);
    MiddleBefore = uint64_t(Middle - Begin) - stuffed;
}

// Room for the groups from the middle on, and a few more for those the second thread decodes
// before it falls into step; in huge pages where the kernel has them, as the store is written
// once and fresh 4 KiB pages cost more than the writing.
bool TDecoder::AllocateStore()
{
    GroupBytes = sizeof(uint16_t) + (Blocks.size() + AcPerMcu) * sizeof(int16_t);
    const size_t groups = size_t(McusAcross) * size_t(McusDown);
    const double firstShare = double(Middle - Begin) / double(std::max<qsizetype>(End - Begin, 1));
    StoreGroups = std::min(groups, size_t(double(groups) * (1.05 - firstShare)) + 2 * size_t(McusAcross));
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
        // Short of any reader: the second thread has stopped, or is past where the first stands
        // but has yet to keep its next reader, which the first then looks for. (A second thread
        // that starts late still meets the first, however the threads are scheduled.)
        if (Progress.Ended.load()) {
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
    if (Scans) {
        if (!Scans->ReadRow(row))
            return false;
        for (int column = 0; column < McusAcross; ++column)
            for (size_t b = 0; b < Blocks.size(); ++b) {
                const TBlockPlace &block = Blocks[b];
                const TComponent &component = Components[size_t(block.Component)];
                const int32_t dc = Scans->Sum(block.Component, row, column * component.H + block.X, block.Y,
                                              Coding[size_t(block.Component)], ac);
                PlaceBlockOf(b, column, dc, ac, rows);
            }
        Scans->ReleaseRow(row);
        RowAtHand = row;
        return true;
    }
    for (int column = 0; column < McusAcross; ++column, ++NextMcu) {
        if (RestartInterval > 0 && NextMcu > 0 && NextMcu % RestartInterval == 0 && !Restart())
            return false;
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
    if (!Started)
        Start(false);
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
    if (!Started)
        Start(false);
    while (!Failed && RowAtHand + 1 < McusDown)
        Failed = !DecodeMcuRow(RowAtHand + 1);
    if (Failed)
        return false;
    if (Scans)
        return Scans->EndsWell();
    if (RestartInterval > 0) {
        const uchar *after = nullptr;
        return Bits.EndsWell() && MarkerCode(Bits.DataEnd(), DataEnd, after) == JPEG_EOI;
    }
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
