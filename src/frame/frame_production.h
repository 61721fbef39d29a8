// The frame callback. The first call for frame n asks for source frame n; the
// second makes the output frame, allocates the working set, runs the pipeline of
// the clip's sample type and releases everything but the output frame.
#pragma once

#include "host_calling_convention.h"
#include "float_pipeline.h"
#include "hushlet_data.h"
#include "integer_pipeline.h"
#include "working_set.h"

namespace hushlet {

// Integer planes that are passed through are copied by the host; the others are
// left for the pipeline to write in full.
template <class Api>
typename Api::Frame* makeIntegerOutput(const typename Api::Frame* src, const HushletData<Api>& data,
                                       typename Api::Core* core, const typename Api::Table* vsapi) {
    const typename Api::Frame* planeSources[MAX_PLANES];
    for (int i = 0; i < MAX_PLANES; ++i) {
        planeSources[i] = data.process[i] ? nullptr : src;
    }
    const int planes[MAX_PLANES] = {0, 1, 2};
    return vsapi->newVideoFrame2(Api::format(*data.vi), data.vi->width, data.vi->height, planeSources, planes, src,
                                 core);
}

template <class Api>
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
    const typename Api::Format& format = *Api::format(*data.vi);
    const bool isInteger = format.sampleType == Api::ST_INTEGER;
    typename Api::Frame* dst = isInteger ? makeIntegerOutput(src, data, core, vsapi) : vsapi->copyFrame(src, core);

    // Sized from plane 0 so that one set serves every plane of the frame.
    const std::size_t blockFloats =
        isInteger ? static_cast<std::size_t>(data.vi->height) *
                        static_cast<std::size_t>(Api::stride(src, 0, vsapi) / format.bytesPerSample)
                  : 0;
    const WorkingSetSizes sizes{blockFloats, lineBufferFloats(data.vi->width, data.vi->height), data.nsteps};
    WorkingSet set;
    if (const char* message = allocateWorkingSet(sizes, set)) {
        vsapi->setFilterError(message, frameCtx);
        releaseWorkingSet(set);
        vsapi->freeFrame(src);
        vsapi->freeFrame(dst);
        return nullptr;
    }

    if (!isInteger) {
        denoisePlanesFloat(src, dst, set, data, vsapi);
    } else if (format.bitsPerSample == 8) {
        denoisePlanes8<Api>(src, dst, set, data, vsapi);
    } else {
        denoisePlanes16<Api>(src, dst, set, data, vsapi);
    }

    vsapi->freeFrame(src);
    releaseWorkingSet(set);
    return dst;
}

}  // namespace hushlet
