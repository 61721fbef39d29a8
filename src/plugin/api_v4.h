// The version 4 face of the host, as the shared creation and frame code sees it
// (see api_v3.h). The differences that matter: the format is held by value in the
// video info, the frame callback receives the stored pointer itself, and the
// filter is made in one call that is told its dependency.
#pragma once

#include <cstdint>

#include "vs4.h"

namespace hushlet {

struct ApiV4 {
    using Table = vs4::VSAPI;
    using Core = vs4::VSCore;
    using Map = vs4::VSMap;
    using Node = vs4::VSNode;
    using Frame = vs4::VSFrame;
    using FrameContext = vs4::VSFrameContext;
    using VideoInfo = vs4::VSVideoInfo;
    using Format = vs4::VSVideoFormat;
    using InstanceData = void*;

    static constexpr int AR_INITIAL = vs4::arInitial;
    static constexpr int AR_ALL_FRAMES_READY = vs4::arAllFramesReady;
    static constexpr int ST_INTEGER = vs4::stInteger;
    static constexpr int ST_FLOAT = vs4::stFloat;
    static constexpr int COLOR_RGB = vs4::cfRGB;

    static const void* instance(void* instanceData) { return instanceData; }

    // Null when the clip's format varies, as the version 3 video info says it.
    static const Format* format(const VideoInfo& vi) {
        return vi.format.colorFamily == vs4::cfUndefined ? nullptr : &vi.format;
    }

    static double readFloat(const Map* in, const char* key, int* error, const Table* vsapi) {
        return vsapi->mapGetFloat(in, key, 0, error);
    }
    static std::int64_t readInt(const Map* in, const char* key, int index, int* error, const Table* vsapi) {
        return vsapi->mapGetInt(in, key, index, error);
    }
    static int countElements(const Map* in, const char* key, const Table* vsapi) {
        return vsapi->mapNumElements(in, key);
    }
    static Node* readNode(const Map* in, const char* key, const Table* vsapi) {
        return vsapi->mapGetNode(in, key, 0, nullptr);
    }
    static Map* writableProperties(Frame* frame, const Table* vsapi) { return vsapi->getFramePropertiesRW(frame); }
    static void writeFloats(Map* map, const char* key, const double* values, int count, const Table* vsapi) {
        vsapi->mapSetFloatArray(map, key, values, count);
    }
    static void setError(Map* out, const char* message, const Table* vsapi) { vsapi->mapSetError(out, message); }

    // The shared code counts strides in int, as version 3 gives them; a row of
    // more than 2 GiB is no frame a host makes.
    static int stride(const Frame* frame, int plane, const Table* vsapi) {
        return static_cast<int>(vsapi->getStride(frame, plane));
    }

    // The output's video info is the input's, unchanged; output frame n needs
    // input frame n and no other. The host takes its own reference to the input.
    template <class Record>
    static void makeFilter(const char* name, const Map* /*in*/, Map* out, Record* record, vs4::VSFilterGetFrame getFrame,
                           vs4::VSFilterFree free, Core* core, const Table* vsapi) {
        const vs4::VSFilterDependency input{record->node, vs4::rpStrictSpatial};
        vsapi->createVideoFilter(out, name, record->vi, getFrame, free, vs4::fmParallel, &input, 1, record,
                                 core);
    }
};

}  // namespace hushlet
