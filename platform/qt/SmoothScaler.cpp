/*
 * Scales pictures of four bytes a pixel by mixing the two nearest source pixels in each direction,
 * first across a row and then between two rows. Sampling turns a target index into two source
 * indices and a weight; prepareColumns stores these for the columns of a part, mixAcross applies
 * them to a source row, and mixRowsDown joins two such rows into a target row. A caller can start
 * from the picture itself or from AcrossRows made beforehand, which leaves only the step between
 * rows. The vector and plain loops compute the same sums, so the processor does not change the
 * pixels.
 */
#include "platform/qt/SmoothScaler.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
// The wide functions carry their own target attribute, so they compile even when the rest is built
// without AVX2; they may run only after the check in hasWideRegisters.
#define VORTISK_AVX2_DISPATCH 1
#include <immintrin.h>
#endif

namespace platform {

namespace {

// Weights in 256ths: 0..255 for the second of two pixels.
constexpr int WeightBits = 8;
constexpr std::uint32_t WeightOne = 1u << WeightBits;

// a and b mixed channel by channel, b weighing w/256; two channels at a time,
// each in 16 bits of its own, so no product can carry into the next channel.
inline std::uint32_t mix(std::uint32_t a, std::uint32_t b, std::uint32_t w)
{
    const std::uint32_t v = WeightOne - w;
    // Adding 0x80 to each channel rounds to nearest. Channels 100 and 200 with w = 64 give 100 *
    // 192 + 200 * 64 + 128 = 32128, and 32128 >> 8 = 125. The largest sum, 255 * 256 + 128 =
    // 65408, still fits 16 bits.
    const std::uint32_t redBlue = (((a & 0xFF00FF) * v + (b & 0xFF00FF) * w + 0x800080) >> 8) & 0xFF00FF;
    // Alpha and green are moved down before the product, which lifts them by 8 bits again; masking
    // the high bytes therefore leaves them in place with no shift back.
    const std::uint32_t alphaGreen = (((a >> 8) & 0xFF00FF) * v + ((b >> 8) & 0xFF00FF) * w + 0x800080) & 0xFF00FF00;
    return redBlue | alphaGreen;
}

#if defined(VORTISK_AVX2_DISPATCH)
// Eight pixels a step, the same sums as below: unpacking and packing both
// work within each half of the registers, so the pixels keep their order.
__attribute__((target("avx2"))) int mixDownWide(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t w,
                                                std::uint32_t* out, int count)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i wb = _mm256_set1_epi16(static_cast<short>(w));
    const __m256i wa = _mm256_set1_epi16(static_cast<short>(WeightOne - w));
    const __m256i half = _mm256_set1_epi16(0x80);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i pa = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        const __m256i pb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        // A product reaches 255 * 256 = 65280, beyond a signed 16-bit value, but the low 16 bits
        // are the same either way. The shift below must be the logical one for that reason, and
        // its results of at most 255 pass the saturating pack unchanged.
        __m256i low = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(pa, zero), wa),
                                       _mm256_mullo_epi16(_mm256_unpacklo_epi8(pb, zero), wb));
        __m256i high = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(pa, zero), wa),
                                        _mm256_mullo_epi16(_mm256_unpackhi_epi8(pb, zero), wb));
        low = _mm256_srli_epi16(_mm256_add_epi16(low, half), 8);
        high = _mm256_srli_epi16(_mm256_add_epi16(high, half), 8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(low, high));
    }
    // The number of pixels done, a multiple of 8; the caller continues from there.
    return i;
}

// Asked once at start-up. Until this is initialised it reads as false, which merely selects the
// narrower loops.
const bool hasWideRegisters = __builtin_cpu_supports("avx2");
#endif

// Two rows mixed into one, the second weighing w/256.
void mixDown(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t w, std::uint32_t* out, int count)
{
    // One index runs through all the loops, each taking what the wider one left: 15 pixels go as
    // 8, 4 and 3 where AVX2 is present.
    int i = 0;
#if defined(VORTISK_AVX2_DISPATCH)
    if (hasWideRegisters)
        i = mixDownWide(a, b, w, out, count);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i wb = _mm_set1_epi16(static_cast<short>(w));
    const __m128i wa = _mm_set1_epi16(static_cast<short>(WeightOne - w));
    const __m128i half = _mm_set1_epi16(0x80);
    for (; i + 4 <= count; i += 4) {
        const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        __m128i low = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(pa, zero), wa),
                                    _mm_mullo_epi16(_mm_unpacklo_epi8(pb, zero), wb));
        __m128i high = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(pa, zero), wa),
                                     _mm_mullo_epi16(_mm_unpackhi_epi8(pb, zero), wb));
        low = _mm_srli_epi16(_mm_add_epi16(low, half), 8);
        high = _mm_srli_epi16(_mm_add_epi16(high, half), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
    }
#endif
    for (; i < count; ++i)
        out[i] = mix(a[i], b[i], w);
}

#if defined(VORTISK_AVX2_DISPATCH)
// Eight target pixels a step. Where eight neighbours lie within eight source
// pixels (any enlargement), they are picked from two plain loads; elsewhere
// (reductions, the right edge) they are gathered one by one.
__attribute__((target("avx2"))) int mixAcrossWide(const std::uint32_t* line, int lineLength, const int* left,
                                                  const int* right, const std::uint16_t* weights, std::uint32_t* out,
                                                  int count)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i one = _mm256_set1_epi16(static_cast<short>(WeightOne));
    const __m256i half = _mm256_set1_epi16(0x80);
    const auto* source = reinterpret_cast<const int*>(line);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i lefts = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(left + i));
        const int first = left[i];
        __m256i a;
        __m256i b;
        // The second load ends at line[first + 8], so that index must lie inside the row. The left
        // indices never decrease, so checking the last of the eight bounds them all.
        if (left[i + 7] - first <= 7 && first + 8 < lineLength) {
            const __m256i offsets = _mm256_sub_epi32(lefts, _mm256_set1_epi32(first));
            a = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + first)),
                                            offsets);
            // Loading one pixel further on stands in for reading right[]: within this branch right
            // is left + 1. The exception is the repeated left edge, where right equals left, but
            // its weight is 0 and the pixel picked here does not count.
            b = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + first + 1)),
                                            offsets);
        } else {
            a = _mm256_i32gather_epi32(source, lefts, 4);
            b = _mm256_i32gather_epi32(source, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(right + i)), 4);
        }
        // Unpacking works within each half: pixels 0, 1, 4, 5 go low, 2, 3, 6, 7 high.
        const __m256i w0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + 4 * i));
        const __m256i w4 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + 4 * i + 16));
        const __m256i wLow = _mm256_permute2x128_si256(w0, w4, 0x20);
        const __m256i wHigh = _mm256_permute2x128_si256(w0, w4, 0x31);
        __m256i low = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(a, zero), _mm256_sub_epi16(one, wLow)),
                                       _mm256_mullo_epi16(_mm256_unpacklo_epi8(b, zero), wLow));
        __m256i high = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(a, zero), _mm256_sub_epi16(one, wHigh)),
                                        _mm256_mullo_epi16(_mm256_unpackhi_epi8(b, zero), wHigh));
        low = _mm256_srli_epi16(_mm256_add_epi16(low, half), 8);
        high = _mm256_srli_epi16(_mm256_add_epi16(high, half), 8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(low, high));
    }
    return i;
}
#endif

// One source row mixed across: target pixel i mixes left[i] and right[i], the
// right one weighing weights[4 * i] (the weight repeats for the four channels).
void mixAcross(const std::uint32_t* line, int lineLength, const int* left, const int* right,
               const std::uint16_t* weights, std::uint32_t* out, int count)
{
    int i = 0;
#if defined(VORTISK_AVX2_DISPATCH)
    if (hasWideRegisters)
        i = mixAcrossWide(line, lineLength, left, right, weights, out, count);
#else
    (void)lineLength;
#endif
    for (; i < count; ++i)
        out[i] = mix(line[left[i]], line[right[i]], weights[4 * i]);
}

// Where the pixels of a target of `length` sample a source of `sourceLength`:
// pixel centres map onto pixel centres, and the edges repeat.
struct Sample {
    int first;
    int second;
    std::uint32_t weight;
};

// Positions are 16.16 fixed point, held in 64 bits so that wide pictures and high zooms do not
// overflow. The length must be above zero, as the constructor divides by it.
class Sampling {
public:
    Sampling(std::int64_t length, int sourceLength)
        : step_((static_cast<std::int64_t>(sourceLength) << 16) / length), sourceLength_(sourceLength)
    {
    }

    Sample at(std::int64_t index) const
    {
        // The half step minus half a pixel lines up the centres. From 4 pixels to 8 the step is
        // 0x8000: index 0 falls before the first centre and repeats pixel 0, index 1 gives
        // position 16384, so pixels 0 and 1 with weight 64, and index 7 lands at 3.25 and repeats
        // pixel 3. At equal lengths every weight is 0 and the pixels are copied.
        const std::int64_t position = index * step_ + step_ / 2 - 0x8000;
        if (position <= 0)
            return {0, 0, 0};
        const int first = static_cast<int>(position >> 16);
        // Keeps second inside the source; a source one pixel long always ends up with index 0
        // twice.
        if (first >= sourceLength_ - 1)
            return {sourceLength_ - 1, sourceLength_ - 1, 0};
        return {first, first + 1, static_cast<std::uint32_t>((position >> (16 - WeightBits)) & (WeightOne - 1))};
    }

private:
    std::int64_t step_;
    int sourceLength_;
};

// Target rows of `part` one by one, each from two rows mixed across that
// `rowAcross(sourceRow)` supplies.
template <class RowAcross>
void mixRowsDown(QRect part, QSize size, int sourceHeight, RowAcross rowAcross, std::uint32_t* target, qsizetype stride)
{
    const int count = part.width();
    const Sampling down(size.height(), sourceHeight);
    for (int y = 0; y < part.height(); ++y) {
        // Sampled by the row's place in the whole target, not in the part, so parts drawn
        // separately meet without a seam.
        const Sample s = down.at(part.top() + y);
        std::uint32_t* out = target + y * stride;
        // The other row needed is passed along so that fetching one does not overwrite it; both
        // pointers must stay valid until mixDown has run.
        const std::uint32_t* upper = rowAcross(s.first, s.second);
        // With no weight on the second row it is never requested, which saves mixing it across.
        if (s.weight == 0)
            std::memcpy(out, upper, static_cast<std::size_t>(count) * sizeof(std::uint32_t));
        else
            mixDown(upper, rowAcross(s.second, s.first), s.weight, out, count);
    }
}

} // namespace

bool SmoothScaler::needsAveraging(const QImage& source, QSize size)
{
    // Below half size, two neighbours per target pixel would skip source pixels altogether. A
    // width of 100 scaled to 50 is still mixed; 49 needs averaging.
    return size.width() * 2 < source.width() || size.height() * 2 < source.height();
}

std::int64_t SmoothScaler::acrossBytes(const QImage& source, int width)
{
    // Counts every source row whatever the target height, since the copy is scaled in width only:
    // 1000 rows at width 5000 take 20,000,000 bytes.
    return static_cast<std::int64_t>(source.height()) * width * static_cast<std::int64_t>(sizeof(std::uint32_t));
}

// Fills the tables for the part's columns only; entry 0 belongs to part.left(), so the rows mixed
// with them start there too.
void SmoothScaler::prepareColumns(QRect part, QSize size, int sourceWidth)
{
    const auto count = static_cast<std::size_t>(part.width());
    left_.resize(count);
    right_.resize(count);
    weight_.resize(4 * count);
    const Sampling across(size.width(), sourceWidth);
    for (std::size_t i = 0; i < count; ++i) {
        const Sample s = across.at(part.left() + static_cast<std::int64_t>(i));
        left_[i] = s.first;
        right_[i] = s.second;
        std::fill_n(weight_.begin() + static_cast<std::ptrdiff_t>(4 * i), 4, static_cast<std::uint16_t>(s.weight));
    }
}

// The width must be above zero because Sampling divides by it; ScaledPictureCache::findOrMake
// turns other widths away before calling.
SmoothScaler::AcrossRows SmoothScaler::across(const QImage& source, int width)
{
    AcrossRows result;
    result.width = width;
    result.rows = source.height();
    result.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(source.height()));
    SmoothScaler scaler;
    // Only the columns matter here, so a height of 1 serves.
    scaler.prepareColumns(QRect(0, 0, width, 1), QSize(width, 1), source.width());
    for (int y = 0; y < source.height(); ++y) {
        mixAcross(reinterpret_cast<const std::uint32_t*>(source.constScanLine(y)), source.width(), scaler.left_.data(),
                  scaler.right_.data(), scaler.weight_.data(),
                  result.pixels.data() + static_cast<std::size_t>(y) * width, width);
    }
    return result;
}

void SmoothScaler::scale(const QImage& source, QSize size, QRect part, std::uint32_t* target, qsizetype stride)
{
    // After clipping, target receives the clipped part's first pixel, and stride counts pixels,
    // not bytes.
    part &= QRect(QPoint(0, 0), size);
    if (part.isEmpty() || source.isNull())
        return;
    prepareColumns(part, size, source.width());
    const int count = part.width();
    for (auto& row : rows_)
        row.resize(static_cast<std::size_t>(count));
    // The row buffers outlive a call, but their contents belong to one picture, size and part, so
    // each call starts with none held.
    int held[2] = {-1, -1};
    // Each source row is mixed across once, and kept while target rows need it.
    auto rowAcross = [&](int sourceRow, int keep) -> const std::uint32_t* {
        for (int k = 0; k < 2; ++k) {
            if (held[k] == sourceRow)
                return rows_[k].data();
        }
        // Overwrites the buffer that does not hold the partner row. For rows 3 and 4, then 4 and
        // 5: row 3 goes to buffer 0, row 4 to buffer 1, then row 4 is found and row 5 replaces row
        // 3.
        const int k = held[0] == keep ? 1 : 0;
        mixAcross(reinterpret_cast<const std::uint32_t*>(source.constScanLine(sourceRow)), source.width(), left_.data(),
                  right_.data(), weight_.data(), rows_[k].data(), count);
        held[k] = sourceRow;
        return rows_[k].data();
    };
    mixRowsDown(part, size, source.height(), rowAcross, target, stride);
}

void SmoothScaler::scale(const AcrossRows& rows, QSize size, QRect part, std::uint32_t* target, qsizetype stride)
{
    part &= QRect(QPoint(0, 0), size);
    // The columns are already fixed in the copy, so another width draws nothing; any height works,
    // and one copy serves them all.
    if (part.isEmpty() || rows.width != size.width())
        return;
    const std::uint32_t* first = rows.pixels.data() + part.left();
    // Every row lies ready in the copy, so nothing can be overwritten and the partner row is
    // ignored.
    auto rowAcross = [first, &rows](int sourceRow, int) {
        return first + static_cast<std::size_t>(sourceRow) * static_cast<std::size_t>(rows.width);
    };
    mixRowsDown(part, size, rows.rows, rowAcross, target, stride);
}

QImage SmoothScaler::scaled(const QImage& source, QSize size)
{
    if (size.isEmpty() || source.isNull())
        return {};
    // Must be decided here, as scale() mixes two neighbours at any size.
    if (needsAveraging(source, size))
        return source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage result(size, source.format());
    SmoothScaler scaler;
    scaler.scale(source, size, QRect(QPoint(0, 0), size), reinterpret_cast<std::uint32_t*>(result.bits()),
                 result.bytesPerLine() / 4);
    return result;
}

} // namespace platform
