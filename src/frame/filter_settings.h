// The host-independent half of creation: the checks of the arguments against the
// clip, in their fixed order, and the values derived from them for the record.
// Each check returns null when it passes, else the message to report after the
// filter's name and a colon (see filter_message.h).
#pragma once

#include <cstdint>

namespace hushlet {

inline constexpr int MAX_PLANES = 3;

// The values of the optional arguments a script leaves out.
inline constexpr float DEFAULT_THRESHOLD = 2.0f;
inline constexpr int DEFAULT_METHOD = 2;
inline constexpr int DEFAULT_NSTEPS = 6;
inline constexpr float DEFAULT_PERCENT = 85.0f;

// The shifted average's own arguments, when a script leaves them out.
inline constexpr int DEFAULT_SHIFTS = 2;
inline constexpr int MAX_SHIFTS = 8;
inline constexpr float DEFAULT_THRESHOLD_FACTOR = 1.0f;

// The four scalar arguments as read, after narrowing, before any check.
struct ScalarArguments {
    float threshold;
    int method;
    int nsteps;
    float percent;
    // The shifted average chooses the threshold when a script leaves it out; then
    // threshold is not read.
    bool automaticThreshold = false;
};

// The shifted average's further arguments.
struct ShiftArguments {
    int shifts = DEFAULT_SHIFTS;
    float factor = DEFAULT_THRESHOLD_FACTOR;
    bool factorGiven = false;
};

// What creation needs to know of the clip, whatever interface version describes it.
struct ClipShape {
    int width;
    int height;
    bool constantFormat;  // false when the clip's format varies
    bool isFloat;
    bool isRgb;
    int bitsPerSample;
    int subSamplingW;
    int subSamplingH;
    int numPlanes;
};

// The record's values that creation derives from the arguments and the clip.
struct FilterSettings {
    float threshold;  // rescaled to the clip's sample range
    bool isFloat;
    int bitsPerSample;
    float percent;
    int method;
    int nsteps;  // limited by the sizing plane
    bool process[MAX_PLANES];
    int peak;  // integer formats only
    float planeMin[MAX_PLANES];
    float planeMax[MAX_PLANES];
    // The shifted average: shifts x shifts offsets, and the automatic threshold
    // times factor when automaticThreshold. The single pass has 1, false and 1.
    int shifts = 1;
    bool automaticThreshold = false;
    float thresholdFactor = DEFAULT_THRESHOLD_FACTOR;
};

int saturateToInt(std::int64_t value);
float roundToFloat(double value);

const char* checkScalarArguments(const ScalarArguments& scalars);
const char* checkShiftArguments(const ShiftArguments& shift, bool automaticThreshold);
const char* checkFormat(const ClipShape& clip);

// Marks one element of the planes argument in process.
const char* selectPlane(int plane, int numPlanes, bool (&process)[MAX_PLANES]);
void selectAllPlanes(bool (&process)[MAX_PLANES]);

// Rescales the threshold, checks each selected plane's size, sets the clamp bounds
// and limits the levels; settings.process must already be set. The shifted
// average's fields are left as they are.
const char* settleSettings(const ScalarArguments& scalars, const ClipShape& clip, FilterSettings& settings);

// A threshold given on the 8-bit scale, in the clip's sample range.
float rescaleThreshold(float threshold, bool isFloat, int bitsPerSample);

// The largest number of levels a width x height sizing plane allows, applied to nsteps.
int limitLevels(int nsteps, int width, int height);

}  // namespace hushlet
