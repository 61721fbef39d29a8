#include "filter_settings.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iterator>
#include <limits>

namespace hushlet {

namespace {

constexpr int MAX_INTEGER_BITS = 16;
constexpr int FLOAT_BITS = 32;
constexpr int MIN_PLANE_SIDE = 5;
// Levels stop at 2^14: the limit never exceeds 15 - 2.
constexpr int MAX_LEVEL_EXPONENT = 14;

constexpr float DEFAULT_BOUND_MIN = 0.0f;
constexpr float DEFAULT_BOUND_MAX = 1.0f;
constexpr float CHROMA_BOUND_MIN = -0.5f;
constexpr float CHROMA_BOUND_MAX = 0.5f;

int planeWidth(const ClipShape& clip, int plane) {
    return plane == 0 ? clip.width : clip.width >> clip.subSamplingW;
}

int planeHeight(const ClipShape& clip, int plane) {
    return plane == 0 ? clip.height : clip.height >> clip.subSamplingH;
}

}  // namespace

int saturateToInt(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

float roundToFloat(double value) {
    return static_cast<float>(value);
}

const char* checkScalarArguments(const ScalarArguments& scalars) {
    // Written so that NaN fails: every comparison with it is false.
    if (!scalars.automaticThreshold && !(scalars.threshold > 0.0f)) {
        return "threshold must be greater than 0.0";
    }
    if (static_cast<unsigned>(scalars.method) > 2) {
        return "method must be set to 0, 1 or 2";
    }
    if (scalars.nsteps <= 0) {
        return "nsteps must be greater than or equal to 1";
    }
    if (!(scalars.percent >= 0.0f && scalars.percent <= 100.0f)) {
        return "percent must be between 0.0 and 100.0 (inclusive)";
    }
    return nullptr;
}

const char* checkShiftArguments(const ShiftArguments& shift, bool automaticThreshold) {
    if (shift.shifts < 1 || shift.shifts > MAX_SHIFTS) {
        return "shifts must be between 1 and 8 (inclusive)";
    }
    if (!(shift.factor > 0.0f && shift.factor <= FLT_MAX)) {
        return "factor must be greater than 0.0 and finite";
    }
    // A factor with a given threshold would be dropped without a word.
    if (shift.factorGiven && !automaticThreshold) {
        return "factor scales the automatic threshold: leave threshold out to use it";
    }
    return nullptr;
}

const char* checkFormat(const ClipShape& clip) {
    // The integer pipelines read 8-bit samples as bytes and every other depth as
    // 16-bit words, so depths below 8 bits are refused like those above 16.
    const bool supported = clip.width > 0 && clip.height > 0 && clip.constantFormat &&
                           (clip.isFloat ? clip.bitsPerSample == FLOAT_BITS
                                         : clip.bitsPerSample >= 8 && clip.bitsPerSample <= MAX_INTEGER_BITS);
    return supported ? nullptr : "only constant format 8-16 bits integer and 32 bits float input supported";
}

const char* selectPlane(int plane, int numPlanes, bool (&process)[MAX_PLANES]) {
    if (plane < 0 || plane >= numPlanes) {
        return "plane index out of range";
    }
    if (process[plane]) {
        return "plane specified twice";
    }
    process[plane] = true;
    return nullptr;
}

void selectAllPlanes(bool (&process)[MAX_PLANES]) {
    std::fill(std::begin(process), std::end(process), true);
}

const char* settleSettings(const ScalarArguments& scalars, const ClipShape& clip, FilterSettings& settings) {
    settings.percent = scalars.percent;
    settings.method = scalars.method;
    settings.isFloat = clip.isFloat;
    settings.bitsPerSample = clip.bitsPerSample;
    settings.threshold = rescaleThreshold(scalars.threshold, clip.isFloat, clip.bitsPerSample);
    settings.peak = clip.isFloat ? 0 : (1 << clip.bitsPerSample) - 1;

    for (int plane = 0; plane < clip.numPlanes; ++plane) {
        if (!settings.process[plane]) {
            continue;
        }
        if (planeWidth(clip, plane) < MIN_PLANE_SIDE) {
            return "the plane's width must be greater than 4";
        }
        if (planeHeight(clip, plane) < MIN_PLANE_SIDE) {
            return "the plane's height must be greater than 4";
        }
        const bool fullRange = plane == 0 || clip.isRgb;
        settings.planeMin[plane] = fullRange ? DEFAULT_BOUND_MIN : CHROMA_BOUND_MIN;
        settings.planeMax[plane] = fullRange ? DEFAULT_BOUND_MAX : CHROMA_BOUND_MAX;
    }

    // Sized on the subsampled planes whenever one of them is asked for, as the
    // entries stand, also for a one-plane clip.
    const bool sizeOnChroma = settings.process[1] || settings.process[2];
    const int sizingPlane = sizeOnChroma ? 1 : 0;
    settings.nsteps = limitLevels(scalars.nsteps, planeWidth(clip, sizingPlane), planeHeight(clip, sizingPlane));
    return nullptr;
}

float rescaleThreshold(float threshold, bool isFloat, int bitsPerSample) {
    return isFloat ? threshold / 255.0f : threshold * std::ldexp(1.0f, bitsPerSample - 8);
}

int limitLevels(int nsteps, int width, int height) {
    int exponent = 1;
    while (exponent <= MAX_LEVEL_EXPONENT && (1 << exponent) < width && (1 << exponent) < height) {
        ++exponent;
    }
    // A one-plane clip with subsampling can be sized on dimensions smaller than its
    // plane, which was checked to be at least 5 by 5: one level always fits it.
    return std::max(1, std::min(nsteps, exponent - 2));
}

}  // namespace hushlet
