/*
 * Puts the version 3 function table in front of the host's own objects. An entry typically unwraps
 * its handles, checks the arguments, calls the shared code that works on cores, nodes, frames and
 * maps, and wraps the result again. A plugin comes in through runEntryV3, which hands it the two
 * registration callbacks; it sees the whole table later, when one of its functions or filters is
 * called. createFilter wraps a plugin's callbacks in an adapter owned by the node, so that frame
 * requests reach them in version 3 terms. Formats are the one state kept here: a registry shared
 * by the whole process gives each distinct format one lasting address, and pointers from elsewhere
 * are refused.
 */
#include "face_v3.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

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

// Declared ahead of its definition because the callbacks below pass its address to plugins, while
// the definition must follow the functions it lists.
extern const vs3::VSAPI TABLE;

constexpr HostApiVersion API{3, 2};
// The major number sits above the low 16 bits: 3.2 becomes (3 << 16) | 2 = 196610.
constexpr int API_VERSION = (API.major << 16) | API.minor;

// ---- formats ----

struct FormatRegistry {
    // Guards both maps, which change together; toV3 and toCoreFormat hold it for their whole
    // lookup.
    std::mutex mutex;
    // Owns the structs handed to plugins. They sit behind unique_ptr and no entry is erased, so an
    // address stays good while the map grows and after any core is freed.
    std::map<Format, std::unique_ptr<vs3::VSFormat>> byFormat;
    // The way back from a handed-out pointer. The lookup compares addresses only, so a foreign
    // pointer is refused without being read.
    std::map<const vs3::VSFormat*, Format> byPointer;
};

// Built on first use, which the language makes safe across threads, and shared by all cores.
FormatRegistry& formatRegistry() {
    static FormatRegistry registry;
    return registry;
}

std::optional<ColorFamily> familyFromV3(int family) {
    switch (family) {
    case vs3::cmGray: return ColorFamily::Gray;
    case vs3::cmRGB: return ColorFamily::RGB;
    case vs3::cmYUV: return ColorFamily::YUV;
    case vs3::cmYCoCg: return ColorFamily::YCoCg;
    default: return std::nullopt;  // cmCompat formats are presets only
    }
}

int familyToV3(ColorFamily family) {
    switch (family) {
    case ColorFamily::Gray: return vs3::cmGray;
    case ColorFamily::RGB: return vs3::cmRGB;
    case ColorFamily::YUV: return vs3::cmYUV;
    case ColorFamily::YCoCg: return vs3::cmYCoCg;
    }
    // The switch has no default, so a value that matches no case ends up here.
    return 0;
}

vs3::VSVideoInfo videoInfoToV3(const VideoInfo& vi) {
    vs3::VSVideoInfo out{};
    // A clip without a fixed format is shown to the plugin as a null format pointer;
    // toCoreVideoInfo does the reverse.
    out.format = vi.format ? ehost::toV3(*vi.format) : nullptr;
    out.fpsNum = vi.fpsNum;
    out.fpsDen = vi.fpsDen;
    out.width = vi.width;
    out.height = vi.height;
    out.numFrames = vi.numFrames;
    out.flags = vi.flags;
    return out;
}

// ---- the core ----

vs3::VSCore* VS_CC createCore(int threads) {
    // Only the thread count can be chosen through the table. The other options keep their
    // defaults, so frame checks are on and frame memory is not reused.
    CoreOptions options;
    options.threads = threads;
    return toV3(newCore(options));
}

// The report has no other way out of a function that returns nothing, so it goes to standard
// error; an empty one prints nothing. The handle is dead afterwards.
void VS_CC freeCore(vs3::VSCore* core) {
    std::string report = ehost::freeCore(unwrap(core));
    if (!report.empty()) std::fprintf(stderr, "embedded host report:\n%s", report.c_str());
}

const vs3::VSCoreInfo* VS_CC getCoreInfo(vs3::VSCore* handle) {
    // Valid until the next call on this thread; the figures can change.
    thread_local vs3::VSCoreInfo info;
    Core& core = *unwrap(handle);
    info.versionString = "Hushlet embedded host";
    info.core = 1;
    info.api = API_VERSION;
    info.numThreads = core.options.threads;
    info.maxFramebufferSize = core.maxFramebufferSize;
    // No usage is measured for this field, so a client must not read the zero as a sign that no
    // frames are alive.
    info.usedFramebufferSize = 0;
    return &info;
}

// Zero or a negative size changes nothing and returns the current figure, so a call with 0 works
// as a query: on a new core it gives 1 << 30, that is 1073741824.
int64_t VS_CC setMaxCacheSize(int64_t bytes, vs3::VSCore* core) {
    // There is no frame cache; the figure is only kept for getCoreInfo.
    if (bytes > 0) unwrap(core)->maxFramebufferSize = bytes;
    return unwrap(core)->maxFramebufferSize;
}

// ---- references ----

const vs3::VSFrameRef* VS_CC cloneFrameRef(const vs3::VSFrameRef* f) { return toV3(addFrameRef(unwrap(f))); }
// A clone adds a reference that its holder must give back with the matching free function, or the
// object shows up in the leak report.
vs3::VSNodeRef* VS_CC cloneNodeRef(vs3::VSNodeRef* node) { return toV3(addNodeRef(unwrap(node))); }
vs3::VSFuncRef* VS_CC cloneFuncRef(vs3::VSFuncRef* f) { return toV3(addFunctionRef(unwrap(f))); }
void VS_CC freeFrame(const vs3::VSFrameRef* f) { releaseFrame(unwrap(f)); }
void VS_CC freeNode(vs3::VSNodeRef* node) { releaseNode(unwrap(node)); }
void VS_CC freeFunc(vs3::VSFuncRef* f) { releaseFunction(unwrap(f)); }

// ---- frames ----

vs3::VSFrameRef* VS_CC newVideoFrame(const vs3::VSFormat* format, int width, int height, const vs3::VSFrameRef* propSrc,
                                     vs3::VSCore* core) {
    // The format is looked up before the frame is made, so a pointer that registerFormat did not
    // hand out aborts here.
    Frame* f = newFrame(*unwrap(core), toCoreFormat(format, "newVideoFrame"), width, height, "newVideoFrame");
    // Only the properties come from propSrc, copied as a whole map; the planes stay unwritten
    // until the filter fills them.
    if (propSrc) f->props = unwrap(propSrc)->props;
    return toV3(f);
}

vs3::VSFrameRef* VS_CC newVideoFrame2(const vs3::VSFormat* format, int width, int height,
                                      const vs3::VSFrameRef** planeSrc, const int* planes,
                                      const vs3::VSFrameRef* propSrc, vs3::VSCore* core) {
    Format f = toCoreFormat(format, "newVideoFrame2");
    // Starts as all null, so a null planeSrc means that no plane has a source. The three places
    // rest on a format having at most three planes.
    const Frame* sources[3] = {};
    // Reads only as many entries as the format has planes: for a gray format the caller's array
    // needs one element.
    for (int i = 0; planeSrc && i < f.numPlanes(); ++i) sources[i] = unwrap(planeSrc[i]);
    return toV3(
        newFrameFromPlanes(*unwrap(core), f, width, height, sources, planes, propSrc ? unwrap(propSrc) : nullptr));
}

vs3::VSFrameRef* VS_CC copyFrame(const vs3::VSFrameRef* f, vs3::VSCore* core) {
    return toV3(ehost::copyFrame(*unwrap(core), *unwrap(f)));
}

void VS_CC copyFrameProps(const vs3::VSFrameRef* src, vs3::VSFrameRef* dst, vs3::VSCore*) {
    // Checked before anything changes, so a frame that others may already be reading aborts the
    // call instead of changing under them. The assignment then replaces the whole map: keys that
    // only dst had are gone.
    checkWritable(*unwrap(dst), "copyFrameProps");
    unwrap(dst)->props = unwrap(src)->props;
}

int VS_CC getStride(const vs3::VSFrameRef* f, int plane) {
    // Must come before the indexing below, which has no bounds check of its own. The other plane
    // accessors keep the same order.
    checkPlane(*unwrap(f), plane, "getStride");
    // Rows are padded, so callers must step by this figure and not by width times bytes per
    // sample. Version 3 returns it as an int, hence the cast.
    return static_cast<int>(unwrap(f)->planes[plane].stride);
}

const uint8_t* VS_CC getReadPtr(const vs3::VSFrameRef* f, int plane) {
    checkPlane(*unwrap(f), plane, "getReadPtr");
    return unwrap(f)->planes[plane].data;
}

uint8_t* VS_CC getWritePtr(vs3::VSFrameRef* f, int plane) {
    checkPlane(*unwrap(f), plane, "getWritePtr");
    // Reading needs only a valid plane; a writable pointer also needs a frame that has not been
    // handed out yet.
    checkWritable(*unwrap(f), "getWritePtr");
    return unwrap(f)->planes[plane].data;
}

// Comes from the registry, so frames of equal format return the same pointer and a plugin may
// compare formats by address.
const vs3::VSFormat* VS_CC getFrameFormat(const vs3::VSFrameRef* f) { return ehost::toV3(unwrap(f)->format); }

int VS_CC getFrameWidth(const vs3::VSFrameRef* f, int plane) {
    checkPlane(*unwrap(f), plane, "getFrameWidth");
    // The plane's own width, not the frame's: with subSamplingW 1, a frame 640 wide has 320 here
    // for plane 1.
    return unwrap(f)->planes[plane].width;
}

int VS_CC getFrameHeight(const vs3::VSFrameRef* f, int plane) {
    checkPlane(*unwrap(f), plane, "getFrameHeight");
    return unwrap(f)->planes[plane].height;
}

// Points at the map inside the frame, not at a copy. It is good only while the frame is held and
// must not be passed to freeMap.
const vs3::VSMap* VS_CC getFramePropsRO(const vs3::VSFrameRef* f) { return toV3(&unwrap(f)->props); }

vs3::VSMap* VS_CC getFramePropsRW(vs3::VSFrameRef* f) {
    checkWritable(*unwrap(f), "getFramePropsRW");
    return toV3(&unwrap(f)->props);
}

// Returns null, without aborting, for an unknown family or sample type and for a combination that
// isValidFormat rejects. Registering the same format twice gives the same pointer. The core
// argument is ignored because the registry belongs to the process.
const vs3::VSFormat* VS_CC registerFormat(int colorFamily, int sampleType, int bitsPerSample, int subSamplingW,
                                          int subSamplingH, vs3::VSCore*) {
    std::optional<ColorFamily> family = familyFromV3(colorFamily);
    if (!family || (sampleType != vs3::stInteger && sampleType != vs3::stFloat)) return nullptr;
    Format format{*family, sampleType == vs3::stFloat ? SampleType::Float : SampleType::Integer, bitsPerSample,
                  subSamplingW, subSamplingH};
    return isValidFormat(format) ? ehost::toV3(format) : nullptr;
}

// ---- filters ----

FilterMode filterModeFromV3(int mode) {
    switch (mode) {
    case vs3::fmParallel: return FilterMode::Parallel;
    case vs3::fmParallelRequests: return FilterMode::ParallelRequests;
    case vs3::fmUnordered: return FilterMode::Unordered;
    case vs3::fmSerial: return FilterMode::Serial;
    // fatal does not return, so no value is needed after it. createFilter converts the mode while
    // it builds the arguments of newNode, so a bad mode stops before a node exists.
    default: fatal("createFilter: invalid filter mode " + std::to_string(mode));
    }
}

int reasonToV3(Activation reason) {
    switch (reason) {
    case Activation::Initial: return vs3::arInitial;
    case Activation::AllFramesReady: return vs3::arAllFramesReady;
    case Activation::Error: return vs3::arError;
    }
    // A reason that matches no case is passed on as an error, so the filter does not try to
    // produce a frame.
    return vs3::arError;
}

// Lets the scheduler drive a version 3 filter through the common FilterCallbacks interface. It
// keeps the plugin's three raw values and adds the core handle and the table, which the callbacks
// expect as arguments.
class V3Filter final : public FilterCallbacks {
public:
    V3Filter(vs3::VSFilterGetFrame getFrameFn, vs3::VSFilterFree freeFn, void* data, vs3::VSCore* core)
        : instanceData(data), getFrame_(getFrameFn), free_(freeFn), core_(core) {}

    Frame* getFrame(int n, Activation reason, void** frameData, FrameContext& context) override {
        // The filter gets the address of instanceData, so it may replace the pointer as init can.
        // The frame it returns is passed on as it is; no reference is added here.
        return unwrap(getFrame_(n, reasonToV3(reason), &instanceData, frameData, toV3(&context), core_, &TABLE));
    }
    void free() override {
        // A filter with nothing to release may register a null free callback.
        if (free_) free_(instanceData, core_, &TABLE);
    }

    void* instanceData;  // init and getFrame get its address, free its value

private:
    vs3::VSFilterGetFrame getFrame_;
    vs3::VSFilterFree free_;
    vs3::VSCore* core_;
};

void VS_CC createFilter(const vs3::VSMap* in, vs3::VSMap* out, const char* name, vs3::VSFilterInit init,
                        vs3::VSFilterGetFrame getFrame, vs3::VSFilterFree free, int filterMode, int /*flags*/,
                        void* instanceData, vs3::VSCore* core) {
    std::string filterName = name ? name : "";
    if (!init || !getFrame) fatal("createFilter: filter '" + filterName + "' has no init or getFrame callback");
    auto callbacks = std::make_unique<V3Filter>(getFrame, free, instanceData, core);
    // The node takes ownership of the callbacks on the next line, but init still needs the address
    // of instanceData. Moving the unique_ptr leaves the object where it is, so this reference
    // stays good.
    V3Filter& filter = *callbacks;
    Node* node = newNode(*unwrap(core), filterName, filterModeFromV3(filterMode), std::move(callbacks));
    // Runs before the node is visible in out. What init stores through the address of instanceData
    // is what getFrame and free see later, and the node handle is there for its call to
    // setVideoInfo.
    init(const_cast<vs3::VSMap*>(in), out, &filter.instanceData, reinterpret_cast<vs3::VSNode*>(node), core, &TABLE);
    // init returns nothing, so an error set on the output map is how it reports failure. This must
    // be checked before the video info, which a failed init may not have set.
    if (unwrap(out)->error()) {
        // As in real hosts, a filter whose init failed is dropped without its free callback.
        discardNode(node);
        return;
    }
    if (!node->hasVideoInfo) fatal("createFilter: filter '" + filterName + "' did not call setVideoInfo in its init");
    // Adds no reference, unlike writeElement: the one the new node came with passes to the map.
    // Appending lets a function that creates several filters return them all under "clip".
    unwrap(out)->set<Node*>("clip", node, AppendMode::Append);
}

const vs3::VSVideoInfo* VS_CC getVideoInfo(vs3::VSNodeRef* handle) {
    Node& node = *unwrap(handle);
    checkLive(node, "getVideoInfo");
    // The converted struct is stored with the node, so the returned pointer outlasts this call; a
    // local copy would not.
    return &node.views.get<vs3::VSVideoInfo>(FACE_V3, [&node] { return videoInfoToV3(node.vi); });
}

// Exactly one output is accepted: 2 is reported as unsupported and 0 is a fatal error. The info is
// converted into the host's own type, so the plugin may pass a local struct.
void VS_CC setVideoInfo(const vs3::VSVideoInfo* vi, int numOutputs, vs3::VSNode* node) {
    if (numOutputs > 1) reportUnsupported("setVideoInfo with several outputs");
    if (numOutputs < 1) fatal("setVideoInfo: " + std::to_string(numOutputs) + " outputs");
    setNodeVideoInfo(*unwrap(node), toCoreVideoInfo(*vi, "setVideoInfo"));
}

// ---- frame requests ----

const vs3::VSFrameRef* VS_CC getFrame(int n, vs3::VSNodeRef* node, char* errorMsg, int bufSize) {
    std::string error;
    Frame* frame = getFrameSync(*unwrap(node), n, &error);
    // The text is cut to fit: a bufSize of 16 keeps 15 characters and the ending zero. A null
    // buffer or a size of zero skips the message, and the null frame alone tells of the failure.
    if (!frame && errorMsg && bufSize > 0) std::snprintf(errorMsg, static_cast<size_t>(bufSize), "%s", error.c_str());
    return toV3(frame);
}

void VS_CC getFrameAsync(int n, vs3::VSNodeRef* node, vs3::VSFrameDoneCallback callback, void* userData) {
    // Captures by value, because the request can finish after this function has returned. The
    // callback gets either a frame or an error text; the text belongs to the host's string, so the
    // client must copy it to keep it.
    requestClientFrame(*unwrap(node), n, [=](Frame* frame, const std::string& error) {
        callback(userData, toV3(frame), n, node, frame ? nullptr : error.c_str());
    });
}

const vs3::VSFrameRef* VS_CC getFrameFilter(int n, vs3::VSNodeRef* node, vs3::VSFrameContext* ctx) {
    // The qualified name picks the scheduler's function instead of this table entry of the same
    // name, and the context comes first there.
    return toV3(ehost::getFrameFilter(*unwrap(ctx), *unwrap(node), n));
}

void VS_CC requestFrameFilter(int n, vs3::VSNodeRef* node, vs3::VSFrameContext* ctx) {
    ehost::requestFrameFilter(*unwrap(ctx), *unwrap(node), n);
}

void VS_CC releaseFrameEarly(vs3::VSNodeRef* node, int n, vs3::VSFrameContext* ctx) {
    ehost::releaseFrameEarly(*unwrap(ctx), *unwrap(node), n);
}

void VS_CC setFilterError(const char* errorMessage, vs3::VSFrameContext* ctx) {
    ehost::setFilterError(*unwrap(ctx), errorMessage);
}

// setVideoInfo refuses more than one output, so 0 is the only index there can be.
int VS_CC getOutputIndex(vs3::VSFrameContext*) { return 0; }

// ---- functions ----

vs3::VSFuncRef* VS_CC createFunc(vs3::VSPublicFunction func, void* userData, vs3::VSFreeFuncData free,
                                 vs3::VSCore* core, const vs3::VSAPI* vsapi) {
    // Keeps the core and the table given at creation, and passes these to func on each call.
    auto call = [=](const Map& in, Map& out) { func(toV3(&in), toV3(&out), userData, core, vsapi); };
    auto freeData = [=] {
        // The cleanup is optional; without it userData stays the creator's to release.
        if (free) free(userData);
    };
    return toV3(newFunction(*unwrap(core), call, freeData));
}

// The core and table arguments are ignored, since the function carries its own from createFunc.
// Both maps are dereferenced and must not be null.
void VS_CC callFunc(vs3::VSFuncRef* func, const vs3::VSMap* in, vs3::VSMap* out, vs3::VSCore*, const vs3::VSAPI*) {
    unwrap(func)->call(*unwrap(in), *unwrap(out));
}

// ---- plugins ----

void VS_CC configPlugin(const char* identifier, const char* ns, const char* name, int apiVersion, int readonly,
                        vs3::VSPlugin* handle) {
    // The 0 fills a parameter for which version 3 has no argument. The host's own version goes
    // along beside the one the plugin asks for.
    configurePlugin(*unwrap(handle), identifier, ns, name, 0, apiVersion, API, readonly != 0);
}

void VS_CC registerFunction(const char* name, const char* args, vs3::VSPublicFunction argsFunc, void* functionData,
                            vs3::VSPlugin* handle) {
    Plugin& plugin = *unwrap(handle);
    vs3::VSCore* core = toV3(plugin.core);
    // Wraps the plugin's function in a call on the host's own maps, so that invoking it needs no
    // knowledge of the face. No free callback comes with functionData, so it must stay usable as
    // long as the function can be called.
    registerPluginFunction(plugin, name, args, nullptr, [=](const Map& in, Map& out) {
        argsFunc(toV3(&in), toV3(&out), functionData, core, &TABLE);
    });
}

vs3::VSPlugin* VS_CC getPluginById(const char* identifier, vs3::VSCore* core) {
    // A null identifier is looked up as an empty string, because building a std::string from a
    // null pointer is undefined.
    return toV3(findPluginById(*unwrap(core), identifier ? identifier : ""));
}

vs3::VSPlugin* VS_CC getPluginByNs(const char* ns, vs3::VSCore* core) {
    return toV3(findPluginByNamespace(*unwrap(core), ns ? ns : ""));
}

DataValue text(std::string s) { return DataValue{std::move(s), DataHint::Utf8}; }

// Each plugin is one key, its identifier, with namespace, identifier and name joined by
// semicolons: namespace "a", identifier "b" and name "C" give "a;b;C". The caller owns the map and
// releases it with freeMap.
vs3::VSMap* VS_CC getPlugins(vs3::VSCore* core) {
    Map* out = createRegisteredMap();
    for (Plugin* p : listPlugins(*unwrap(core)))
        out->set(p->identifier, text(p->ns + ";" + p->identifier + ";" + p->name), AppendMode::Replace);
    return toV3(out);
}

vs3::VSMap* VS_CC getFunctions(vs3::VSPlugin* handle) {
    Plugin& plugin = *unwrap(handle);
    Map* out = createRegisteredMap();
    // Held for the whole walk over the functions. The mutex is not recursive, so nothing called in
    // the loop may lock the core again.
    std::lock_guard lock(plugin.core->mutex);
    for (auto& [name, function] : plugin.functions)
        out->set(name, text(name + ";" + function.arguments), AppendMode::Replace);
    return toV3(out);
}

// Points into the plugin's own string, so the caller must not free it.
const char* VS_CC getPluginPath(const vs3::VSPlugin* plugin) { return unwrap(plugin)->path.c_str(); }

vs3::VSMap* VS_CC invoke(vs3::VSPlugin* plugin, const char* name, const vs3::VSMap* args) {
    // A plugin lookup that found nothing is the likely source of a null here, so it stops with a
    // clear message before the handle is dereferenced.
    if (!plugin) fatal("invoke: no plugin given");
    return toV3(invokeFunction(*unwrap(plugin), name ? name : "", *unwrap(args)));
}

// ---- maps ----

vs3::VSMap* VS_CC createMap() { return toV3(createRegisteredMap()); }
// For maps the caller owns, such as those from createMap, getPlugins and getFunctions; a frame's
// property map goes with its frame.
void VS_CC freeMap(vs3::VSMap* map) { freeRegisteredMap(unwrap(map)); }
void VS_CC clearMap(vs3::VSMap* map) { unwrap(map)->clear(); }

void VS_CC setError(vs3::VSMap* map, const char* errorMessage) {
    // A null message still sets an error, with a stock text, so the failure is not lost.
    unwrap(map)->setError(errorMessage ? errorMessage : "Error: no error specified");
}

const char* VS_CC getError(const vs3::VSMap* map) {
    const std::string* error = unwrap(map)->error();
    // Null means that no error is set, which makes this the test for failure too. The text belongs
    // to the map.
    return error ? error->c_str() : nullptr;
}

int VS_CC propNumKeys(const vs3::VSMap* map) { return unwrap(map)->numKeys(); }

const char* VS_CC propGetKey(const vs3::VSMap* map, int index) {
    const std::string* key = unwrap(map)->keyAt(index);
    // Valid indexes run from 0 to propNumKeys - 1; there is no error value to return for others,
    // so they abort.
    if (!key) fatal("propGetKey: index " + std::to_string(index) + " out of bounds");
    return key->c_str();
}

int VS_CC propNumElements(const vs3::VSMap* map, const char* key) { return unwrap(map)->numElements(key); }

char VS_CC propGetType(const vs3::VSMap* map, const char* key) {
    switch (unwrap(map)->type(key)) {
    case ValueType::Unset: return vs3::ptUnset;
    case ValueType::Int: return vs3::ptInt;
    case ValueType::Float: return vs3::ptFloat;
    case ValueType::Data: return vs3::ptData;
    case ValueType::Node: return vs3::ptNode;
    case ValueType::Frame: return vs3::ptFrame;
    case ValueType::Function: return vs3::ptFunction;
    }
    return vs3::ptUnset;
}

// A failed read with no error pointer is the caller's fatal error, as in real hosts.
void reportReadFault(const char* caller, const char* key, int error, int* errorOut) {
    // Written on success too, as 0, so the caller need not clear the variable before the read.
    if (errorOut) {
        *errorOut = error;
        return;
    }
    if (error == 0) return;
    const char* why = error == GET_UNSET  ? "a missing key"
                      : error == GET_TYPE ? "a wrong type"
                                          : "an out of bounds index";
    fatal(std::string(caller) + ": property read unsuccessful due to " + why + " but no error output: '" + key + "'");
}

// Common to the readers of a single element; T selects the stored type. The result points into the
// map, or is null when the read failed and the caller gave an error pointer.
template <class T>
const T* readElement(const vs3::VSMap* map, const char* key, int index, int* errorOut, const char* caller) {
    const Map& m = *unwrap(map);
    // Aborts even when the caller gave an error pointer: a map with an error set holds no results,
    // so its error has to be looked at first.
    if (m.error())
        fatal(std::string(caller) + ": read of key '" + key + "' from a map with an error set: " + *m.error());
    int error = 0;
    const T* value = m.get<T>(key, index, &error);
    reportReadFault(caller, key, error, errorOut);
    return value;
}

// Returns the address of the first element in the map's own storage. It carries no length, which
// the caller gets from propNumElements, and a change to the map can make it invalid.
template <class T>
const T* readArray(const vs3::VSMap* map, const char* key, int* errorOut, const char* caller) {
    int error = 0;
    const std::vector<T>* values = unwrap(map)->getAll<T>(key, &error);
    reportReadFault(caller, key, error, errorOut);
    return values ? values->data() : nullptr;
}

int64_t VS_CC propGetInt(const vs3::VSMap* map, const char* key, int index, int* error) {
    const int64_t* v = readElement<int64_t>(map, key, index, error, "propGetInt");
    // A failed read also gives 0, so only the error output tells it from a stored 0.
    return v ? *v : 0;
}

double VS_CC propGetFloat(const vs3::VSMap* map, const char* key, int index, int* error) {
    const double* v = readElement<double>(map, key, index, error, "propGetFloat");
    return v ? *v : 0.0;
}

const char* VS_CC propGetData(const vs3::VSMap* map, const char* key, int index, int* error) {
    const DataValue* v = readElement<DataValue>(map, key, index, error, "propGetData");
    // The bytes are followed by a zero, but may contain zeros themselves; propGetDataSize gives
    // the true length. The pointer belongs to the map.
    return v ? v->bytes.c_str() : nullptr;
}

int VS_CC propGetDataSize(const vs3::VSMap* map, const char* key, int index, int* error) {
    const DataValue* v = readElement<DataValue>(map, key, index, error, "propGetDataSize");
    // Does not count the ending zero: "abc" gives 3.
    return v ? static_cast<int>(v->bytes.size()) : 0;
}

vs3::VSNodeRef* VS_CC propGetNode(const vs3::VSMap* map, const char* key, int index, int* error) {
    Node* const* v = readElement<Node*>(map, key, index, error, "propGetNode");
    // Returns a new reference that the caller must free, unlike propGetData, whose result stays
    // the map's. Frames and functions are handled the same way.
    return v ? toV3(addNodeRef(*v)) : nullptr;
}

const vs3::VSFrameRef* VS_CC propGetFrame(const vs3::VSMap* map, const char* key, int index, int* error) {
    Frame* const* v = readElement<Frame*>(map, key, index, error, "propGetFrame");
    return v ? toV3(addFrameRef(*v)) : nullptr;
}

vs3::VSFuncRef* VS_CC propGetFunc(const vs3::VSMap* map, const char* key, int index, int* error) {
    Function* const* v = readElement<Function*>(map, key, index, error, "propGetFunc");
    return v ? toV3(addFunctionRef(*v)) : nullptr;
}

const int64_t* VS_CC propGetIntArray(const vs3::VSMap* map, const char* key, int* error) {
    return readArray<int64_t>(map, key, error, "propGetIntArray");
}

const double* VS_CC propGetFloatArray(const vs3::VSMap* map, const char* key, int* error) {
    return readArray<double>(map, key, error, "propGetFloatArray");
}

int VS_CC propDeleteKey(vs3::VSMap* map, const char* key) { return unwrap(map)->erase(key) ? 1 : 0; }

// Overloads under one name, so that the writeElement template can take a reference without knowing
// which of the three kinds it has.
Node* takeReference(Node* node) { return addNodeRef(node); }
Frame* takeReference(Frame* frame) { return addFrameRef(frame); }
Function* takeReference(Function* function) { return addFunctionRef(function); }

// Sets with the version 3 append modes; the map takes a reference of its own to
// a node, frame or function. paTouch only makes sure the key exists.
template <class T>
int writeElement(vs3::VSMap* map, const char* key, T value, int append, ValueType type, const char* caller) {
    if (append != vs3::paReplace && append != vs3::paAppend && append != vs3::paTouch)
        fatal(std::string(caller) + ": invalid append mode " + std::to_string(append));
    Map& m = *unwrap(map);
    // Tested before a reference is taken, so a refused key leaves the count of the node, frame or
    // function as it was.
    if (!isValidKey(key)) return 1;
    // Returns before the value is looked at, so touching a node key with a null node is allowed.
    if (append == vs3::paTouch) return m.touch(key, type) ? 0 : 1;
    if constexpr (std::is_pointer_v<T>) {
        if (!value) fatal(std::string(caller) + ": nothing to set under '" + key + "'");
        // The added reference becomes the map's, and the caller keeps and later frees its own.
        value = takeReference(value);
    }
    // 0 means success and 1 that the map refused the value, the reverse of the bool that set
    // returns.
    return m.set(key, std::move(value), append == vs3::paAppend ? AppendMode::Append : AppendMode::Replace) ? 0 : 1;
}

int VS_CC propSetInt(vs3::VSMap* map, const char* key, int64_t i, int append) {
    return writeElement<int64_t>(map, key, i, append, ValueType::Int, "propSetInt");
}

int VS_CC propSetFloat(vs3::VSMap* map, const char* key, double d, int append) {
    return writeElement<double>(map, key, d, append, ValueType::Float, "propSetFloat");
}

int VS_CC propSetData(vs3::VSMap* map, const char* key, const char* data, int size, int append) {
    DataValue value;
    // A negative size means text up to its ending zero: "abc" with -1 stores 3 bytes, with 2 it
    // stores "ab". Null data stores an empty value whatever the size.
    if (data) value.bytes.assign(data, size < 0 ? std::strlen(data) : static_cast<size_t>(size));
    return writeElement<DataValue>(map, key, std::move(value), append, ValueType::Data, "propSetData");
}

int VS_CC propSetNode(vs3::VSMap* map, const char* key, vs3::VSNodeRef* node, int append) {
    return writeElement<Node*>(map, key, unwrap(node), append, ValueType::Node, "propSetNode");
}

int VS_CC propSetFrame(vs3::VSMap* map, const char* key, const vs3::VSFrameRef* f, int append) {
    return writeElement<Frame*>(map, key, unwrap(f), append, ValueType::Frame, "propSetFrame");
}

int VS_CC propSetFunc(vs3::VSMap* map, const char* key, vs3::VSFuncRef* func, int append) {
    return writeElement<Function*>(map, key, unwrap(func), append, ValueType::Function, "propSetFunc");
}

int VS_CC propSetIntArray(vs3::VSMap* map, const char* key, const int64_t* i, int size) {
    // Tested before the array is touched, since a negative size would give a range that ends
    // before it starts.
    if (size < 0 || !isValidKey(key)) return 1;
    // Copies the values, so the caller's array may go after the call. With size 0 the vector is
    // empty and the array is not read.
    unwrap(map)->setArray(key, std::vector<int64_t>(i, i + size));
    return 0;
}

int VS_CC propSetFloatArray(vs3::VSMap* map, const char* key, const double* d, int size) {
    if (size < 0 || !isValidKey(key)) return 1;
    unwrap(map)->setArray(key, std::vector<double>(d, d + size));
    return 0;
}

// Designated initializers must follow the order of the members in VSAPI, and a slot left out would
// silently be null. Slots the host does not implement therefore hold a function that names the
// slot, so a call ends in a message and not in a jump through null.
const vs3::VSAPI TABLE = {
    .createCore = createCore,
    .freeCore = freeCore,
    .getCoreInfo = getCoreInfo,
    .cloneFrameRef = cloneFrameRef,
    .cloneNodeRef = cloneNodeRef,
    .cloneFuncRef = cloneFuncRef,
    .freeFrame = freeFrame,
    .freeNode = freeNode,
    .freeFunc = freeFunc,
    .newVideoFrame = newVideoFrame,
    .copyFrame = copyFrame,
    .copyFrameProps = copyFrameProps,
    .registerFunction = registerFunction,
    .getPluginById = getPluginById,
    .getPluginByNs = getPluginByNs,
    .getPlugins = getPlugins,
    .getFunctions = getFunctions,
    .createFilter = createFilter,
    .setError = setError,
    .getError = getError,
    .setFilterError = setFilterError,
    .invoke = invoke,
    // Preset ids beyond the first YUV one are not among the host's published facts,
    // so presets are refused loudly rather than guessed; registerFormat serves all.
    .getFormatPreset = unsupportedSlot<"getFormatPreset", decltype(vs3::VSAPI::getFormatPreset)>,
    .registerFormat = registerFormat,
    .getFrame = getFrame,
    .getFrameAsync = getFrameAsync,
    .getFrameFilter = getFrameFilter,
    .requestFrameFilter = requestFrameFilter,
    // Only meaningful in arFrameReady calls, which this host never makes.
    .queryCompletedFrame = unsupportedSlot<"queryCompletedFrame", decltype(vs3::VSAPI::queryCompletedFrame)>,
    .releaseFrameEarly = releaseFrameEarly,
    .getStride = getStride,
    .getReadPtr = getReadPtr,
    .getWritePtr = getWritePtr,
    .createFunc = createFunc,
    .callFunc = callFunc,
    .createMap = createMap,
    .freeMap = freeMap,
    .clearMap = clearMap,
    .getVideoInfo = getVideoInfo,
    .setVideoInfo = setVideoInfo,
    .getFrameFormat = getFrameFormat,
    .getFrameWidth = getFrameWidth,
    .getFrameHeight = getFrameHeight,
    .getFramePropsRO = getFramePropsRO,
    .getFramePropsRW = getFramePropsRW,
    .propNumKeys = propNumKeys,
    .propGetKey = propGetKey,
    .propNumElements = propNumElements,
    .propGetType = propGetType,
    .propGetInt = propGetInt,
    .propGetFloat = propGetFloat,
    .propGetData = propGetData,
    .propGetDataSize = propGetDataSize,
    .propGetNode = propGetNode,
    .propGetFrame = propGetFrame,
    .propGetFunc = propGetFunc,
    .propDeleteKey = propDeleteKey,
    .propSetInt = propSetInt,
    .propSetFloat = propSetFloat,
    .propSetData = propSetData,
    .propSetNode = propSetNode,
    .propSetFrame = propSetFrame,
    .propSetFunc = propSetFunc,
    .setMaxCacheSize = setMaxCacheSize,
    .getOutputIndex = getOutputIndex,
    .newVideoFrame2 = newVideoFrame2,
    .setMessageHandler = unsupportedSlot<"setMessageHandler", decltype(vs3::VSAPI::setMessageHandler)>,
    .setThreadCount = unsupportedSlot<"setThreadCount", decltype(vs3::VSAPI::setThreadCount)>,
    .getPluginPath = getPluginPath,
    .propGetIntArray = propGetIntArray,
    .propGetFloatArray = propGetFloatArray,
    .propSetIntArray = propSetIntArray,
    .propSetFloatArray = propSetFloatArray,
};

}  // namespace

const vs3::VSAPI* apiV3() { return &TABLE; }

const vs3::VSFormat* toV3(const Format& format) {
    FormatRegistry& registry = formatRegistry();
    std::lock_guard lock(registry.mutex);
    // Inserts an empty slot when the format is new, so the size used for the id below already
    // counts it: the first format gets its family value + 1001, the second its family value +
    // 1002. Since nothing is erased, the number does not repeat.
    auto& slot = registry.byFormat[format];
    if (!slot) {
        slot = std::make_unique<vs3::VSFormat>();
        // Cuts a name that is too long for the fixed array and still ends it with a zero.
        std::snprintf(slot->name, sizeof slot->name, "%s", formatName(format).c_str());
        // Ids of the host's own making, clear of the preset range (family + 10 onward).
        slot->id = familyToV3(format.colorFamily) + 1000 + static_cast<int>(registry.byFormat.size());
        slot->colorFamily = familyToV3(format.colorFamily);
        slot->sampleType = format.sampleType == SampleType::Float ? vs3::stFloat : vs3::stInteger;
        slot->bitsPerSample = format.bitsPerSample;
        slot->bytesPerSample = format.bytesPerSample();
        slot->subSamplingW = format.subSamplingW;
        slot->subSamplingH = format.subSamplingH;
        slot->numPlanes = format.numPlanes();
        // Added under the same lock as the struct, so a pointer a plugin receives can be looked up
        // at once.
        registry.byPointer.emplace(slot.get(), format);
    }
    return slot.get();
}

Format toCoreFormat(const vs3::VSFormat* format, const char* caller) {
    FormatRegistry& registry = formatRegistry();
    std::lock_guard lock(registry.mutex);
    // The address itself must match: a plugin's own copy of a VSFormat is refused even if its
    // fields are equal, and so is null.
    auto it = registry.byPointer.find(format);
    if (it == registry.byPointer.end())
        fatal(std::string(caller) + ": the VSFormat pointer was not obtained from registerFormat");
    return it->second;
}

VideoInfo toCoreVideoInfo(const vs3::VSVideoInfo& vi, const char* caller) {
    VideoInfo out;
    // Null is a legal format here, unlike in toCoreFormat, which would abort on it; it leaves the
    // host's format unset.
    if (vi.format) out.format = toCoreFormat(vi.format, caller);
    out.fpsNum = vi.fpsNum;
    out.fpsDen = vi.fpsDen;
    out.width = vi.width;
    out.height = vi.height;
    out.numFrames = vi.numFrames;
    out.flags = vi.flags;
    return out;
}

void runEntryV3(Plugin& plugin, void* entry) {
    // Set before the entry point runs, so the plugin is already marked as version 3 while it
    // registers itself.
    plugin.api = ApiVersion::V3;
    // The loader gives a bare address, so the caller must be sure that it is a version 3 entry
    // point: the cast checks nothing. The plugin gets the two callbacks directly, and both expect
    // the plugin handle back as their last argument.
    reinterpret_cast<vs3::VSInitPlugin>(entry)(configPlugin, registerFunction, toV3(&plugin));
}

}  // namespace ehost
