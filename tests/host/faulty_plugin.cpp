// A deliberately faulty version 3 plugin, namespace "faulty", that the host's
// checks must catch.
//   Scribble(clip, where)   writes outside its output's rows: "past_width",
//                           "before_plane" or "after_plane" (in plane 0)
//   LeakFrame(clip)         makes a frame per output frame and never frees it
//   LeakNode(clip)          takes its clip twice and frees it once
//   NoFrame(clip)           returns no frame and sets no error
//   OutOfRange(clip)        requests a frame past the clip's end
//   WriteShared(clip)       writes into a frame it got from getFrameFilter
//   ReadMissing()           reads a missing argument with no error pointer
#include <cstring>
#include <string>

#include "vs3.h"

using namespace vs3;

namespace {

// The first three values are the variants of Scribble, chosen by its "where" argument; each of the
// others belongs to one registered function.
enum class Fault { PastWidth, BeforePlane, AfterPlane, LeakFrame, LeakNode, NoFrame, OutOfRange, WriteShared };

// One per filter instance, allocated in create and deleted in faultyFree. The clip reference in it
// is the instance's own, taken by propGetNode and given back in faultyFree.
struct FaultyData {
    VSNodeRef* clip;
    Fault fault;
};

// Declares one output with the clip's own video info, so output frame n can be served from clip
// frame n.
void VS_CC faultyInit(VSMap*, VSMap*, void** instanceData, VSNode* node, VSCore*, const VSAPI* vsapi) {
    vsapi->setVideoInfo(vsapi->getVideoInfo(static_cast<FaultyData*>(*instanceData)->clip), 1, node);
}

void scribble(VSFrameRef* frame, Fault fault, const VSAPI* vsapi) {
    uint8_t* p = vsapi->getWritePtr(frame, 0);
    int stride = vsapi->getStride(frame, 0);
    int rowBytes = vsapi->getFrameWidth(frame, 0) * vsapi->getFrameFormat(frame)->bytesPerSample;
    int height = vsapi->getFrameHeight(frame, 0);
    // For a 40 pixel wide Gray8 frame rowBytes is 40, so this hits byte 40 of row 1.
    if (fault == Fault::PastWidth) p[stride + rowBytes] = 0;  // row 1, the first byte past its width
    if (fault == Fault::BeforePlane) p[-1] = 0;
    // Rows 0 to height - 1 take stride * height bytes with their padding, so this is the first
    // byte after the last row's padding.
    if (fault == Fault::AfterPlane) p[stride * height] = 0;
}

// Runs once with arInitial to request the source frame and again with arAllFramesReady to fetch it
// and act out the fault. The reference in src is owned here, so each path must either free it or
// return it, which hands it to the host.
const VSFrameRef* VS_CC faultyGetFrame(int n, int reason, void** instanceData, void**, VSFrameContext* ctx,
                                       VSCore* core, const VSAPI* vsapi) {
    auto* d = static_cast<FaultyData*>(*instanceData);
    if (reason == arInitial) {
        int numFrames = vsapi->getVideoInfo(d->clip)->numFrames;
        // With 8 source frames, n = 0 asks for frame 8, while the last one is 7; adding the count
        // goes past the end for every n from 0 up.
        vsapi->requestFrameFilter(d->fault == Fault::OutOfRange ? n + numFrames : n, d->clip, ctx);
        return nullptr;
    }
    if (reason != arAllFramesReady) return nullptr;
    const VSFrameRef* src = vsapi->getFrameFilter(n, d->clip, ctx);
    switch (d->fault) {
    case Fault::PastWidth:
    case Fault::BeforePlane:
    case Fault::AfterPlane: {
        // The stray write needs a frame this filter may write to, since src is read-only; the copy
        // is what gets returned, so src is freed.
        VSFrameRef* dst = vsapi->copyFrame(src, core);
        vsapi->freeFrame(src);
        scribble(dst, d->fault, vsapi);
        return dst;
    }
    // The copy's only reference is dropped here, while the output is the untouched source frame.
    case Fault::LeakFrame: vsapi->copyFrame(src, core); return src;
    case Fault::NoFrame: vsapi->freeFrame(src); return nullptr;
    case Fault::WriteShared: vsapi->getWritePtr(const_cast<VSFrameRef*>(src), 0)[0] = 0; return src;
    // These two act elsewhere, LeakNode in create and OutOfRange in the request above, so here the
    // frame just passes through.
    case Fault::LeakNode:
    case Fault::OutOfRange: break;
    }
    return src;
}

void VS_CC faultyFree(void* instanceData, VSCore*, const VSAPI* vsapi) {
    auto* d = static_cast<FaultyData*>(instanceData);
    vsapi->freeNode(d->clip);
    delete d;
}

Fault faultNamed(const char* where) {
    if (std::strcmp(where, "before_plane") == 0) return Fault::BeforePlane;
    if (std::strcmp(where, "after_plane") == 0) return Fault::AfterPlane;
    return Fault::PastWidth;
}

void create(const VSMap* in, VSMap* out, Fault fault, VSCore* core, const VSAPI* vsapi) {
    VSNodeRef* clip = vsapi->propGetNode(in, "clip", 0, nullptr);
    // Each propGetNode call returns a new reference. Nothing keeps this one, so the source's count
    // stays one too high after faultyFree.
    if (fault == Fault::LeakNode) vsapi->propGetNode(in, "clip", 0, nullptr);
    vsapi->createFilter(in, out, "Faulty", faultyInit, faultyGetFrame, faultyFree, fmParallel, 0,
                        new FaultyData{clip, fault}, core);
}

void VS_CC scribbleCreate(const VSMap* in, VSMap* out, void*, VSCore* core, const VSAPI* vsapi) {
    create(in, out, faultNamed(vsapi->propGetData(in, "where", 0, nullptr)), core, vsapi);
}

// The fault is the function's data.
void VS_CC faultCreate(const VSMap* in, VSMap* out, void* userData, VSCore* core, const VSAPI* vsapi) {
    create(in, out, *static_cast<const Fault*>(userData), core, vsapi);
}

// Registered with an empty signature, so the key is not in the map, and with a null error pointer
// the host can only end the process.
void VS_CC readMissingCreate(const VSMap* in, VSMap*, void*, VSCore*, const VSAPI* vsapi) {
    vsapi->propGetInt(in, "missing", 0, nullptr);
}

// The registration keeps a pointer to the fault, which faultCreate reads at each later call, so
// these need static storage.
constexpr Fault LEAK_FRAME = Fault::LeakFrame;
constexpr Fault LEAK_NODE = Fault::LeakNode;
constexpr Fault NO_FRAME = Fault::NoFrame;
constexpr Fault OUT_OF_RANGE = Fault::OutOfRange;
constexpr Fault WRITE_SHARED = Fault::WriteShared;

void* data(const Fault& fault) { return const_cast<Fault*>(&fault); }

}  // namespace

VS_EXTERNAL_API(void)
VapourSynthPluginInit(VSConfigPlugin configFunc, VSRegisterFunction registerFunc, VSPlugin* plugin) {
    // Has to come before the registerFunc calls, which need a configured plugin. The version holds
    // the major number above bit 16 and the minor below it, here 3.2.
    configFunc("com.hushlet.tests.faulty", "faulty", "Faulty plugin of the embedded host's tests", (3 << 16) | 2, 1,
               plugin);
    registerFunc("Scribble", "clip:clip;where:data;", scribbleCreate, nullptr, plugin);
    registerFunc("LeakFrame", "clip:clip;", faultCreate, data(LEAK_FRAME), plugin);
    registerFunc("LeakNode", "clip:clip;", faultCreate, data(LEAK_NODE), plugin);
    registerFunc("NoFrame", "clip:clip;", faultCreate, data(NO_FRAME), plugin);
    registerFunc("OutOfRange", "clip:clip;", faultCreate, data(OUT_OF_RANGE), plugin);
    registerFunc("WriteShared", "clip:clip;", faultCreate, data(WRITE_SHARED), plugin);
    registerFunc("ReadMissing", "", readMissingCreate, nullptr, plugin);
}
