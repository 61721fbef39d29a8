// The frame callback. The first call for frame n asks for source frame n; the
// second makes the output frame and has the filter's core denoise it, then
// releases the source frame. A failure is reported on the frame context and the
// call returns null, holding nothing.
#pragma once

#include "denoise_frame.h"
#include "filter_functions.h"
#include "filter_message.h"
#include "host_calling_convention.h"
#include "hushlet_data.h"
#include "shifted_average.h"

namespace hushlet {

// Float frames are copied whole and their selected planes overwritten. Integer
// planes that are passed through are copied by the host; the others are left for
// the pipeline to write in full.
template <class Api>
typename Api::Frame* makeOutputFrame(const typename Api::Frame* src, const HushletData<Api>& data,
                                     typename Api::Core* core, const typename Api::Table* vsapi) {
    if (data.filter.settings.isFloat) {
        return vsapi->copyFrame(src, core);
    }
    const typename Api::Frame* planeSources[MAX_PLANES];
    for (int i = 0; i < MAX_PLANES; ++i) {
        planeSources[i] = data.filter.settings.process[i] ? nullptr : src;
    }
    const int planes[MAX_PLANES] = {0, 1, 2};
    return vsapi->newVideoFrame2(Api::format(*data.vi), data.vi->width, data.vi->height, planeSources, planes, src,
                                 core);
}

template <class Api>
FrameView viewFrame(const typename Api::Frame* src, typename Api::Frame* dst, const HushletData<Api>& data,
                    const typename Api::Table* vsapi) {
    FrameView frame{};
    frame.numPlanes = Api::format(*data.vi)->numPlanes;
    for (int i = 0; i < frame.numPlanes; ++i) {
        PlaneView& plane = frame.planes[i];
        plane.width = vsapi->getFrameWidth(src, i);
        plane.height = vsapi->getFrameHeight(src, i);
        plane.stride = Api::stride(src, i, vsapi);
        if (data.filter.settings.process[i]) {
            plane.source = vsapi->getReadPtr(src, i);
            plane.destination = vsapi->getWritePtr(dst, i);
        }
    }
    return frame;
}

// The shifted average's chosen thresholds and noise figures, of the selected planes.
template <class Api>
void recordChosenThresholds(typename Api::Frame* dst, const FilterSettings& settings, int numPlanes,
                            const ChosenThresholds& chosen, const typename Api::Table* vsapi) {
    double thresholds[MAX_PLANES];
    double noise[MAX_PLANES];
    int count = 0;
    for (int i = 0; i < numPlanes; ++i) {
        if (settings.process[i]) {
            thresholds[count] = chosen.threshold[i];
            noise[count] = chosen.noise[i];
            ++count;
        }
    }
    typename Api::Map* properties = Api::writableProperties(dst, vsapi);
    Api::writeFloats(properties, THRESHOLD_PROPERTY, thresholds, count, vsapi);
    Api::writeFloats(properties, NOISE_PROPERTY, noise, count, vsapi);
}

template <class Api, class Function>
const typename Api::Frame* VS_CC hushletGetFrame(int n, int activationReason, typename Api::InstanceData instanceData,
                                                 void** /*frameData*/, typename Api::FrameContext* frameCtx,
                                                 typename Api::Core* core, const typename Api::Table* vsapi) {
    const auto& data = *static_cast<const HushletData<Api>*>(Api::instance(instanceData));
    if (activationReason == Api::AR_INITIAL) {
        vsapi->requestFrameFilter(n, data.node, frameCtx);
        return nullptr;
    }
    if (activationReason != Api::AR_ALL_FRAMES_READY) {
        return nullptr;
    }

    const typename Api::Frame* src = vsapi->getFrameFilter(n, data.node, frameCtx);
    typename Api::Frame* dst = makeOutputFrame(src, data, core, vsapi);
    const FrameView frame = viewFrame(src, dst, data, vsapi);
    const char* message = nullptr;
    if constexpr (Function::SHIFTED) {
        ChosenThresholds chosen{};
        message = denoiseFrameShifted(data.filter, frame, chosen);
        if (!message && data.filter.settings.automaticThreshold) {
            recordChosenThresholds<Api>(dst, data.filter.settings, frame.numPlanes, chosen, vsapi);
        }
    } else {
        message = denoiseFrame(data.filter, frame);
    }
    vsapi->freeFrame(src);
    if (message) {
        vsapi->setFilterError(filterMessage(Function::NAME, message).text, frameCtx);
        vsapi->freeFrame(dst);
        return nullptr;
    }
    return dst;
}

}  // namespace hushlet
