// The version 3 face of the host, as the shared creation and frame code sees it:
// the handle types, and the few calls whose names or shapes differ between
// interface versions. Everything else is called through the table directly.
#pragma once

#include <cstdint>

#include "vs3.h"

namespace hushlet {

struct ApiV3 {
    using Table = vs3::VSAPI;
    using Core = vs3::VSCore;
    using Map = vs3::VSMap;
    using Node = vs3::VSNodeRef;
    using Frame = vs3::VSFrameRef;
    using FrameContext = vs3::VSFrameContext;
    using VideoInfo = vs3::VSVideoInfo;
    using Format = vs3::VSFormat;
    // The frame callback receives the record as a pointer to the stored pointer.
    using InstanceData = void**;

    static constexpr int AR_INITIAL = vs3::arInitial;
    static constexpr int AR_ALL_FRAMES_READY = vs3::arAllFramesReady;
    static constexpr int ST_INTEGER = vs3::stInteger;
    static constexpr int ST_FLOAT = vs3::stFloat;
    static constexpr int COLOR_RGB = vs3::cmRGB;

    static const void* instance(void** instanceData) { return *instanceData; }

    // Null when the clip's format varies.
    static const Format* format(const VideoInfo& vi) { return vi.format; }

    static double readFloat(const Map* in, const char* key, int* error, const Table* vsapi) {
        return vsapi->propGetFloat(in, key, 0, error);
    }
    static std::int64_t readInt(const Map* in, const char* key, int index, int* error, const Table* vsapi) {
        return vsapi->propGetInt(in, key, index, error);
    }
    static int countElements(const Map* in, const char* key, const Table* vsapi) {
        return vsapi->propNumElements(in, key);
    }
    static Node* readNode(const Map* in, const char* key, const Table* vsapi) {
        return vsapi->propGetNode(in, key, 0, nullptr);
    }
    static Map* writableProperties(Frame* frame, const Table* vsapi) { return vsapi->getFramePropsRW(frame); }
    static void writeFloats(Map* map, const char* key, const double* values, int count, const Table* vsapi) {
        vsapi->propSetFloatArray(map, key, values, count);
    }
    static void setError(Map* out, const char* message, const Table* vsapi) { vsapi->setError(out, message); }

    static int stride(const Frame* frame, int plane, const Table* vsapi) { return vsapi->getStride(frame, plane); }

    // The output has one clip, whose video info is the input's, unchanged.
    template <class Record>
    static void VS_CC hushletInit(vs3::VSMap* /*in*/, vs3::VSMap* /*out*/, void** instanceData, vs3::VSNode* node,
                                  vs3::VSCore* /*core*/, const Table* vsapi) {
        vsapi->setVideoInfo(static_cast<const Record*>(*instanceData)->vi, 1, node);
    }

    template <class Record>
    static void makeFilter(const char* name, const Map* in, Map* out, Record* record, vs3::VSFilterGetFrame getFrame,
                           vs3::VSFilterFree free, Core* core, const Table* vsapi) {
        vsapi->createFilter(in, out, name, hushletInit<Record>, getFrame, free, vs3::fmParallel, 0, record,
                            core);
    }
};

}  // namespace hushlet
