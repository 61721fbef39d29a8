// The creation callback: a script calls hl.Hushlet. It reads the arguments, checks
// them in their fixed order (the first failure is the one reported), and hands a
// new record to the host with the frame and free callbacks.
#pragma once

#include "host_calling_convention.h"
#include "filter_settings.h"
#include "frame_production.h"
#include "hushlet_data.h"
#include "hushlet_free.h"

namespace hushlet {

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
    return error ? fallback : saturateToInt(value);
}

template <class Api>
ScalarArguments readScalarArguments(const typename Api::Map* in, const typename Api::Table* vsapi) {
    ScalarArguments scalars{};
    scalars.threshold = readFloatArgument<Api>(in, "threshold", DEFAULT_THRESHOLD, vsapi);
    scalars.method = readIntArgument<Api>(in, "method", DEFAULT_METHOD, vsapi);
    scalars.nsteps = readIntArgument<Api>(in, "nsteps", DEFAULT_NSTEPS, vsapi);
    scalars.percent = readFloatArgument<Api>(in, "percent", DEFAULT_PERCENT, vsapi);
    return scalars;
}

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
    if (count <= 0) {
        selectAllPlanes(process);
        return nullptr;
    }
    for (int k = 0; k < count; ++k) {
        const int plane = saturateToInt(Api::readInt(in, "planes", k, nullptr, vsapi));
        if (const char* message = selectPlane(plane, numPlanes, process)) {
            return message;
        }
    }
    return nullptr;
}

template <class Api>
void VS_CC hushletCreate(const typename Api::Map* in, typename Api::Map* out, void* /*userData*/,
                         typename Api::Core* core, const typename Api::Table* vsapi) {
    const ScalarArguments scalars = readScalarArguments<Api>(in, vsapi);
    if (const char* message = checkScalarArguments(scalars)) {
        Api::setError(out, message, vsapi);
        return;
    }

    typename Api::Node* node = Api::readNode(in, "clip", vsapi);
    const typename Api::VideoInfo* vi = vsapi->getVideoInfo(node);
    const ClipShape clip = describeClip<Api>(*vi);
    FilterSettings settings{};
    HushletData<Api>* data = nullptr;
    const char* message = checkFormat(clip);
    if (!message) {
        message = readPlanes<Api>(in, clip.numPlanes, settings.process, vsapi);
    }
    if (!message) {
        message = settleSettings(scalars, clip, settings);
    }
    if (!message) {
        data = buildHushletData<Api>(node, vi, settings, &message);
    }
    if (message) {
        Api::setError(out, message, vsapi);
        vsapi->freeNode(node);
        return;
    }
    Api::makeFilter(in, out, data, hushletGetFrame<Api>, hushletFree<Api>, core, vsapi);
}

}  // namespace hushlet
