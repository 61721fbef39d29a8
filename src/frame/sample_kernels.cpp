/*
 * Provides the portable table of sample kernels, which turn samples into floats and finished
 * floats back into samples a row at a time. On the way in, a row is loaded, extended at its front
 * by mirroring and analysed in place. On the way out, the portable wavelet kernel hands each row
 * of the last level to a small context struct that stores or clamps it. The shifted average's last
 * step instead works in short parts through a buffer on the stack. Loading, storing and clamping
 * all go through the same plane functions, called with a height of 1, so rows and whole planes are
 * treated alike.
 */
#include "sample_kernels.h"

#include <algorithm>
#include <bit>
#include <cstddef>

#include "float_clamp.h"
#include "integer_load_store.h"
#include "level_sizes.h"
#include "mirrored_columns.h"

namespace hushlet {

namespace {

template <class Sample>
void loadRowByLine(const Sample* in, int n, float* out) {
    // A stride of 0 will do, as a single row has no next row to step to.
    loadPlane(in, 0, n, 1, out);
}
// For float samples this overload is preferred to the template, so they are copied unchanged.
void loadRowByLine(const float* in, int n, float* out) { std::copy_n(in, n, out); }

// Needs room for n + shift floats in out, and n above 0 when shift is, since the mirror folds by a
// period of 2 * n.
template <class Sample>
void analyzeSampleRowByLine(const Sample* in, float* out, int n, int shift, const TransformBuffers& buffers,
                            const FilterBank& bank) {
    loadRowByLine(in, n, out + shift);
    // The samples must be loaded by now, as the mirror copies from them: with shift = 2, samples a
    // b c d become b a a b c d. With shift = 0 nothing is added.
    mirrorColumnsInFront(out, n, shift);
    PORTABLE_WAVELET_KERNELS.analyzeRow(out, out, n + shift, buffers, bank);
}

// Where the portable last level's rows go: stored as storePlane stores them.
template <class Sample>
struct RowsStored {
    Sample* destination;
    int stride;
    int width;
    int peak;

    // A plain function with a void pointer, so that it fits a RowTarget; context must point to a
    // RowsStored of the same Sample type.
    static void store(void* context, int y, const float* row) {
        const auto& to = *static_cast<const RowsStored*>(context);
        // y is widened before the multiplication, so the offset of a far row does not overflow
        // int.
        storePlane(row, to.stride, to.width, 1, to.peak, to.destination + static_cast<std::ptrdiff_t>(y) * to.stride);
    }
};

template <class Sample>
void synthesizeLevelStoringByLine(float* plane, int stride, int width, int height, const TransformBuffers& buffers,
                                  const FilterBank& bank, int peak, Sample* destination, int destinationStride,
                                  bool /*streaming*/) {
    RowsStored<Sample> to{destination, destinationStride, width, peak};
    // The target refers to the local struct by address, so the struct has to live until the
    // synthesis below has given its last row.
    const RowTarget target = givenThrough(buffers.tempIn, RowsStored<Sample>::store, &to);
    // Steps 0 to the low band's length of the height are the whole level, done in one call.
    PORTABLE_WAVELET_KERNELS.synthesizeLevelGivingRows(plane, stride, width, height, 0, lowBandLength(height),
                                                       buffers, bank, target);
}

// Where the portable float level's rows go: clamped as clampPlane clamps them.
struct RowsClamped {
    float* destination;
    int stride;
    int width;
    float low;
    float high;

    static void store(void* context, int y, const float* row) {
        const auto& to = *static_cast<const RowsClamped*>(context);
        float* out = to.destination + static_cast<std::ptrdiff_t>(y) * to.stride;
        // clampPlane works in place, so the row is copied to its destination first and the row
        // handed in stays unchanged.
        std::copy_n(row, to.width, out);
        clampPlane(out, to.stride, to.width, 1, to.low, to.high);
    }
};

void synthesizeLevelClampingByLine(float* plane, int stride, int width, int height, const TransformBuffers& buffers,
                                   const FilterBank& bank, float low, float high, float* destination,
                                   int destinationStride) {
    RowsClamped to{destination, destinationStride, width, low, high};
    const RowTarget target = givenThrough(buffers.tempIn, RowsClamped::store, &to);
    PORTABLE_WAVELET_KERNELS.synthesizeLevelGivingRows(plane, stride, width, height, 0, lowBandLength(height),
                                                       buffers, bank, target);
}

// quotient = (total + row) / count. Dividing by a power of two is multiplying by
// its reciprocal, which is exact, so both give the same correctly rounded result.
void addRowAndDivideInto(const float* total, const float* row, int width, int count, float* quotient) {
    // A count of 8 multiplies by exactly 0.125. A count of 3 has to divide, because 1/3 is already
    // rounded as a float and the product could differ in its last bit.
    if (std::has_single_bit(static_cast<unsigned>(count))) {
        const float reciprocal = 1.0f / static_cast<float>(count);
        for (int x = 0; x < width; ++x) {
            quotient[x] = (total[x] + row[x]) * reciprocal;
        }
        return;
    }
    const float divisor = static_cast<float>(count);
    for (int x = 0; x < width; ++x) {
        quotient[x] = (total[x] + row[x]) / divisor;
    }
}

// The shifted average's last step as its quotient's row, a part at a time, and
// then finish(x, quotient, n) for samples x .. x + n - 1.
template <class Finish>
void addRowAndDivideByParts(const float* total, const float* row, int width, int count, const Finish& finish) {
    // A width of 150 runs as parts of 64, 64 and 22 samples at x = 0, 64 and 128. The buffer stays
    // small whatever the width.
    constexpr int PART = 64;
    float quotient[PART];
    for (int x = 0; x < width; x += PART) {
        const int n = std::min(PART, width - x);
        addRowAndDivideInto(total + x, row + x, n, count, quotient);
        // The next part overwrites quotient, so finish must use its values before it returns and
        // not keep the pointer.
        finish(x, quotient, n);
    }
}

template <class Sample>
void addRowDivideAndStoreByParts(const float* total, const float* row, int width, int count, int peak,
                                 Sample* out) {
    addRowAndDivideByParts(total, row, width, count, [&](int x, const float* quotient, int n) {
        // The quotient starts at 0 for each part while the output starts at x, so only out is
        // moved along.
        storePlane(quotient, n, n, 1, peak, out + x);
    });
}

void addRowDivideAndClampByParts(const float* total, const float* row, int width, int count, float low, float high,
                                 float* out) {
    addRowAndDivideByParts(total, row, width, count, [&](int x, const float* quotient, int n) {
        std::copy_n(quotient, n, out + x);
        clampPlane(out + x, n, n, 1, low, high);
    });
}

}  // namespace

using Load8 = void (*)(const std::uint8_t*, int, int, int, float*);
using Load16 = void (*)(const std::uint16_t*, int, int, int, float*);
using Store8 = void (*)(const float*, int, int, int, int, std::uint8_t*);
using Store16 = void (*)(const float*, int, int, int, int, std::uint16_t*);

// Entries are matched to the table's fields by position, so their order must follow SampleKernels.
// The casts pick the 8-bit or 16-bit overload of loadPlane and storePlane.
const SampleKernels PORTABLE_SAMPLE_KERNELS = {static_cast<Load8>(loadPlane), static_cast<Load16>(loadPlane),
                                               static_cast<Store8>(storePlane), static_cast<Store16>(storePlane),
                                               analyzeSampleRowByLine<std::uint8_t>,
                                               analyzeSampleRowByLine<std::uint16_t>,
                                               analyzeSampleRowByLine<float>,
                                               synthesizeLevelStoringByLine<std::uint8_t>,
                                               synthesizeLevelStoringByLine<std::uint16_t>,
                                               clampPlane,
                                               synthesizeLevelClampingByLine,
                                               addRowDivideAndStoreByParts<std::uint8_t>,
                                               addRowDivideAndStoreByParts<std::uint16_t>,
                                               addRowDivideAndClampByParts};

}  // namespace hushlet
