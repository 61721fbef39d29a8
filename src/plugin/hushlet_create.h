// The creation callback: a script calls hl.Hushlet or hl.HushletTI. It reads the
// arguments, checks them in their fixed order (the first failure is the one
// reported), and hands a new record to the host with the frame and free callbacks.
// The shifted average checks what the single pass checks, in the same order, then
// its own arguments before it takes the clip.
#pragma once

#include "filter_functions.h"
#include "filter_message.h"
#include "filter_settings.h"
#include "host_calling_convention.h"
#include "hushlet_data.h"
#include "hushlet_free.h"
#include "hushlet_get_frame.h"

namespace hushlet {

// The host sets error when the script left the argument out, and the fallback then stands in for
// it.
template <class Api>
float readFloatArgument(const typename Api::Map* in, const char* key, float fallback,
                        const typename Api::Table* vsapi) {
    int error = 0;
    const double value = Api::readFloat(in, key, &error, vsapi);
    return error ? fallback : roundToFloat(value);
}

template <class Api>
int readIntArgument(const typename Api::Map* in, const char* key, int fallback, const typename Api::Table* vsapi) {
    int error = 0;
    const std::int64_t value = Api::readInt(in, key, 0, &error, vsapi);
    // The host's integers have 64 bits. A plain cast would turn 4294967297 into 1, which could
    // then pass a range check.
    return error ? fallback : saturateToInt(value);
}

template <class Api>
bool hasArgument(const typename Api::Map* in, const char* key, const typename Api::Table* vsapi) {
    // The host counts a missing key as -1, so the test is for more than zero, not for nonzero.
    return Api::countElements(in, key, vsapi) > 0;
}

// The single pass takes its default threshold where the shifted average chooses one.
template <class Api, class Function>
ScalarArguments readScalarArguments(const typename Api::Map* in, const typename Api::Table* vsapi) {
    ScalarArguments scalars{};
    // The threshold read next falls back to its default even when this is true, so the flag, not
    // the value, tells that none was given.
    scalars.automaticThreshold = Function::SHIFTED && !hasArgument<Api>(in, "threshold", vsapi);
    scalars.threshold = readFloatArgument<Api>(in, "threshold", DEFAULT_THRESHOLD, vsapi);
    scalars.method = readIntArgument<Api>(in, "method", DEFAULT_METHOD, vsapi);
    scalars.nsteps = readIntArgument<Api>(in, "nsteps", DEFAULT_NSTEPS, vsapi);
    scalars.percent = readFloatArgument<Api>(in, "percent", DEFAULT_PERCENT, vsapi);
    return scalars;
}

template <class Api>
ShiftArguments readShiftArguments(const typename Api::Map* in, const typename Api::Table* vsapi) {
    ShiftArguments shift{};
    shift.shifts = readIntArgument<Api>(in, "shifts", DEFAULT_SHIFTS, vsapi);
    shift.factor = readFloatArgument<Api>(in, "factor", DEFAULT_THRESHOLD_FACTOR, vsapi);
    // Recorded apart from the value, since a script that passes the default factor itself would
    // otherwise look like one that passed none.
    shift.factorGiven = hasArgument<Api>(in, "factor", vsapi);
    return shift;
}

// The formatted message is a temporary that lives until the end of the full statement, so its text
// stays valid throughout the setError call.
template <class Api, class Function>
void reportError(typename Api::Map* out, const char* detail, const typename Api::Table* vsapi) {
    Api::setError(out, filterMessage(Function::NAME, detail).text, vsapi);
}

// A clip of varying format keeps constantFormat false and its format fields zero; only the width
// and height are filled in.
template <class Api>
ClipShape describeClip(const typename Api::VideoInfo& vi) {
    ClipShape clip{};
    clip.width = vi.width;
    clip.height = vi.height;
    if (const typename Api::Format* format = Api::format(vi)) {
        clip.constantFormat = true;
        clip.isFloat = format->sampleType == Api::ST_FLOAT;
        clip.isRgb = format->colorFamily == Api::COLOR_RGB;
        clip.bitsPerSample = format->bitsPerSample;
        clip.subSamplingW = format->subSamplingW;
        clip.subSamplingH = format->subSamplingH;
        clip.numPlanes = format->numPlanes;
    }
    return clip;
}

// Elements are read one at a time; the first bad one ends the reading.
template <class Api>
const char* readPlanes(const typename Api::Map* in, int numPlanes, bool (&process)[MAX_PLANES],
                       const typename Api::Table* vsapi) {
    const int count = Api::countElements(in, "planes", vsapi);
    // A missing or empty list selects every plane.
    if (count <= 0) {
        selectAllPlanes(process);
        return nullptr;
    }
    for (int k = 0; k < count; ++k) {
        // k stays below count, so the element exists and no error flag is needed.
        const int plane = saturateToInt(Api::readInt(in, "planes", k, nullptr, vsapi));
        if (const char* message = selectPlane(plane, numPlanes, process)) {
            return message;
        }
    }
    return nullptr;
}

// Works in two stages: the arguments that need no clip are checked while nothing is held, then the
// node is taken and each later failure has to release it.
template <class Api, class Function>
void VS_CC hushletCreate(const typename Api::Map* in, typename Api::Map* out, void* /*userData*/,
                         typename Api::Core* core, const typename Api::Table* vsapi) {
    const ScalarArguments scalars = readScalarArguments<Api, Function>(in, vsapi);
    const char* message = checkScalarArguments(scalars);
    // What the single pass keeps: one shift and the default factor, so that the settings below are
    // filled alike for both functions.
    ShiftArguments shift{1, DEFAULT_THRESHOLD_FACTOR, false};
    // Skipped once a scalar check has failed, which keeps the earlier message from being
    // overwritten.
    if (Function::SHIFTED && !message) {
        shift = readShiftArguments<Api>(in, vsapi);
        message = checkShiftArguments(shift, scalars.automaticThreshold);
    }
    if (message) {
        reportError<Api, Function>(out, message, vsapi);
        return;
    }

    // From here on this function owns a node reference, and vi is valid only while that is held.
    typename Api::Node* node = Api::readNode(in, "clip", vsapi);
    const typename Api::VideoInfo* vi = vsapi->getVideoInfo(node);
    const ClipShape clip = describeClip<Api>(*vi);
    FilterSettings settings{};
    settings.shifts = shift.shifts;
    settings.automaticThreshold = scalars.automaticThreshold;
    settings.thresholdFactor = shift.factor;
    HushletData<Api>* data = nullptr;
    message = checkFormat(clip);
    // Each step runs only if those before it passed: the plane list is checked against numPlanes,
    // which means nothing until the format is accepted, and the settings are settled after the
    // planes are chosen.
    if (!message) {
        message = readPlanes<Api>(in, clip.numPlanes, settings.process, vsapi);
    }
    if (!message) {
        message = settleSettings(scalars, clip, settings);
    }
    if (!message) {
        // Comes last because it allocates; once it succeeds nothing else can fail here, so the
        // error path below has only the node to release.
        data = buildHushletData<Api>(node, vi, settings, &message);
    }
    if (message) {
        reportError<Api, Function>(out, message, vsapi);
        vsapi->freeNode(node);
        return;
    }
    // Hands over the record and the node reference in it. hushletFree releases both, so neither
    // may be freed here.
    Api::makeFilter(Function::NAME, in, out, data, hushletGetFrame<Api, Function>, hushletFree<Api>, core, vsapi);
}

}  // namespace hushlet
