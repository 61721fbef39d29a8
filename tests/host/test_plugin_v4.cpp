// The tests' own version 4 plugin, namespace "tp4". It exports both entry points,
// as a plugin that loads in every host generation does; Entry() says which one
// the host used.
//   Invert(clip, fault)     max - v per sample, fmParallel, its input its one dependency;
//                           fault "past_width" or "leak_frame" misbehaves on purpose
//   Meet(clip, count, ...)  frame calls wait until count of them are inside at once
//   Echo(req, ...)          copies its arguments to its output (version 4 type names)
//   Entry()                 {"entry": "v4"} through VapourSynthPluginInit2, "v3" otherwise
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>

#include "vs3.h"
#include "vs4.h"

namespace {

using namespace vs4;

// Gives the host's tests filters whose right and wrong behaviour is known in advance. A create
// function reads the arguments into a heap instance and passes it to createVideoFilter with the
// clip as dependency. The frame function then requests its input at arInitial and delivers at
// arAllFramesReady, and the free function releases clip and instance. Invert's instance stays
// constant between frames, while Meet's frame calls share counters under a mutex. Echo and Entry
// create no filter and write straight to the output map.
enum class Fault { None, PastWidth, LeakFrame };

// Allocated by invertCreate and deleted by invertFree. Frame calls only read it, so fmParallel
// needs no lock here.
struct InvertData {
    VSNode* clip;
    Fault fault;
};

const VSFrame* VS_CC invertGetFrame(int n, int reason, void* instanceData, void**, VSFrameContext* ctx, VSCore* core,
                                    const VSAPI* vsapi) {
    auto* d = static_cast<InvertData*>(instanceData);
    if (reason == arInitial) {
        vsapi->requestFrameFilter(n, d->clip, ctx);
        return nullptr;
    }
    if (reason != arAllFramesReady) return nullptr;
    const VSFrame* src = vsapi->getFrameFilter(n, d->clip, ctx);
    const VSVideoFormat* f = vsapi->getVideoFrameFormat(src);
    // Passing src as the property source gives dst a copy of its frame properties, to which
    // tp4_reason is added below.
    VSFrame* dst = vsapi->newVideoFrame(f, vsapi->getFrameWidth(src, 0), vsapi->getFrameHeight(src, 0), src, core);
    for (int p = 0; p < f->numPlanes; ++p) {
        const uint8_t* s = vsapi->getReadPtr(src, p);
        uint8_t* o = vsapi->getWritePtr(dst, p);
        ptrdiff_t ss = vsapi->getStride(src, p), ds = vsapi->getStride(dst, p);
        int rowBytes = vsapi->getFrameWidth(src, p) * f->bytesPerSample;
        // Complements single bytes, whatever the sample size: an 8-bit 5 becomes 250, and a 16-bit
        // 0x1234 becomes 0xEDCB, because 65535 - v never borrows from one byte to the next. Source
        // and destination strides are kept apart since they may differ.
        for (int y = 0; y < vsapi->getFrameHeight(src, p); ++y)
            for (int x = 0; x < rowBytes; ++x) o[y * ds + x] = static_cast<uint8_t>(255 - s[y * ss + x]);
        // o still points at row 0, so this is the first byte after that row's visible ones: byte
        // 16 for a 16-pixel Gray8 frame. Plane 0 alone is hit, which gives one predictable guard
        // report per frame.
        if (d->fault == Fault::PastWidth && p == 0) o[rowBytes] = 0;
    }
    // The returned frame reference is dropped on purpose, so one frame made by this filter is
    // never freed.
    if (d->fault == Fault::LeakFrame) vsapi->copyFrame(src, core);
    // Lets a test read back from the frame which activation reason produced it.
    vsapi->mapSetInt(vsapi->getFramePropertiesRW(dst), "tp4_reason", reason, maReplace);
    // src is released after its last use; dst is not, because returning it hands the reference to
    // the host.
    vsapi->freeFrame(src);
    return dst;
}

void VS_CC invertFree(void* instanceData, VSCore*, const VSAPI* vsapi) {
    auto* d = static_cast<InvertData*>(instanceData);
    vsapi->freeNode(d->clip);
    delete d;
}

void VS_CC invertCreate(const VSMap* in, VSMap* out, void*, VSCore* core, const VSAPI* vsapi) {
    int err;
    const char* fault = vsapi->mapGetData(in, "fault", 0, &err);
    auto* d = new InvertData{vsapi->mapGetNode(in, "clip", 0, nullptr), Fault::None};
    // err is nonzero when "fault" is absent, and the string is then not looked at. Any value other
    // than "past_width" selects LeakFrame.
    if (!err) d->fault = std::strcmp(fault, "past_width") == 0 ? Fault::PastWidth : Fault::LeakFrame;
    // rpStrictSpatial promises that output frame n asks for input frame n and no other, which is
    // what invertGetFrame does.
    const VSFilterDependency input{d->clip, rpStrictSpatial};
    vsapi->createVideoFilter(out, "Invert", vsapi->getVideoInfo(d->clip), invertGetFrame, invertFree, fmParallel,
                             &input, 1, d, core);
}

// The mutex guards inside, most and met. The clip, count and timeoutMs are filled in before the
// filter is created and do not change afterwards.
struct MeetData {
    VSNode* clip = nullptr;
    int count = 0;
    int timeoutMs = 0;
    std::mutex mutex;
    std::condition_variable changed;
    int inside = 0;
    int most = 0;
    bool met = false;
};

const VSFrame* VS_CC meetGetFrame(int n, int reason, void* instanceData, void**, VSFrameContext* ctx, VSCore*,
                                  const VSAPI* vsapi) {
    auto* d = static_cast<MeetData*>(instanceData);
    if (reason == arInitial) {
        vsapi->requestFrameFilter(n, d->clip, ctx);
        return nullptr;
    }
    if (reason != arAllFramesReady) return nullptr;
    std::unique_lock lock(d->mutex);
    // most keeps the highest number of calls seen together, for the error text; inside falls again
    // as calls leave.
    d->most = std::max(d->most, ++d->inside);
    // met is never reset, so once the count has been reached, later frames pass without waiting.
    // With count 4, three calls wait and the fourth releases them all.
    if (d->inside >= d->count) d->met = true;
    d->changed.notify_all();
    // Waiting gives up the mutex, without which no other call could get in to be counted. The
    // predicate is tested first, so the call that completes the count does not sleep.
    bool met = d->changed.wait_for(lock, std::chrono::milliseconds(d->timeoutMs), [d] { return d->met; });
    --d->inside;
    if (!met) {
        // Reports most rather than inside: if three of four calls came and time out one after
        // another, each still says 3 of 4.
        std::string message = "Meet: only " + std::to_string(d->most) + " of " + std::to_string(d->count) +
                              " frame calls were inside at once";
        vsapi->setFilterError(message.c_str(), ctx);
        return nullptr;
    }
    // Passes on the source's own frame reference instead of a copy, so format and properties stay
    // as the source made them.
    return vsapi->getFrameFilter(n, d->clip, ctx);
}

void VS_CC meetFree(void* instanceData, VSCore*, const VSAPI* vsapi) {
    auto* d = static_cast<MeetData*>(instanceData);
    vsapi->freeNode(d->clip);
    delete d;
}

void VS_CC meetCreate(const VSMap* in, VSMap* out, void*, VSCore* core, const VSAPI* vsapi) {
    auto* d = new MeetData;
    d->clip = vsapi->mapGetNode(in, "clip", 0, nullptr);
    d->count = vsapi->mapGetIntSaturated(in, "count", 0, nullptr);
    int err;
    d->timeoutMs = vsapi->mapGetIntSaturated(in, "timeout_ms", 0, &err);
    // timeout_ms is optional; without it a call waits at most 5 seconds before failing, so a host
    // that runs calls one by one gets an error instead of a hang.
    if (err) d->timeoutMs = 5000;
    const VSFilterDependency input{d->clip, rpStrictSpatial};
    vsapi->createVideoFilter(out, "Meet", vsapi->getVideoInfo(d->clip), meetGetFrame, meetFree, fmParallel, &input, 1,
                             d, core);
}

void VS_CC echoCreate(const VSMap* in, VSMap* out, void*, VSCore*, const VSAPI* vsapi) { vsapi->copyMap(in, out); }

void VS_CC entryV4(const VSMap*, VSMap* out, void*, VSCore*, const VSAPI* vsapi) {
    // Length -1 makes the host measure the NUL-terminated string itself.
    vsapi->mapSetData(out, "entry", "v4", -1, dtUtf8, maReplace);
}

void VS_CC entryV3(const vs3::VSMap*, vs3::VSMap* out, void*, vs3::VSCore*, const vs3::VSAPI* vsapi) {
    vsapi->propSetData(out, "entry", "v3", -1, vs3::paReplace);
}

constexpr const char* IDENTIFIER = "com.hushlet.tests.tp4";
constexpr const char* DESCRIPTION = "Version 4 test plugin of the embedded host's tests";

}  // namespace

VS_EXTERNAL_API(void) VapourSynthPluginInit2(VSPlugin* plugin, const VSPLUGINAPI* vspapi) {
    // Versions are packed as major << 16 | minor: the plugin's own is 1.2, and the API version
    // asked for is 4.0.
    vspapi->configPlugin(IDENTIFIER, "tp4", DESCRIPTION, (1 << 16) | 2, 4 << 16, 0, plugin);
    vspapi->registerFunction("Invert", "clip:vnode;fault:data:opt;", "clip:vnode;", invertCreate, nullptr, plugin);
    vspapi->registerFunction("Meet", "clip:vnode;count:int;timeout_ms:int:opt;", "clip:vnode;", meetCreate, nullptr,
                             plugin);
    vspapi->registerFunction("Echo", "req:int;c:vnode:opt;v:vframe:opt;a:anode:opt;", "any", echoCreate, nullptr,
                             plugin);
    vspapi->registerFunction("Entry", "", "entry:data;", entryV4, nullptr, plugin);
}

VS_EXTERNAL_API(void)
VapourSynthPluginInit(vs3::VSConfigPlugin configFunc, vs3::VSRegisterFunction registerFunc, vs3::VSPlugin* plugin) {
    // In the version 3 call the packed number is the API version, here 3.2, and the 1 after it
    // marks the plugin read-only. Identifier and namespace match the version 4 entry, so the
    // plugin is found the same way through either.
    configFunc(IDENTIFIER, "tp4", DESCRIPTION, (3 << 16) | 2, 1, plugin);
    registerFunc("Entry", "", entryV3, nullptr, plugin);
}
