/*
 * Puts the version 4 C API on top of the host core. The slots unwrap opaque handles to core
 * objects, translate enums and structs, call the core and wrap what comes back. A library enters
 * through runEntryV4, which hands it PLUGIN_TABLE to configure itself and register functions. Its
 * callbacks are then kept in V4Filter or in lambdas that pass TABLE back on each call. Map access
 * runs through a few shared templates that hold the error and ownership rules. Misuse that a slot
 * has no way to report ends in fatal.
 */
#include "face_v4.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "core.h"
#include "fatal.h"
#include "frame.h"
#include "function.h"
#include "map_registry.h"
#include "node.h"
#include "plugin.h"
#include "scheduler.h"
#include "unsupported_slot.h"

namespace ehost {

namespace {

// Declared ahead of its definition at the end, because the callback wrappers in between pass its
// address to library code.
extern const vs4::VSAPI TABLE;

constexpr HostApiVersion API{4, 0};
// The major number sits in the upper 16 bits: 4.0 gives 4 << 16 | 0 = 262144.
constexpr int API_VERSION = (API.major << 16) | API.minor;

// ---- formats ----

std::optional<ColorFamily> familyFromV4(int family) {
    // A value outside these three, cfUndefined included, gives nullopt, which makes
    // formatFromFields refuse the whole format.
    switch (family) {
    case vs4::cfGray: return ColorFamily::Gray;
    case vs4::cfRGB: return ColorFamily::RGB;
    case vs4::cfYUV: return ColorFamily::YUV;
    default: return std::nullopt;
    }
}

// Not reversible: YCoCg goes out as cfYUV and familyFromV4 brings it back as YUV. Two core formats
// that differ only in this also share one formatId.
int familyToV4(ColorFamily family) {
    switch (family) {
    case ColorFamily::Gray: return vs4::cfGray;
    case ColorFamily::RGB: return vs4::cfRGB;
    case ColorFamily::YUV:
    case ColorFamily::YCoCg: return vs4::cfYUV;  // version 4 knows YCoCg only as YUV
    }
    // Reached only by a family value that has no case above.
    return vs4::cfUndefined;
}

// The one way from raw version 4 integers to a core Format, shared by the query slots and
// toCoreFormat. Bit depth and subsampling are not looked at here; isValidFormat judges the
// combination.
std::optional<Format> formatFromFields(int colorFamily, int sampleType, int bits, int ssW, int ssH) {
    std::optional<ColorFamily> family = familyFromV4(colorFamily);
    // The sample type has to be checked before the next line, which turns everything but stFloat
    // into Integer and would let an unknown value through.
    if (!family || (sampleType != vs4::stInteger && sampleType != vs4::stFloat)) return std::nullopt;
    Format format{*family, sampleType == vs4::stFloat ? SampleType::Float : SampleType::Integer, bits, ssW, ssH};
    if (!isValidFormat(format)) return std::nullopt;
    return format;
}

// Packs family into bits 28 to 31, sample type into 24, bits per sample into 16 to 23 and the two
// subsampling shifts into the low bytes. 8-bit 4:2:0 YUV, with cfYUV being 3, gives 0x30080101.
// getVideoFormatByID takes it apart, so the two layouts must change together.
uint32_t formatId(const Format& f) {
    return static_cast<uint32_t>(familyToV4(f.colorFamily)) << 28 |
           static_cast<uint32_t>(f.sampleType == SampleType::Float) << 24 |
           static_cast<uint32_t>(f.bitsPerSample) << 16 | static_cast<uint32_t>(f.subSamplingW) << 8 |
           static_cast<uint32_t>(f.subSamplingH);
}

// For slots that can't go on without a format: a null pointer and fields that make no valid format
// are both fatal, with caller at the head of the message, so the result needs no further check.
Format coreFormat(const vs4::VSVideoFormat* format, const char* caller) {
    std::optional<Format> found = format ? toCoreFormat(*format) : std::nullopt;
    if (!found) fatal(std::string(caller) + ": invalid video format");
    return *found;
}

vs4::VSVideoInfo videoInfoToV4(const VideoInfo& vi) {
    vs4::VSVideoInfo out{};
    // Without a format, out.format keeps its zeroes, and family 0 is cfUndefined, which
    // videoInfoFromV4 reads back as no format.
    if (vi.format) out.format = *toV4(*vi.format);
    out.fpsNum = vi.fpsNum;
    out.fpsDen = vi.fpsDen;
    out.width = vi.width;
    out.height = vi.height;
    out.numFrames = vi.numFrames;
    return out;
}

VideoInfo videoInfoFromV4(const vs4::VSVideoInfo& vi, const char* caller) {
    VideoInfo out;
    // cfUndefined means the format may vary, and the other format fields are then ignored. Any
    // other family must pass coreFormat or the call is fatal.
    if (vi.format.colorFamily != vs4::cfUndefined) out.format = coreFormat(&vi.format, caller);
    out.fpsNum = vi.fpsNum;
    out.fpsDen = vi.fpsDen;
    out.width = vi.width;
    out.height = vi.height;
    out.numFrames = vi.numFrames;
    return out;
}

int VS_CC getVideoFormatName(const vs4::VSVideoFormat* format, char* buffer) {
    // Null and inconsistent formats return 0 and leave buffer untouched.
    std::optional<Format> f = format ? toCoreFormat(*format) : std::nullopt;
    if (!f) return 0;
    // The caller's buffer must hold 32 bytes. A longer name is cut to 31 characters plus the
    // terminator.
    std::snprintf(buffer, 32, "%s", formatName(*f).c_str());
    return 1;
}

int VS_CC queryVideoFormat(vs4::VSVideoFormat* format, int colorFamily, int sampleType, int bitsPerSample,
                           int subSamplingW, int subSamplingH, vs4::VSCore*) {
    // The fields are checked before format is written. On failure the caller's struct is zeroed,
    // so it never keeps an earlier format next to the 0 result.
    std::optional<Format> f = formatFromFields(colorFamily, sampleType, bitsPerSample, subSamplingW, subSamplingH);
    *format = f ? *toV4(*f) : vs4::VSVideoFormat{};
    return f ? 1 : 0;
}

uint32_t VS_CC queryVideoFormatID(int colorFamily, int sampleType, int bitsPerSample, int subSamplingW,
                                  int subSamplingH, vs4::VSCore*) {
    std::optional<Format> f = formatFromFields(colorFamily, sampleType, bitsPerSample, subSamplingW, subSamplingH);
    // 0 can't clash with a real ID, since a valid family is at least 1 and fills the top four
    // bits.
    return f ? formatId(*f) : 0;
}

// The inverse of formatId: 0x30080101 splits into family 3, sample type 0, 8 bits and shifts 1 and
// 1. The parts go through the same validation as a query, so an ID that names no valid format
// returns 0 and zeroes format.
int VS_CC getVideoFormatByID(vs4::VSVideoFormat* format, uint32_t id, vs4::VSCore* core) {
    return queryVideoFormat(format, static_cast<int>(id >> 28), static_cast<int>((id >> 24) & 0xf),
                            static_cast<int>((id >> 16) & 0xff), static_cast<int>((id >> 8) & 0xff),
                            static_cast<int>(id & 0xff), core);
}

// ---- the core ----

vs4::VSCore* VS_CC createCore(int /*flags*/) { return toV4(newCore(CoreOptions{})); }

void VS_CC freeCore(vs4::VSCore* core) {
    // The ehost:: prefix picks the core's function, not this slot of the same name. It returns
    // text about the core it has just freed, and an empty text prints nothing.
    std::string report = ehost::freeCore(unwrap(core));
    if (!report.empty()) std::fprintf(stderr, "embedded host report:\n%s", report.c_str());
}

void VS_CC getCoreInfo(vs4::VSCore* handle, vs4::VSCoreInfo* info) {
    Core& core = *unwrap(handle);
    // A string literal, so the pointer stays valid even after the core is freed.
    info->versionString = "Hushlet embedded host";
    info->core = 1;
    info->api = API_VERSION;
    info->numThreads = core.options.threads;
    info->maxFramebufferSize = core.maxFramebufferSize;
    // Reported as zero whatever frames are alive.
    info->usedFramebufferSize = 0;
}

int64_t VS_CC setMaxCacheSize(int64_t bytes, vs4::VSCore* core) {
    // There is no frame cache; the figure is only kept for getCoreInfo.
    if (bytes > 0) unwrap(core)->maxFramebufferSize = bytes;
    // Zero or a negative size changes nothing, so such a call simply reads the current figure.
    return unwrap(core)->maxFramebufferSize;
}

int VS_CC getAPIVersion() { return API_VERSION; }

void VS_CC logMessage(int msgType, const char* msg, vs4::VSCore*) {
    // Indexed by msgType, so the order must follow the numeric values of the version 4 message
    // types, starting with debug at 0.
    static const char* const LEVELS[] = {"debug", "information", "warning", "critical", "fatal"};
    // Handled before anything is printed, as fatal does its own reporting. A null message becomes
    // an empty one here and below.
    if (msgType == vs4::mtFatal) fatal(msg ? msg : "");
    // The range test keeps an unknown or negative type from indexing outside LEVELS; it is printed
    // as "message" instead.
    const char* level = msgType >= 0 && msgType < vs4::mtFatal ? LEVELS[msgType] : "message";
    std::fprintf(stderr, "%s: %s\n", level, msg ? msg : "");
}

// ---- filters and nodes ----

FilterMode filterModeFromV4(int mode) {
    // fmFrameState is what the core calls Serial. The default case gives no value and relies on
    // fatal not returning. Its text names createVideoFilter for both creation slots, since one
    // calls the other.
    switch (mode) {
    case vs4::fmParallel: return FilterMode::Parallel;
    case vs4::fmParallelRequests: return FilterMode::ParallelRequests;
    case vs4::fmUnordered: return FilterMode::Unordered;
    case vs4::fmFrameState: return FilterMode::Serial;
    default: fatal("createVideoFilter: invalid filter mode " + std::to_string(mode));
    }
}

int reasonToV4(Activation reason) {
    switch (reason) {
    case Activation::Initial: return vs4::arInitial;
    case Activation::AllFramesReady: return vs4::arAllFramesReady;
    case Activation::Error: return vs4::arError;
    }
    // A reason with no case is passed on as an error, so the filter takes its cleanup path and not
    // its normal one.
    return vs4::arError;
}

// Lets the core drive a version 4 filter through FilterCallbacks. It adds to each call what the C
// callbacks expect but the core doesn't pass: the instance data, the core handle and the API
// table. instanceData stays the library's, and there is no destructor to release it; that happens
// only through free().
class V4Filter final : public FilterCallbacks {
public:
    // getFrameFn must not be null, which createVideoFilter2 makes sure of. freeFn may be null.
    V4Filter(vs4::VSFilterGetFrame getFrameFn, vs4::VSFilterFree freeFn, void* instanceData, vs4::VSCore* core)
        : getFrame_(getFrameFn), free_(freeFn), instanceData_(instanceData), core_(core) {}

    Frame* getFrame(int n, Activation reason, void** frameData, FrameContext& context) override {
        // frameData goes through by address, so what the library stores there for this frame is
        // back in the core's hands when the call returns.
        return unwrap(getFrame_(n, reasonToV4(reason), instanceData_, frameData, toV4(&context), core_, &TABLE));
    }
    void free() override {
        // A filter registered without a free callback has nothing to release.
        if (free_) free_(instanceData_, core_, &TABLE);
    }

private:
    vs4::VSFilterGetFrame getFrame_;
    vs4::VSFilterFree free_;
    void* instanceData_;
    vs4::VSCore* core_;
};

vs4::VSNode* VS_CC createVideoFilter2(const char* name, const vs4::VSVideoInfo* vi, vs4::VSFilterGetFrame getFrame,
                                      vs4::VSFilterFree free, int filterMode,
                                      const vs4::VSFilterDependency* dependencies, int numDeps, void* instanceData,
                                      vs4::VSCore* core) {
    // A std::string can't be built from null, so a missing name becomes an empty one.
    std::string filterName = name ? name : "";
    if (!getFrame) fatal("createVideoFilter: filter '" + filterName + "' has no getFrame callback");
    // Null dependencies are fine when numDeps is 0. A negative count, or a positive one without an
    // array, is fatal before the loop below could read from it.
    if (numDeps < 0 || (numDeps > 0 && !dependencies))
        fatal("createVideoFilter: filter '" + filterName + "' has " + std::to_string(numDeps) + " dependencies");
    // vi is dereferenced and must not be null. An undefined format is accepted here and means the
    // node's format varies.
    VideoInfo info = videoInfoFromV4(*vi, "createVideoFilter");
    // The node takes ownership of the V4Filter, and with it the duty to call free() for
    // instanceData.
    Node* node = newNode(*unwrap(core), filterName, filterModeFromV4(filterMode),
                         std::make_unique<V4Filter>(getFrame, free, instanceData, core));
    setNodeVideoInfo(*node, info);
    for (int i = 0; i < numDeps; ++i) {
        // The pattern is checked but not stored; only the source node is recorded as a dependency.
        int pattern = dependencies[i].requestPattern;
        if (pattern != vs4::rpGeneral && pattern != vs4::rpNoFrameReuse && pattern != vs4::rpStrictSpatial)
            fatal("createVideoFilter: filter '" + filterName + "': invalid request pattern " + std::to_string(pattern));
        // The new node holds a reference of its own to each source, so the caller's references are
        // unaffected and still the caller's to free.
        node->dependencies.push_back(addNodeRef(unwrap(dependencies[i].source)));
    }
    return toV4(node);
}

void VS_CC createVideoFilter(vs4::VSMap* out, const char* name, const vs4::VSVideoInfo* vi,
                             vs4::VSFilterGetFrame getFrame, vs4::VSFilterFree free, int filterMode,
                             const vs4::VSFilterDependency* dependencies, int numDeps, void* instanceData,
                             vs4::VSCore* core) {
    // Same as createVideoFilter2 except that the node is returned through a map. Bad arguments are
    // fatal there, so no error is written to out.
    vs4::VSNode* node =
        createVideoFilter2(name, vi, getFrame, free, filterMode, dependencies, numDeps, instanceData, core);
    // The reference that came with the new node moves into the map, so none is added here. Append
    // mode keeps clips already stored under "clip".
    unwrap(out)->set<Node*>("clip", unwrap(node), AppendMode::Append);
}

// Hints for a frame cache, which this host does not have.
void VS_CC setCacheMode(vs4::VSNode*, int) {}
void VS_CC setCacheOptions(vs4::VSNode*, int, int, int) {}
void VS_CC cacheFrame(const vs4::VSFrame*, int, vs4::VSFrameContext*) {}

// Gives back one reference, such as one from addNodeRef, createVideoFilter2 or mapGetNode.
void VS_CC freeNode(vs4::VSNode* node) { releaseNode(unwrap(node)); }
vs4::VSNode* VS_CC addNodeRef(vs4::VSNode* node) { return toV4(ehost::addNodeRef(unwrap(node))); }
// Video is the only kind of node here, as the slots that create audio filters are unsupported.
int VS_CC getNodeType(vs4::VSNode*) { return vs4::mtVideo; }

const vs4::VSVideoInfo* VS_CC getVideoInfo(vs4::VSNode* handle) {
    Node& node = *unwrap(handle);
    // Comes first, so that a node that is no longer live is reported under this slot's name before
    // its info is read.
    checkLive(node, "getVideoInfo");
    // The result points into the node's own views, stored under FACE_V4, so a library may hold it
    // only while it holds the node. The lambda does the conversion from node.vi when the view has
    // to be built.
    return &node.views.get<vs4::VSVideoInfo>(FACE_V4, [&node] { return videoInfoToV4(node.vi); });
}

// ---- frames ----

vs4::VSFrame* VS_CC newVideoFrame(const vs4::VSVideoFormat* format, int width, int height, const vs4::VSFrame* propSrc,
                                  vs4::VSCore* core) {
    // An invalid format is fatal in coreFormat. The size is passed on unchecked, with the slot's
    // name for any message from newFrame.
    Frame* f = newFrame(*unwrap(core), coreFormat(format, "newVideoFrame"), width, height, "newVideoFrame");
    // Without propSrc the frame keeps the properties newFrame gave it. The pixel data is not taken
    // from propSrc in either case.
    if (propSrc) f->props = unwrap(propSrc)->props;
    return toV4(f);
}

vs4::VSFrame* VS_CC newVideoFrame2(const vs4::VSVideoFormat* format, int width, int height,
                                   const vs4::VSFrame** planeSrc, const int* planes, const vs4::VSFrame* propSrc,
                                   vs4::VSCore* core) {
    Format f = coreFormat(format, "newVideoFrame2");
    // Three entries cover the largest plane count. Those not filled below stay null.
    const Frame* sources[3] = {};
    // planeSrc must have one entry per plane of the new format: one for Gray, three for YUV. A
    // null planeSrc leaves all sources null. The planes array goes to newFrameFromPlanes unread.
    for (int i = 0; planeSrc && i < f.numPlanes(); ++i) sources[i] = unwrap(planeSrc[i]);
    return toV4(
        newFrameFromPlanes(*unwrap(core), f, width, height, sources, planes, propSrc ? unwrap(propSrc) : nullptr));
}

void VS_CC freeFrame(const vs4::VSFrame* f) { releaseFrame(unwrap(f)); }
const vs4::VSFrame* VS_CC addFrameRef(const vs4::VSFrame* f) { return toV4(ehost::addFrameRef(unwrap(f))); }

vs4::VSFrame* VS_CC copyFrame(const vs4::VSFrame* f, vs4::VSCore* core) {
    return toV4(ehost::copyFrame(*unwrap(core), *unwrap(f)));
}

// Points at the map inside the frame, so it is valid only as long as the frame and must not go to
// freeMap.
const vs4::VSMap* VS_CC getFramePropertiesRO(const vs4::VSFrame* f) { return toV4(&unwrap(f)->props); }

vs4::VSMap* VS_CC getFramePropertiesRW(vs4::VSFrame* f) {
    // Writes made later through the returned map can't be checked, so the frame's state has to be
    // checked before the pointer is handed out.
    checkWritable(*unwrap(f), "getFramePropertiesRW");
    return toV4(&unwrap(f)->props);
}

ptrdiff_t VS_CC getStride(const vs4::VSFrame* f, int plane) {
    // Each plane accessor checks first, since an index outside the format's planes would otherwise
    // read past them.
    checkPlane(*unwrap(f), plane, "getStride");
    return unwrap(f)->planes[plane].stride;
}

const uint8_t* VS_CC getReadPtr(const vs4::VSFrame* f, int plane) {
    checkPlane(*unwrap(f), plane, "getReadPtr");
    return unwrap(f)->planes[plane].data;
}

uint8_t* VS_CC getWritePtr(vs4::VSFrame* f, int plane) {
    checkPlane(*unwrap(f), plane, "getWritePtr");
    // The last point where a write can be refused: once the pointer is out, nothing sees what is
    // stored through it.
    checkWritable(*unwrap(f), "getWritePtr");
    return unwrap(f)->planes[plane].data;
}

// The struct comes from the process-wide table in toV4, so the pointer outlives the frame.
const vs4::VSVideoFormat* VS_CC getVideoFrameFormat(const vs4::VSFrame* f) { return toV4(unwrap(f)->format); }
int VS_CC getFrameType(const vs4::VSFrame*) { return vs4::mtVideo; }

int VS_CC getFrameWidth(const vs4::VSFrame* f, int plane) {
    // The size is the plane's own, so chroma planes of a subsampled format report less than the
    // frame's width.
    checkPlane(*unwrap(f), plane, "getFrameWidth");
    return unwrap(f)->planes[plane].width;
}

int VS_CC getFrameHeight(const vs4::VSFrame* f, int plane) {
    checkPlane(*unwrap(f), plane, "getFrameHeight");
    return unwrap(f)->planes[plane].height;
}

// ---- frame requests ----

const vs4::VSFrame* VS_CC getFrame(int n, vs4::VSNode* node, char* errorMsg, int bufSize) {
    std::string error;
    // Blocks until the frame is ready. A null frame means failure, with the reason in error.
    Frame* frame = getFrameSync(*unwrap(node), n, &error);
    // The text is cut to fit and always terminated: a bufSize of 10 keeps 9 characters. With no
    // buffer the null result is the only sign of failure, and on success the buffer is left as it
    // was.
    if (!frame && errorMsg && bufSize > 0) std::snprintf(errorMsg, static_cast<size_t>(bufSize), "%s", error.c_str());
    return toV4(frame);
}

void VS_CC getFrameAsync(int n, vs4::VSNode* node, vs4::VSFrameDoneCallback callback, void* userData) {
    // Captured by value, because the callback can run after this slot has returned.
    requestClientFrame(*unwrap(node), n, [=](Frame* frame, const std::string& error) {
        // The error text belongs to the core, so the callback must copy it if it wants to keep it.
        // On success it gets null there. The frame is passed on without being released here.
        callback(userData, toV4(frame), n, node, frame ? nullptr : error.c_str());
    });
}

const vs4::VSFrame* VS_CC getFrameFilter(int n, vs4::VSNode* node, vs4::VSFrameContext* ctx) {
    return toV4(ehost::getFrameFilter(*unwrap(ctx), *unwrap(node), n));
}

// The first half of a pair: a filter requests its frames in the arInitial activation and fetches
// them with getFrameFilter once it is called with arAllFramesReady.
void VS_CC requestFrameFilter(int n, vs4::VSNode* node, vs4::VSFrameContext* ctx) {
    ehost::requestFrameFilter(*unwrap(ctx), *unwrap(node), n);
}

// The slot takes the node before n, unlike its two neighbours, while the core's functions all take
// context, node, n.
void VS_CC releaseFrameEarly(vs4::VSNode* node, int n, vs4::VSFrameContext* ctx) {
    ehost::releaseFrameEarly(*unwrap(ctx), *unwrap(node), n);
}

void VS_CC setFilterError(const char* errorMessage, vs4::VSFrameContext* ctx) {
    ehost::setFilterError(*unwrap(ctx), errorMessage);
}

// ---- functions ----

vs4::VSFunction* VS_CC createFunction(vs4::VSPublicFunction func, void* userData, vs4::VSFreeFunctionData free,
                                      vs4::VSCore* core) {
    // Captured by value, since the function object outlives this call. The lambda turns core maps
    // back into handles and adds the user data, core and table that func expects.
    auto call = [=](const Map& in, Map& out) { func(toV4(&in), toV4(&out), userData, core, &TABLE); };
    // Always passed to newFunction, even when the library gave no free callback, so the test for
    // null stays in one place.
    auto freeData = [=] {
        if (free) free(userData);
    };
    return toV4(newFunction(*unwrap(core), call, freeData));
}

void VS_CC freeFunction(vs4::VSFunction* f) { releaseFunction(unwrap(f)); }
vs4::VSFunction* VS_CC addFunctionRef(vs4::VSFunction* f) { return toV4(ehost::addFunctionRef(unwrap(f))); }

void VS_CC callFunction(vs4::VSFunction* func, const vs4::VSMap* in, vs4::VSMap* out) {
    // Runs the stored callable directly. For a function made by createFunction that leads through
    // its lambda to the library's func, which writes results or an error into out.
    unwrap(func)->call(*unwrap(in), *unwrap(out));
}

// ---- maps ----

vs4::VSMap* VS_CC createMap() { return toV4(createRegisteredMap()); }
// The counterpart of createMap. Property maps are members of their frames and don't belong here.
void VS_CC freeMap(vs4::VSMap* map) { freeRegisteredMap(unwrap(map)); }
void VS_CC clearMap(vs4::VSMap* map) { unwrap(map)->clear(); }
void VS_CC copyMap(const vs4::VSMap* src, vs4::VSMap* dst) { unwrap(dst)->merge(*unwrap(src)); }

void VS_CC mapSetError(vs4::VSMap* map, const char* errorMessage) {
    unwrap(map)->setError(errorMessage ? errorMessage : "Error: no error specified");
}

// Null means the map carries no error. Otherwise the text belongs to the map and lasts only until
// the map is changed or freed.
const char* VS_CC mapGetError(const vs4::VSMap* map) {
    const std::string* error = unwrap(map)->error();
    return error ? error->c_str() : nullptr;
}

int VS_CC mapNumKeys(const vs4::VSMap* map) { return unwrap(map)->numKeys(); }

const char* VS_CC mapGetKey(const vs4::VSMap* map, int index) {
    const std::string* key = unwrap(map)->keyAt(index);
    // A bad index is fatal, so a caller has to stay below mapNumKeys. The returned text is the
    // map's own key.
    if (!key) fatal("mapGetKey: index " + std::to_string(index) + " out of bounds");
    return key->c_str();
}

// 1 means a key was removed. The set slots use the opposite sense, with 0 for success.
int VS_CC mapDeleteKey(vs4::VSMap* map, const char* key) { return unwrap(map)->erase(key) ? 1 : 0; }
int VS_CC mapNumElements(const vs4::VSMap* map, const char* key) { return unwrap(map)->numElements(key); }

// Nodes and frames are reported as the video kinds, the only ones this host stores.
int typeToV4(ValueType type) {
    switch (type) {
    case ValueType::Unset: return vs4::ptUnset;
    case ValueType::Int: return vs4::ptInt;
    case ValueType::Float: return vs4::ptFloat;
    case ValueType::Data: return vs4::ptData;
    case ValueType::Node: return vs4::ptVideoNode;
    case ValueType::Frame: return vs4::ptVideoFrame;
    case ValueType::Function: return vs4::ptFunction;
    }
    return vs4::ptUnset;
}

int VS_CC mapGetType(const vs4::VSMap* map, const char* key) { return typeToV4(unwrap(map)->type(key)); }

int VS_CC mapSetEmpty(vs4::VSMap* map, const char* key, int type) {
    // Left unset on purpose: each case that leaves the switch assigns it, and the others end in a
    // report that doesn't return.
    ValueType t;
    switch (type) {
    case vs4::ptInt: t = ValueType::Int; break;
    case vs4::ptFloat: t = ValueType::Float; break;
    case vs4::ptData: t = ValueType::Data; break;
    case vs4::ptFunction: t = ValueType::Function; break;
    case vs4::ptVideoNode: t = ValueType::Node; break;
    case vs4::ptVideoFrame: t = ValueType::Frame; break;
    case vs4::ptAudioNode:
    case vs4::ptAudioFrame: reportUnsupported("mapSetEmpty of an audio type");
    // ptUnset lands here too, since an empty key must still have a type.
    default: fatal("mapSetEmpty: invalid type " + std::to_string(type));
    }
    // Returns 0 when the key was made and 1 when it is invalid or the map refuses it. The key is
    // checked first, so an invalid one never reaches the map.
    return isValidKey(key) && unwrap(map)->setEmpty(key, t) ? 0 : 1;
}

// A failed read with no error pointer is the caller's fatal error, as in real hosts.
void reportReadFault(const char* caller, const char* key, int error, int* errorOut) {
    // Written on success too, so the caller can test it without setting it beforehand.
    if (errorOut) {
        *errorOut = error;
        return;
    }
    if (error == vs4::peSuccess) return;
    // The last branch takes whatever the first three don't name, which is the index error.
    const char* why = error == vs4::peUnset   ? "a missing key"
                      : error == vs4::peType  ? "a wrong type"
                      : error == vs4::peError ? "an error set on the map"
                                              : "an out of bounds index";
    fatal(std::string(caller) + ": property read unsuccessful due to " + why + " but no error output: '" + key + "'");
}

template <class T>
const T* readElement(const vs4::VSMap* map, const char* key, int index, int* errorOut, const char* caller) {
    const Map& m = *unwrap(map);
    // Starts as peError because a map with an error set is not searched at all; this is then the
    // code reported.
    int error = vs4::peError;
    // get fills in error with a version 4 property code, on success as well, which is why no
    // translation follows.
    const T* value = m.error() ? nullptr : m.get<T>(key, index, &error);
    reportReadFault(caller, key, error, errorOut);
    // Null after a failed read. Otherwise it points into the map's storage, so it must be used
    // before the map is changed.
    return value;
}

template <class T>
const T* readArray(const vs4::VSMap* map, const char* key, int* errorOut, const char* caller) {
    const Map& m = *unwrap(map);
    int error = vs4::peError;
    const std::vector<T>* values = m.error() ? nullptr : m.getAll<T>(key, &error);
    reportReadFault(caller, key, error, errorOut);
    // An empty array may also give null here, with peSuccess as its error, so only the error code
    // tells it from a failure.
    return values ? values->data() : nullptr;
}

int64_t VS_CC mapGetInt(const vs4::VSMap* map, const char* key, int index, int* error) {
    const int64_t* v = readElement<int64_t>(map, key, index, error, "mapGetInt");
    // A stored 0 looks the same as a failed read; the error output tells them apart.
    return v ? *v : 0;
}

int VS_CC mapGetIntSaturated(const vs4::VSMap* map, const char* key, int index, int* error) {
    const int64_t* v = readElement<int64_t>(map, key, index, error, "mapGetIntSaturated");
    // Clamped in 64 bits before narrowing: 3000000000 becomes 2147483647, where a plain cast would
    // give a negative number.
    return v ? static_cast<int>(std::clamp<int64_t>(*v, INT_MIN, INT_MAX)) : 0;
}

const int64_t* VS_CC mapGetIntArray(const vs4::VSMap* map, const char* key, int* error) {
    return readArray<int64_t>(map, key, error, "mapGetIntArray");
}

double VS_CC mapGetFloat(const vs4::VSMap* map, const char* key, int index, int* error) {
    const double* v = readElement<double>(map, key, index, error, "mapGetFloat");
    return v ? *v : 0.0;
}

float VS_CC mapGetFloatSaturated(const vs4::VSMap* map, const char* key, int index, int* error) {
    const double* v = readElement<double>(map, key, index, error, "mapGetFloatSaturated");
    if (!v) return 0.0f;
    if (*v != *v) return static_cast<float>(*v);  // NaN stays NaN
    // Converting a double beyond float's range is undefined, so it is clamped first: 1e300 and
    // infinity both become FLT_MAX. NaN has to be dealt with above, as clamp can't order it.
    return static_cast<float>(std::clamp(*v, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

const double* VS_CC mapGetFloatArray(const vs4::VSMap* map, const char* key, int* error) {
    return readArray<double>(map, key, error, "mapGetFloatArray");
}

const char* VS_CC mapGetData(const vs4::VSMap* map, const char* key, int index, int* error) {
    const DataValue* v = readElement<DataValue>(map, key, index, error, "mapGetData");
    // Zero-terminated, so text can be used as it is. Binary data may hold zeroes of its own and
    // needs mapGetDataSize for its length.
    return v ? v->bytes.c_str() : nullptr;
}

int VS_CC mapGetDataSize(const vs4::VSMap* map, const char* key, int index, int* error) {
    const DataValue* v = readElement<DataValue>(map, key, index, error, "mapGetDataSize");
    // Doesn't count the terminator that mapGetData exposes: "abc" has size 3.
    return v ? static_cast<int>(v->bytes.size()) : 0;
}

int VS_CC mapGetDataTypeHint(const vs4::VSMap* map, const char* key, int index, int* error) {
    const DataValue* v = readElement<DataValue>(map, key, index, error, "mapGetDataTypeHint");
    // The cast relies on DataHint having the same numbers as the version 4 hints, as does the cast
    // the other way in mapSetData.
    return v ? static_cast<int>(v->hint) : vs4::dtUnknown;
}

vs4::VSNode* VS_CC mapGetNode(const vs4::VSMap* map, const char* key, int index, int* error) {
    Node* const* v = readElement<Node*>(map, key, index, error, "mapGetNode");
    // The map keeps its own reference and the caller gets a new one, to be given back with
    // freeNode. The frame and function getters follow the same rule.
    return v ? toV4(ehost::addNodeRef(*v)) : nullptr;
}

const vs4::VSFrame* VS_CC mapGetFrame(const vs4::VSMap* map, const char* key, int index, int* error) {
    Frame* const* v = readElement<Frame*>(map, key, index, error, "mapGetFrame");
    return v ? toV4(ehost::addFrameRef(*v)) : nullptr;
}

vs4::VSFunction* VS_CC mapGetFunction(const vs4::VSMap* map, const char* key, int index, int* error) {
    Function* const* v = readElement<Function*>(map, key, index, error, "mapGetFunction");
    return v ? toV4(ehost::addFunctionRef(*v)) : nullptr;
}

// Three overloads under one name, so that writeElement can give back whichever kind of reference
// it holds.
void releaseReference(Node* node) { releaseNode(node); }
void releaseReference(Frame* frame) { releaseFrame(frame); }
void releaseReference(Function* function) { releaseFunction(function); }

// Sets with the version 4 append modes. value is a reference the map takes over
// (a consume, or a set that took a reference of its own), released on failure.
template <class T>
int writeElement(vs4::VSMap* map, const char* key, T value, int append, const char* caller) {
    // Checked before the key, so a wrong mode is fatal even when the key is invalid too.
    if (append != vs4::maReplace && append != vs4::maAppend)
        fatal(std::string(caller) + ": invalid append mode " + std::to_string(append));
    if (!isValidKey(key)) {
        // Must be if constexpr: releaseReference has no overload for integers, floats or data, and
        // an ordinary if would not compile for them.
        if constexpr (std::is_pointer_v<T>) releaseReference(value);
        return 1;
    }
    // The reference is passed on to set along with the value, so when set refuses and 1 is
    // returned, nothing is released here.
    return unwrap(map)->set(key, std::move(value), append == vs4::maAppend ? AppendMode::Append : AppendMode::Replace)
               ? 0
               : 1;
}

// Stops a null handle before a reference is added to it or stored. Returns its argument so it can
// sit inside the call.
template <class T>
T* checkGiven(T* value, const char* caller) {
    if (!value) fatal(std::string(caller) + ": nothing to set");
    return value;
}

int VS_CC mapSetInt(vs4::VSMap* map, const char* key, int64_t i, int append) {
    return writeElement<int64_t>(map, key, i, append, "mapSetInt");
}

int VS_CC mapSetFloat(vs4::VSMap* map, const char* key, double d, int append) {
    return writeElement<double>(map, key, d, append, "mapSetFloat");
}

int VS_CC mapSetData(vs4::VSMap* map, const char* key, const char* data, int size, int type, int append) {
    // The cast below would accept any integer, so an unknown hint is stopped here.
    if (type != vs4::dtUnknown && type != vs4::dtBinary && type != vs4::dtUtf8)
        fatal("mapSetData: invalid data type hint " + std::to_string(type));
    DataValue value;
    value.hint = static_cast<DataHint>(type);
    // A negative size means zero-terminated text: "abc" with -1 stores 3 bytes. A given size
    // copies exactly that many, zeroes included. Null data stores an empty value whatever the
    // size.
    if (data) value.bytes.assign(data, size < 0 ? std::strlen(data) : static_cast<size_t>(size));
    return writeElement<DataValue>(map, key, std::move(value), append, "mapSetData");
}

int VS_CC mapSetNode(vs4::VSMap* map, const char* key, vs4::VSNode* node, int append) {
    // The map gets an added reference and the caller keeps its own. With an invalid key
    // writeElement releases the added one, so the count ends where it began.
    return writeElement<Node*>(map, key, ehost::addNodeRef(checkGiven(unwrap(node), "mapSetNode")), append,
                               "mapSetNode");
}

int VS_CC mapConsumeNode(vs4::VSMap* map, const char* key, vs4::VSNode* node, int append) {
    // No reference is added: the caller's own moves to the map. It is gone even when 1 is
    // returned, so the caller must not free the node afterwards.
    return writeElement<Node*>(map, key, checkGiven(unwrap(node), "mapConsumeNode"), append, "mapConsumeNode");
}

int VS_CC mapSetFrame(vs4::VSMap* map, const char* key, const vs4::VSFrame* f, int append) {
    return writeElement<Frame*>(map, key, ehost::addFrameRef(checkGiven(unwrap(f), "mapSetFrame")), append,
                                "mapSetFrame");
}

int VS_CC mapConsumeFrame(vs4::VSMap* map, const char* key, const vs4::VSFrame* f, int append) {
    // As with mapConsumeNode, the caller's reference is used up whether or not the set succeeds.
    return writeElement<Frame*>(map, key, checkGiven(unwrap(f), "mapConsumeFrame"), append, "mapConsumeFrame");
}

int VS_CC mapSetFunction(vs4::VSMap* map, const char* key, vs4::VSFunction* func, int append) {
    return writeElement<Function*>(map, key, ehost::addFunctionRef(checkGiven(unwrap(func), "mapSetFunction")), append,
                                   "mapSetFunction");
}

int VS_CC mapConsumeFunction(vs4::VSMap* map, const char* key, vs4::VSFunction* func, int append) {
    return writeElement<Function*>(map, key, checkGiven(unwrap(func), "mapConsumeFunction"), append,
                                   "mapConsumeFunction");
}

template <class T>
int writeArray(vs4::VSMap* map, const char* key, const T* values, int size) {
    // A refused call returns 1 and leaves the map as it was. Size 0 is valid and stores an empty
    // array, for which values may be null.
    if (size < 0 || !isValidKey(key)) return 1;
    // The elements are copied, so the caller keeps its buffer. Unlike writeElement there is no
    // append mode.
    unwrap(map)->setArray(key, std::vector<T>(values, values + size));
    return 0;
}

int VS_CC mapSetIntArray(vs4::VSMap* map, const char* key, const int64_t* i, int size) {
    return writeArray(map, key, i, size);
}

int VS_CC mapSetFloatArray(vs4::VSMap* map, const char* key, const double* d, int size) {
    return writeArray(map, key, d, size);
}

// ---- plugins ----

int VS_CC configPlugin(const char* identifier, const char* ns, const char* name, int pluginVersion, int apiVersion,
                       int flags, vs4::VSPlugin* handle) {
    Plugin& plugin = *unwrap(handle);
    // configurePlugin reports problems by adding to loadErrors, so success is judged by whether
    // the count grew. Comparing with the earlier count keeps older errors from failing this call.
    size_t errors = plugin.loadErrors.size();
    // The flag is inverted on the way: the last argument is true when pcModifiable is absent, so
    // flags of 0 pass true.
    configurePlugin(plugin, identifier, ns, name, pluginVersion, apiVersion, API, (flags & vs4::pcModifiable) == 0);
    return plugin.loadErrors.size() == errors ? 1 : 0;
}

int VS_CC registerFunction(const char* name, const char* args, const char* returnType, vs4::VSPublicFunction argsFunc,
                           void* functionData, vs4::VSPlugin* handle) {
    Plugin& plugin = *unwrap(handle);
    // Taken from the plugin now and captured, because the core calls the function with nothing but
    // its two maps.
    vs4::VSCore* core = toV4(plugin.core);
    // Returns 1 for success and 0 for failure, as configPlugin does and the map setters don't.
    return registerPluginFunction(
               plugin, name, args, returnType,
               [=](const Map& in, Map& out) { argsFunc(toV4(&in), toV4(&out), functionData, core, &TABLE); })
               ? 1
               : 0;
}

// What a library gets at its entry point, before it has seen the full table. registerFunction is
// the same function that TABLE offers later.
const vs4::VSPLUGINAPI PLUGIN_TABLE = {
    .getAPIVersion = getAPIVersion,
    .configPlugin = configPlugin,
    .registerFunction = registerFunction,
};

vs4::VSPlugin* VS_CC getPluginByID(const char* identifier, vs4::VSCore* core) {
    // A null identifier is looked up as an empty string, since a std::string can't be built from
    // null.
    return toV4(findPluginById(*unwrap(core), identifier ? identifier : ""));
}

vs4::VSPlugin* VS_CC getPluginByNamespace(const char* ns, vs4::VSCore* core) {
    return toV4(findPluginByNamespace(*unwrap(core), ns ? ns : ""));
}

vs4::VSPlugin* VS_CC getNextPlugin(vs4::VSPlugin* plugin, vs4::VSCore* core) {
    // The list is fetched anew on each call and the position found from the handle, so no
    // iteration state is kept. With plugins A, B and C, null gives A, B gives C and C gives null.
    std::vector<Plugin*> plugins = listPlugins(*unwrap(core));
    if (!plugin) return plugins.empty() ? nullptr : toV4(plugins.front());
    auto it = std::find(plugins.begin(), plugins.end(), unwrap(plugin));
    // The increment runs only if the plugin was found, as moving past end() is undefined. An
    // unknown plugin ends the walk just as the last one does.
    if (it == plugins.end() || ++it == plugins.end()) return nullptr;
    return toV4(*it);
}

// This and the text getters below return pointers into the plugin's own strings, which the caller
// must not free.
const char* VS_CC getPluginName(vs4::VSPlugin* plugin) { return unwrap(plugin)->name.c_str(); }
const char* VS_CC getPluginID(vs4::VSPlugin* plugin) { return unwrap(plugin)->identifier.c_str(); }
const char* VS_CC getPluginNamespace(vs4::VSPlugin* plugin) { return unwrap(plugin)->ns.c_str(); }
const char* VS_CC getPluginPath(const vs4::VSPlugin* plugin) { return unwrap(plugin)->path.c_str(); }
int VS_CC getPluginVersion(const vs4::VSPlugin* plugin) { return unwrap(plugin)->pluginVersion; }

vs4::VSPluginFunction* VS_CC getNextPluginFunction(vs4::VSPluginFunction* func, vs4::VSPlugin* handle) {
    Plugin& plugin = *unwrap(handle);
    // Keeps the function map from changing during the lookup. The returned handle points at the
    // map's element and is used after the lock is gone.
    std::lock_guard lock(plugin.core->mutex);
    // Walks in name order by taking the first name greater than the last one: after "Blur" comes
    // "Crop". As it searches by name, a function added between two calls doesn't upset the walk.
    auto it = func ? plugin.functions.upper_bound(unwrap(func)->name) : plugin.functions.begin();
    return it == plugin.functions.end() ? nullptr : toV4(&it->second);
}

vs4::VSPluginFunction* VS_CC getPluginFunctionByName(const char* name, vs4::VSPlugin* plugin) {
    return toV4(findFunction(*unwrap(plugin), name ? name : ""));
}

const char* VS_CC getPluginFunctionName(vs4::VSPluginFunction* func) { return unwrap(func)->name.c_str(); }
const char* VS_CC getPluginFunctionArguments(vs4::VSPluginFunction* func) { return unwrap(func)->arguments.c_str(); }
const char* VS_CC getPluginFunctionReturnType(vs4::VSPluginFunction* func) { return unwrap(func)->returnType.c_str(); }

vs4::VSMap* VS_CC invoke(vs4::VSPlugin* plugin, const char* name, const vs4::VSMap* args) {
    // A null plugin is fatal, while a null name is passed on as an empty one. args must not be
    // null. The returned map is a new one that the caller frees.
    if (!plugin) fatal("invoke: no plugin given");
    return toV4(invokeFunction(*unwrap(plugin), name ? name : "", *unwrap(args)));
}

// Designated initializers must follow the order in which VSAPI declares its members, and a member
// left out would be a null pointer to the library. Slots the host doesn't support therefore hold
// unsupportedSlot, instantiated with the slot's name and function type.
const vs4::VSAPI TABLE = {
    .createVideoFilter = createVideoFilter,
    .createVideoFilter2 = createVideoFilter2,
    .createAudioFilter = unsupportedSlot<"createAudioFilter", decltype(vs4::VSAPI::createAudioFilter)>,
    .createAudioFilter2 = unsupportedSlot<"createAudioFilter2", decltype(vs4::VSAPI::createAudioFilter2)>,
    .setLinearFilter = unsupportedSlot<"setLinearFilter", decltype(vs4::VSAPI::setLinearFilter)>,
    .setCacheMode = setCacheMode,
    .setCacheOptions = setCacheOptions,
    .freeNode = freeNode,
    .addNodeRef = addNodeRef,
    .getNodeType = getNodeType,
    .getVideoInfo = getVideoInfo,
    .getAudioInfo = unsupportedSlot<"getAudioInfo", decltype(vs4::VSAPI::getAudioInfo)>,
    .newVideoFrame = newVideoFrame,
    .newVideoFrame2 = newVideoFrame2,
    .newAudioFrame = unsupportedSlot<"newAudioFrame", decltype(vs4::VSAPI::newAudioFrame)>,
    .newAudioFrame2 = unsupportedSlot<"newAudioFrame2", decltype(vs4::VSAPI::newAudioFrame2)>,
    .freeFrame = freeFrame,
    .addFrameRef = addFrameRef,
    .copyFrame = copyFrame,
    .getFramePropertiesRO = getFramePropertiesRO,
    .getFramePropertiesRW = getFramePropertiesRW,
    .getStride = getStride,
    .getReadPtr = getReadPtr,
    .getWritePtr = getWritePtr,
    .getVideoFrameFormat = getVideoFrameFormat,
    .getAudioFrameFormat = unsupportedSlot<"getAudioFrameFormat", decltype(vs4::VSAPI::getAudioFrameFormat)>,
    .getFrameType = getFrameType,
    .getFrameWidth = getFrameWidth,
    .getFrameHeight = getFrameHeight,
    .getFrameLength = unsupportedSlot<"getFrameLength", decltype(vs4::VSAPI::getFrameLength)>,
    .getVideoFormatName = getVideoFormatName,
    .getAudioFormatName = unsupportedSlot<"getAudioFormatName", decltype(vs4::VSAPI::getAudioFormatName)>,
    .queryVideoFormat = queryVideoFormat,
    .queryAudioFormat = unsupportedSlot<"queryAudioFormat", decltype(vs4::VSAPI::queryAudioFormat)>,
    .queryVideoFormatID = queryVideoFormatID,
    .getVideoFormatByID = getVideoFormatByID,
    .getFrame = getFrame,
    .getFrameAsync = getFrameAsync,
    .getFrameFilter = getFrameFilter,
    .requestFrameFilter = requestFrameFilter,
    .releaseFrameEarly = releaseFrameEarly,
    .cacheFrame = cacheFrame,
    .setFilterError = setFilterError,
    .createFunction = createFunction,
    .freeFunction = freeFunction,
    .addFunctionRef = addFunctionRef,
    .callFunction = callFunction,
    .createMap = createMap,
    .freeMap = freeMap,
    .clearMap = clearMap,
    .copyMap = copyMap,
    .mapSetError = mapSetError,
    .mapGetError = mapGetError,
    .mapNumKeys = mapNumKeys,
    .mapGetKey = mapGetKey,
    .mapDeleteKey = mapDeleteKey,
    .mapNumElements = mapNumElements,
    .mapGetType = mapGetType,
    .mapSetEmpty = mapSetEmpty,
    .mapGetInt = mapGetInt,
    .mapGetIntSaturated = mapGetIntSaturated,
    .mapGetIntArray = mapGetIntArray,
    .mapSetInt = mapSetInt,
    .mapSetIntArray = mapSetIntArray,
    .mapGetFloat = mapGetFloat,
    .mapGetFloatSaturated = mapGetFloatSaturated,
    .mapGetFloatArray = mapGetFloatArray,
    .mapSetFloat = mapSetFloat,
    .mapSetFloatArray = mapSetFloatArray,
    .mapGetData = mapGetData,
    .mapGetDataSize = mapGetDataSize,
    .mapGetDataTypeHint = mapGetDataTypeHint,
    .mapSetData = mapSetData,
    .mapGetNode = mapGetNode,
    .mapSetNode = mapSetNode,
    .mapConsumeNode = mapConsumeNode,
    .mapGetFrame = mapGetFrame,
    .mapSetFrame = mapSetFrame,
    .mapConsumeFrame = mapConsumeFrame,
    .mapGetFunction = mapGetFunction,
    .mapSetFunction = mapSetFunction,
    .mapConsumeFunction = mapConsumeFunction,
    .registerFunction = registerFunction,
    .getPluginByID = getPluginByID,
    .getPluginByNamespace = getPluginByNamespace,
    .getNextPlugin = getNextPlugin,
    .getPluginName = getPluginName,
    .getPluginID = getPluginID,
    .getPluginNamespace = getPluginNamespace,
    .getNextPluginFunction = getNextPluginFunction,
    .getPluginFunctionByName = getPluginFunctionByName,
    .getPluginFunctionName = getPluginFunctionName,
    .getPluginFunctionArguments = getPluginFunctionArguments,
    .getPluginFunctionReturnType = getPluginFunctionReturnType,
    .getPluginPath = getPluginPath,
    .getPluginVersion = getPluginVersion,
    .invoke = invoke,
    .createCore = createCore,
    .freeCore = freeCore,
    .setMaxCacheSize = setMaxCacheSize,
    .setThreadCount = unsupportedSlot<"setThreadCount", decltype(vs4::VSAPI::setThreadCount)>,
    .getCoreInfo = getCoreInfo,
    .getAPIVersion = getAPIVersion,
    .logMessage = logMessage,
    .addLogHandler = unsupportedSlot<"addLogHandler", decltype(vs4::VSAPI::addLogHandler)>,
    .removeLogHandler = unsupportedSlot<"removeLogHandler", decltype(vs4::VSAPI::removeLogHandler)>,
};

}  // namespace

// The table is constant and static, so the pointer stays valid for the whole process and can be
// shared between threads.
const vs4::VSAPI* apiV4() { return &TABLE; }

const vs4::VSVideoFormat* toV4(const Format& format) {
    // Guards the table below, since frames and nodes on different threads may ask for a format at
    // once.
    static std::mutex mutex;
    // Entries are added but never removed, and each struct has its own allocation, so a library
    // may keep the returned pointer.
    static std::map<Format, std::unique_ptr<vs4::VSVideoFormat>> formats;
    std::lock_guard lock(mutex);
    // Indexing adds an empty slot for a format not seen before, and that emptiness is the sign to
    // fill it in.
    auto& slot = formats[format];
    if (!slot) {
        slot = std::make_unique<vs4::VSVideoFormat>();
        slot->colorFamily = familyToV4(format.colorFamily);
        slot->sampleType = format.sampleType == SampleType::Float ? vs4::stFloat : vs4::stInteger;
        slot->bitsPerSample = format.bitsPerSample;
        // Derived from the core format, like numPlanes below, and compared again by toCoreFormat
        // when a library passes the struct back.
        slot->bytesPerSample = format.bytesPerSample();
        slot->subSamplingW = format.subSamplingW;
        slot->subSamplingH = format.subSamplingH;
        slot->numPlanes = format.numPlanes();
    }
    return slot.get();
}

std::optional<Format> toCoreFormat(const vs4::VSVideoFormat& format) {
    std::optional<Format> f = formatFromFields(format.colorFamily, format.sampleType, format.bitsPerSample,
                                               format.subSamplingW, format.subSamplingH);
    // A struct filled in by hand must also have its derived fields right: 16-bit samples with
    // bytesPerSample 1 are refused, though the five main fields are valid.
    if (f && (format.bytesPerSample != f->bytesPerSample() || format.numPlanes != f->numPlanes())) return std::nullopt;
    return f;
}

void runEntryV4(Plugin& plugin, void* entry) {
    // Set before the entry point runs, because the library configures the plugin and registers its
    // functions from inside that call.
    plugin.api = ApiVersion::V4;
    // entry must be the address of a function with the VSInitPlugin signature; the cast can't
    // check it.
    reinterpret_cast<vs4::VSInitPlugin>(entry)(toV4(&plugin), &PLUGIN_TABLE);
}

}  // namespace ehost
