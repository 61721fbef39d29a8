// The pictures the benchmarks work on: a smooth scene with fixed pseudo-random
// noise, in the three formats of the measurements, at full size or, for the brief
// run, at a quarter of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hushlet::bench {

enum class SampleKind { Byte, Word, Float };

struct FrameFormat {
    std::string name;  // as it appears in benchmark names
    int width;
    int height;
    int subsampling;  // log2 of the chroma subsampling in each direction
    SampleKind kind;
    int bitsPerSample;
};

// 1920x1080 4:2:0 8-bit, 3840x2160 4:2:0 10-bit, 1920x1080 4:4:4 float.
std::vector<FrameFormat> frameFormats(bool brief);

struct BenchPlane {
    int width;
    int height;
    int stride;  // in samples, rows padded to 64 bytes as hosts do
    std::vector<std::uint8_t> bytes;

    template <class T>
    T* samples() {
        return reinterpret_cast<T*>(bytes.data());
    }
    template <class T>
    const T* samples() const {
        return reinterpret_cast<const T*>(bytes.data());
    }
};

struct BenchFrame {
    FrameFormat format;
    std::vector<BenchPlane> planes;
};

int bytesPerSample(SampleKind kind);

// The noisy scene in every plane, samples within the format's range.
BenchFrame makeNoisyFrame(const FrameFormat& format);

// A float plane of the scene at the sample scale of 8-bit video.
BenchPlane makeNoisyFloatPlane(int width, int height);

}  // namespace hushlet::bench
