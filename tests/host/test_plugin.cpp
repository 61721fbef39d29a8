// The tests' own well-behaved version 3 plugin, namespace "tp".
//   Invert(clip)                  max - v per sample (1 - v for float), fmParallel
//   Meet(clip, count, ...)        frame calls wait until count of them are inside at once
//   Sequence(clip, radius, ...)   requests frames n-radius..n+radius and reports what it saw
//   Fail(clip, frame, message)    fails one frame with setFilterError
//   Echo(req, ...)                copies its arguments to its output (one of each type)
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "vs3.h"

using namespace vs3;

namespace {

// Takes the clip, or reports why not and returns null.
VSNodeRef* takeClip(const VSMap* in, VSMap* out, const VSAPI* vsapi, const char* filter) {
    // This reference belongs to the function until it returns. It is freed when the clip is
    // refused; otherwise it passes to the caller, whose record keeps it until the filter's free
    // function runs.
    VSNodeRef* node = vsapi->propGetNode(in, "clip", 0, nullptr);
    const VSVideoInfo* vi = vsapi->getVideoInfo(node);
    // A null format or a zero width marks a clip whose format or size varies from frame to frame.
    if (!vi->format || vi->width == 0) {
        vsapi->freeNode(node);
        vsapi->setError(out, (std::string(filter) + ": the clip must have a constant format and size").c_str());
        return nullptr;
    }
    return node;
}

// The output has the video info of the record's clip.
template <class Record>
void VS_CC initFromClip(VSMap*, VSMap*, void** instanceData, VSNode* node, VSCore*, const VSAPI* vsapi) {
    // Works for each record type here because all of them name their source clip. The host passes
    // the same pointer that was given to createFilter, so Record must match the type created
    // there.
    vsapi->setVideoInfo(vsapi->getVideoInfo(static_cast<Record*>(*instanceData)->clip), 1, node);
}

struct InvertData {
    VSNodeRef* clip;
};

// Strides count bytes, not samples, so the row offset is added to the byte pointer before the cast
// to T. The subtraction is done in int for the integer types and then narrowed: with peak 255, a
// sample of 10 becomes 245.
template <class T>
void invertPlane(const uint8_t* src, int srcStride, uint8_t* dst, int dstStride, int w, int h, T peak) {
    for (int y = 0; y < h; ++y) {
        const T* s = reinterpret_cast<const T*>(src + y * srcStride);
        T* d = reinterpret_cast<T*>(dst + y * dstStride);
        for (int x = 0; x < w; ++x) d[x] = static_cast<T>(peak - s[x]);
    }
}

const VSFrameRef* VS_CC invertGetFrame(int n, int reason, void** instanceData, void**, VSFrameContext* ctx,
                                       VSCore* core, const VSAPI* vsapi) {
    auto* d = static_cast<InvertData*>(*instanceData);
    // Source frames can only be fetched after they were requested, so the first call just asks and
    // returns null. The host calls again once frame n is ready.
    if (reason == arInitial) {
        vsapi->requestFrameFilter(n, d->clip, ctx);
        return nullptr;
    }
    // An arError call ends here. The filter keeps nothing per frame, so there is nothing to
    // release.
    if (reason != arAllFramesReady) return nullptr;
    const VSFrameRef* src = vsapi->getFrameFilter(n, d->clip, ctx);
    const VSFormat* f = vsapi->getFrameFormat(src);
    // Passing src as the property source copies its frame properties to the new frame. The size is
    // that of plane 0; the format settles the size of the others.
    VSFrameRef* dst = vsapi->newVideoFrame(f, vsapi->getFrameWidth(src, 0), vsapi->getFrameHeight(src, 0), src, core);
    for (int p = 0; p < f->numPlanes; ++p) {
        const uint8_t* s = vsapi->getReadPtr(src, p);
        uint8_t* o = vsapi->getWritePtr(dst, p);
        int ss = vsapi->getStride(src, p), ds = vsapi->getStride(dst, p);
        // Taken per plane, because chroma planes can be smaller than plane 0.
        int w = vsapi->getFrameWidth(src, p), h = vsapi->getFrameHeight(src, p);
        // Integer samples of 9 to 16 bits take two bytes, and the peak follows the real depth: 10
        // bits give 1023, and 16 bits give 65535.
        if (f->sampleType == stFloat)
            invertPlane<float>(s, ss, o, ds, w, h, 1.0f);
        else if (f->bytesPerSample == 1)
            invertPlane<uint8_t>(s, ss, o, ds, w, h, 255);
        else
            invertPlane<uint16_t>(s, ss, o, ds, w, h, static_cast<uint16_t>((1 << f->bitsPerSample) - 1));
    }
    // getFrameFilter returned a reference that this call owns. The new frame is not freed, since
    // returning it hands it to the host.
    vsapi->freeFrame(src);
    return dst;
}

// Casts to InvertData, so it can serve only filters created with that record.
void VS_CC freeClipRecord(void* instanceData, VSCore*, const VSAPI* vsapi) {
    auto* d = static_cast<InvertData*>(instanceData);
    vsapi->freeNode(d->clip);
    delete d;
}

void VS_CC invertCreate(const VSMap* in, VSMap* out, void*, VSCore* core, const VSAPI* vsapi) {
    VSNodeRef* clip = takeClip(in, out, vsapi, "Invert");
    if (!clip) return;
    // From here on the host holds the record and gives it back to freeClipRecord. Frame calls only
    // read it, which is why they can run in parallel without a lock.
    vsapi->createFilter(in, out, "Invert", initFromClip<InvertData>, invertGetFrame, freeClipRecord, fmParallel, 0,
                        new InvertData{clip}, core);
}

// ---- Meet ----

struct MeetData {
    VSNodeRef* clip = nullptr;
    int count = 0;
    int timeoutMs = 0;
    bool atInitial = false;
    // Guards the counters below. The fields above are set before the filter is created and only
    // read afterwards.
    std::mutex mutex;
    std::condition_variable changed;
    int inside = 0;
    // The highest value inside has reached, kept for the error text because inside has dropped
    // again by then.
    int most = 0;
    // Stays true once set, so later calls pass without waiting.
    bool met = false;
};

// Waits until count calls are inside at once; false on timeout.
bool meet(MeetData& d) {
    // With a count of 2, the first call raises inside to 1 and sleeps; the second raises it to 2,
    // sets met and wakes the first.
    std::unique_lock lock(d.mutex);
    d.most = std::max(d.most, ++d.inside);
    if (d.inside >= d.count) d.met = true;
    d.changed.notify_all();
    // The condition tests met and not inside. A call that wakes first lowers inside on its way
    // out, and a slower one comparing it with count would then go on waiting. The lock is held
    // again when wait_for returns, so the decrement is covered.
    bool met = d.changed.wait_for(lock, std::chrono::milliseconds(d.timeoutMs), [&d] { return d.met; });
    --d.inside;
    return met;
}

const VSFrameRef* VS_CC meetGetFrame(int n, int reason, void** instanceData, void**, VSFrameContext* ctx, VSCore*,
                                     const VSAPI* vsapi) {
    auto* d = static_cast<MeetData*>(*instanceData);
    // True for arInitial when atInitial is set, and for every other reason when it is not. That
    // second case includes arError, which is why the next line rules it out.
    bool here = (reason == arInitial) == d->atInitial;
    if (here && reason != arError && !meet(*d)) {
        std::string message;
        {
            // The lock taken in meet is gone by now, and other calls may be raising most, so it is
            // taken again to read it.
            std::lock_guard lock(d->mutex);
            message = "Meet: only " + std::to_string(d->most) + " of " + std::to_string(d->count) +
                      " frame calls were inside at once";
        }
        vsapi->setFilterError(message.c_str(), ctx);
        return nullptr;
    }
    if (reason == arInitial) {
        vsapi->requestFrameFilter(n, d->clip, ctx);
        return nullptr;
    }
    // The source frame is passed on unchanged, and its reference goes to the host with it.
    return reason == arAllFramesReady ? vsapi->getFrameFilter(n, d->clip, ctx) : nullptr;
}

void VS_CC meetFree(void* instanceData, VSCore*, const VSAPI* vsapi) {
    auto* d = static_cast<MeetData*>(instanceData);
    vsapi->freeNode(d->clip);
    delete d;
}

// A null or unknown name gives fmParallel.
int filterModeNamed(const char* name) {
    std::string mode = name ? name : "parallel";
    if (mode == "parallel_requests") return fmParallelRequests;
    if (mode == "unordered") return fmUnordered;
    if (mode == "serial") return fmSerial;
    return fmParallel;
}

void VS_CC meetCreate(const VSMap* in, VSMap* out, void*, VSCore* core, const VSAPI* vsapi) {
    VSNodeRef* clip = takeClip(in, out, vsapi, "Meet");
    if (!clip) return;
    int err;
    auto* d = new MeetData;
    d->clip = clip;
    // The signature makes count required, so it is read without an error flag. The optional
    // arguments below use err to fall back to their defaults.
    d->count = static_cast<int>(vsapi->propGetInt(in, "count", 0, nullptr));
    d->timeoutMs = static_cast<int>(vsapi->propGetInt(in, "timeout_ms", 0, &err));
    if (err) d->timeoutMs = 5000;
    const char* at = vsapi->propGetData(in, "at", 0, &err);
    // The order matters: at is null when the key is absent, and the test of err keeps strcmp from
    // seeing it.
    d->atInitial = !err && std::strcmp(at, "initial") == 0;
    const char* mode = vsapi->propGetData(in, "mode", 0, &err);
    vsapi->createFilter(in, out, "Meet", initFromClip<MeetData>, meetGetFrame, meetFree,
                        filterModeNamed(err ? nullptr : mode), 0, d, core);
}

// ---- Sequence ----

struct SequenceData {
    VSNodeRef* clip;
    int radius;
    VSFuncRef* onError;  // called with {n} when a requested frame failed
};

// Lives for one output frame. The arInitial call creates it, frameData carries it to the next
// call, and whichever call ends the frame deletes it.
struct SequenceFrame {
    std::vector<int64_t> reasons;
};

const VSFrameRef* VS_CC sequenceGetFrame(int n, int reason, void** instanceData, void** frameData, VSFrameContext* ctx,
                                         VSCore* core, const VSAPI* vsapi) {
    auto* d = static_cast<SequenceData*>(*instanceData);
    int last = vsapi->getVideoInfo(d->clip)->numFrames - 1;
    // Clamps the range to the clip: with five frames and radius 1, frame 4 gets 3 to 4. It is
    // worked out again on each call from the same values, so the frames fetched are exactly those
    // requested.
    int first = std::max(0, n - d->radius), end = std::min(last, n + d->radius);
    if (reason == arInitial) {
        *frameData = new SequenceFrame{{reason}};
        for (int i = first; i <= end; ++i) vsapi->requestFrameFilter(i, d->clip, ctx);
        return nullptr;
    }
    auto* record = static_cast<SequenceFrame*>(*frameData);
    record->reasons.push_back(reason);
    // No further call follows an error, so the record has to be deleted in this branch as well.
    // The source frames are not fetched.
    if (reason == arError) {
        if (d->onError) {
            VSMap* args = vsapi->createMap();
            VSMap* result = vsapi->createMap();
            vsapi->propSetInt(args, "n", n, paReplace);
            // The callback runs inside this frame call, on the thread that makes it. Both maps
            // belong to this function, and whatever the callback puts into result is dropped.
            vsapi->callFunc(d->onError, args, result, core, vsapi);
            vsapi->freeMap(args);
            vsapi->freeMap(result);
        }
        delete record;
        return nullptr;
    }
    // Frame n always lies within the range, so it was requested. The copy is writable and brings
    // the centre frame's properties along.
    const VSFrameRef* center = vsapi->getFrameFilter(n, d->clip, ctx);
    VSFrameRef* dst = vsapi->copyFrame(center, core);
    vsapi->freeFrame(center);
    VSMap* props = vsapi->getFramePropsRW(dst);
    for (int i = first; i <= end; ++i) {
        const VSFrameRef* src = vsapi->getFrameFilter(i, d->clip, ctx);
        // Stores the n that the source frame carries, not the loop index, so a wrongly delivered
        // frame would show in the list. The source must therefore set n on its frames.
        vsapi->propSetInt(props, "tp_sources", vsapi->propGetInt(vsapi->getFramePropsRO(src), "n", 0, nullptr),
                          paAppend);
        vsapi->freeFrame(src);
    }
    // Written in one go from the record, in the order of the calls. The map copies the array, so
    // the record can be deleted next.
    vsapi->propSetIntArray(props, "tp_reasons", record->reasons.data(), static_cast<int>(record->reasons.size()));
    delete record;
    return dst;
}

void VS_CC sequenceFree(void* instanceData, VSCore*, const VSAPI* vsapi) {
    auto* d = static_cast<SequenceData*>(instanceData);
    vsapi->freeNode(d->clip);
    // The function reference is optional, unlike the clip.
    if (d->onError) vsapi->freeFunc(d->onError);
    delete d;
}

void VS_CC sequenceCreate(const VSMap* in, VSMap* out, void*, VSCore* core, const VSAPI* vsapi) {
    VSNodeRef* clip = takeClip(in, out, vsapi, "Sequence");
    if (!clip) return;
    int err;
    // A missing radius reads as 0, which makes the filter request just frame n. A missing onerror
    // likewise reads as null and turns the callback off, so err needs no test.
    auto* d = new SequenceData{clip, static_cast<int>(vsapi->propGetInt(in, "radius", 0, &err)), nullptr};
    d->onError = vsapi->propGetFunc(in, "onerror", 0, &err);
    vsapi->createFilter(in, out, "Sequence", initFromClip<SequenceData>, sequenceGetFrame, sequenceFree, fmParallel, 0,
                        d, core);
}

// ---- Fail ----

struct FailData {
    VSNodeRef* clip;
    int frame;
    // An own copy, because the argument map is not kept after creation.
    std::string message;
    bool atInitial;
};

const VSFrameRef* VS_CC failGetFrame(int n, int reason, void** instanceData, void**, VSFrameContext* ctx, VSCore*,
                                     const VSAPI* vsapi) {
    auto* d = static_cast<FailData*>(*instanceData);
    // When atInitial is set, the frame fails before anything is requested. Otherwise it fails
    // after its source has arrived but before it is fetched, so no frame is left to free. Other
    // frames pass through untouched.
    if (n == d->frame && (reason == arInitial) == d->atInitial) {
        vsapi->setFilterError(d->message.c_str(), ctx);
        return nullptr;
    }
    if (reason == arInitial) {
        vsapi->requestFrameFilter(n, d->clip, ctx);
        return nullptr;
    }
    return reason == arAllFramesReady ? vsapi->getFrameFilter(n, d->clip, ctx) : nullptr;
}

void VS_CC failFree(void* instanceData, VSCore*, const VSAPI* vsapi) {
    auto* d = static_cast<FailData*>(instanceData);
    vsapi->freeNode(d->clip);
    delete d;
}

void VS_CC failCreate(const VSMap* in, VSMap* out, void*, VSCore* core, const VSAPI* vsapi) {
    VSNodeRef* clip = takeClip(in, out, vsapi, "Fail");
    if (!clip) return;
    int err;
    const char* at = vsapi->propGetData(in, "at", 0, &err);
    // The signature requires frame and message, so neither read asks for an error flag. The at
    // text is compared only if the key was present.
    auto* d = new FailData{clip, static_cast<int>(vsapi->propGetInt(in, "frame", 0, nullptr)),
                           vsapi->propGetData(in, "message", 0, nullptr), !err && std::strcmp(at, "initial") == 0};
    vsapi->createFilter(in, out, "Fail", initFromClip<FailData>, failGetFrame, failFree, fmParallel, 0, d, core);
}

// ---- Echo ----

void VS_CC echoCreate(const VSMap* in, VSMap* out, void*, VSCore*, const VSAPI* vsapi) {
    for (int k = 0; k < vsapi->propNumKeys(in); ++k) {
        const char* key = vsapi->propGetKey(in, k);
        int count = vsapi->propNumElements(in, key);
        char type = vsapi->propGetType(in, key);
        // The loop below does nothing for an empty key, so without this line it would be missing
        // from the output. The touched key has type int, which fits e, the one argument allowed to
        // be empty.
        if (count == 0) vsapi->propSetInt(out, key, 0, paTouch);
        for (int i = 0; i < count; ++i) {
            switch (type) {
            // Appending to a key that does not exist yet creates it, so the first value needs no
            // special case and the order is kept.
            case ptInt: vsapi->propSetInt(out, key, vsapi->propGetInt(in, key, i, nullptr), paAppend); break;
            case ptFloat: vsapi->propSetFloat(out, key, vsapi->propGetFloat(in, key, i, nullptr), paAppend); break;
            case ptData:
                // The size is passed along, so data with zero bytes inside is copied whole and not
                // cut at the first one.
                vsapi->propSetData(out, key, vsapi->propGetData(in, key, i, nullptr),
                                   vsapi->propGetDataSize(in, key, i, nullptr), paAppend);
                break;
            case ptNode: {
                // Reading gives a new reference and storing adds another for the output map, so
                // the one held here must be released. Frames and functions below follow the same
                // pattern.
                VSNodeRef* node = vsapi->propGetNode(in, key, i, nullptr);
                vsapi->propSetNode(out, key, node, paAppend);
                vsapi->freeNode(node);
                break;
            }
            case ptFrame: {
                const VSFrameRef* frame = vsapi->propGetFrame(in, key, i, nullptr);
                vsapi->propSetFrame(out, key, frame, paAppend);
                vsapi->freeFrame(frame);
                break;
            }
            case ptFunction: {
                VSFuncRef* func = vsapi->propGetFunc(in, key, i, nullptr);
                vsapi->propSetFunc(out, key, func, paAppend);
                vsapi->freeFunc(func);
                break;
            }
            }
        }
    }
}

}  // namespace

VS_EXTERNAL_API(void)
VapourSynthPluginInit(VSConfigPlugin configFunc, VSRegisterFunction registerFunc, VSPlugin* plugin) {
    // The API version packs the major number into the upper 16 bits and the minor into the lower:
    // (3 << 16) | 2 is 196610, meaning 3.2. The 1 after it makes the plugin read-only, so no
    // functions can be added after this call.
    configFunc("com.hushlet.tests.tp", "tp", "Test plugin of the embedded host's tests", (3 << 16) | 2, 1, plugin);
    // The host checks arguments against these strings before it calls a create function, which is
    // what lets those functions read required keys without an error flag.
    registerFunc("Invert", "clip:clip;", invertCreate, nullptr, plugin);
    registerFunc("Meet", "clip:clip;count:int;timeout_ms:int:opt;at:data:opt;mode:data:opt;", meetCreate, nullptr,
                 plugin);
    registerFunc("Sequence", "clip:clip;radius:int:opt;onerror:func:opt;", sequenceCreate, nullptr, plugin);
    registerFunc("Fail", "clip:clip;frame:int;message:data;at:data:opt;", failCreate, nullptr, plugin);
    // Req alone is required, and e alone may be empty. The ArgumentCheck tests depend on these
    // names, types and flags, so a change here needs one there.
    registerFunc("Echo",
                 "req:int;ints:int[]:opt;f:float:opt;d:data:opt;c:clip:opt;v:frame:opt;fn:func:opt;e:int[]:opt:empty;",
                 echoCreate, nullptr, plugin);
}
