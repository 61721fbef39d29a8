// The pipelines' sample edges as a table that each instruction set fills: the
// integer load and store and the float clamp, alone or with the first or last row
// pass, and the shifted average's last step. Every table
// gives the same results bit for bit.
#pragma once

#include <cstdint>

#include "wavelet_kernels.h"

namespace hushlet {

struct SampleKernels {
    void (*load8)(const std::uint8_t* source, int stride, int width, int height, float* block);
    void (*load16)(const std::uint16_t* source, int stride, int width, int height, float* block);
    void (*store8)(const float* block, int stride, int width, int height, int peak, std::uint8_t* destination);
    void (*store16)(const float* block, int stride, int width, int height, int peak, std::uint16_t* destination);
    // The first row pass of the integer pipelines: one row of n samples from in behind
    // shift columns mirrored as mirrorColumnsInFront mirrors them, the n + shift
    // analysed along themselves into out, as the same level's wavelet table's
    // analyzeRow analyses them once load8 (load16) has made floats of the samples.
    void (*analyzeRow8)(const std::uint8_t* in, float* out, int n, int shift, const TransformBuffers& buffers,
                        const FilterBank& bank);
    void (*analyzeRow16)(const std::uint16_t* in, float* out, int n, int shift, const TransformBuffers& buffers,
                         const FilterBank& bank);
    // The same for the float pipeline, whose samples are split as they are.
    void (*analyzeRowFloat)(const float* in, float* out, int n, int shift, const TransformBuffers& buffers,
                            const FilterBank& bank);
    // The integer pipelines' last inverse level: the same level's wavelet
    // table's synthesizeLevelGivingRows, each row it gives then stored as
    // store8 (store16) stores it, into the same row of destination, whose rows
    // are destinationStride samples apart; with streaming, past the cache where
    // the rows allow it.
    void (*synthesizeLevelStoring8)(float* plane, int stride, int width, int height, const TransformBuffers& buffers,
                                    const FilterBank& bank, int peak, std::uint8_t* destination,
                                    int destinationStride, bool streaming);
    void (*synthesizeLevelStoring16)(float* plane, int stride, int width, int height,
                                     const TransformBuffers& buffers, const FilterBank& bank, int peak,
                                     std::uint16_t* destination, int destinationStride, bool streaming);
    // The float pipeline's last step, as clampPlane.
    void (*clamp)(float* plane, int stride, int width, int height, float low, float high);
    // The float pipeline's last inverse level: the same level's wavelet table's
    // synthesizeLevelGivingRows, each row it gives then clamped as by clamp into
    // the same row of destination, whose rows are destinationStride floats apart.
    void (*synthesizeLevelClamping)(float* plane, int stride, int width, int height, const TransformBuffers& buffers,
                                    const FilterBank& bank, float low, float high, float* destination,
                                    int destinationStride);
    // The shifted average's last step (the last inverse level's targets take
    // up the others): the quotient (total + row) / count (of offsets, at least
    // 1), stored into out as store8 (store16) stores a row, or clamped into out
    // as by clamp.
    void (*addRowDivideAndStore8)(const float* total, const float* row, int width, int count, int peak,
                                  std::uint8_t* out);
    void (*addRowDivideAndStore16)(const float* total, const float* row, int width, int count, int peak,
                                   std::uint16_t* out);
    void (*addRowDivideAndClamp)(const float* total, const float* row, int width, int count, float low, float high,
                                 float* out);
};

extern const SampleKernels PORTABLE_SAMPLE_KERNELS;

// The member for the sample type, for code written once for both widths.
inline void loadPlane(const SampleKernels& kernels, const std::uint8_t* source, int stride, int width, int height,
                      float* block) {
    kernels.load8(source, stride, width, height, block);
}
inline void loadPlane(const SampleKernels& kernels, const std::uint16_t* source, int stride, int width, int height,
                      float* block) {
    kernels.load16(source, stride, width, height, block);
}
inline void analyzeSampleRow(const SampleKernels& kernels, const std::uint8_t* in, float* out, int n, int shift,
                             const TransformBuffers& buffers, const FilterBank& bank) {
    kernels.analyzeRow8(in, out, n, shift, buffers, bank);
}
inline void analyzeSampleRow(const SampleKernels& kernels, const std::uint16_t* in, float* out, int n, int shift,
                             const TransformBuffers& buffers, const FilterBank& bank) {
    kernels.analyzeRow16(in, out, n, shift, buffers, bank);
}
inline void analyzeSampleRow(const SampleKernels& kernels, const float* in, float* out, int n, int shift,
                             const TransformBuffers& buffers, const FilterBank& bank) {
    kernels.analyzeRowFloat(in, out, n, shift, buffers, bank);
}
inline void synthesizeLevelStoring(const SampleKernels& kernels, float* plane, int stride, int width, int height,
                                   const TransformBuffers& buffers, const FilterBank& bank, int peak,
                                   std::uint8_t* destination, int destinationStride, bool streaming) {
    kernels.synthesizeLevelStoring8(plane, stride, width, height, buffers, bank, peak, destination, destinationStride,
                                    streaming);
}
inline void synthesizeLevelStoring(const SampleKernels& kernels, float* plane, int stride, int width, int height,
                                   const TransformBuffers& buffers, const FilterBank& bank, int peak,
                                   std::uint16_t* destination, int destinationStride, bool streaming) {
    kernels.synthesizeLevelStoring16(plane, stride, width, height, buffers, bank, peak, destination,
                                     destinationStride, streaming);
}
inline void addRowDivideAndStore(const SampleKernels& kernels, const float* total, const float* row, int width,
                                 int count, int peak, std::uint8_t* out) {
    kernels.addRowDivideAndStore8(total, row, width, count, peak, out);
}
inline void addRowDivideAndStore(const SampleKernels& kernels, const float* total, const float* row, int width,
                                 int count, int peak, std::uint16_t* out) {
    kernels.addRowDivideAndStore16(total, row, width, count, peak, out);
}
inline void storePlane(const SampleKernels& kernels, const float* block, int stride, int width, int height, int peak,
                       std::uint8_t* destination) {
    kernels.store8(block, stride, width, height, peak, destination);
}
inline void storePlane(const SampleKernels& kernels, const float* block, int stride, int width, int height, int peak,
                       std::uint16_t* destination) {
    kernels.store16(block, stride, width, height, peak, destination);
}

}  // namespace hushlet
