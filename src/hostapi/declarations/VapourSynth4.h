// Declarations of the frame server's plugin interface, version 4.0, written from
// the interface's published binary facts. The names, types and slot order are the
// host's own, so the same sources build unchanged against the official header.
#ifndef VAPOURSYNTH4_H
#define VAPOURSYNTH4_H

#include <stddef.h>
#include <stdint.h>

// The major version sits above the low 16 bits and the minor within them, so 4.0 is 4 << 16 =
// 262144. A minor of 65536 or more would spill into the major.
#define VS_MAKE_VERSION(major, minor) (((major) << 16) | (minor))
#define VAPOURSYNTH_API_MAJOR 4
#define VAPOURSYNTH_API_MINOR 0
#define VAPOURSYNTH_API_VERSION VS_MAKE_VERSION(VAPOURSYNTH_API_MAJOR, VAPOURSYNTH_API_MINOR)

#if defined(_WIN32) && !defined(_WIN64)
// On 32-bit Windows the callee removes the arguments from the stack under __stdcall, so callbacks
// and table slots must carry VS_CC on both sides or the stack goes out of step.
#define VS_CC __stdcall
#else
#define VS_CC
#endif

#ifdef __cplusplus
// C linkage keeps C++ mangling off an exported name, so the loader can look it up as plain text.
#define VS_EXTERN_C extern "C"
#else
#define VS_EXTERN_C
#endif

#if defined(_WIN32)
#define VS_EXTERNAL_API(ret) VS_EXTERN_C __declspec(dllexport) ret VS_CC
#else
// Default visibility keeps the entry point exported even when a plugin is built with hidden
// symbols.
#define VS_EXTERNAL_API(ret) VS_EXTERN_C __attribute__((visibility("default"))) ret VS_CC
#endif

// Opaque handles: the types are only declared, so a plugin can hold pointers to them but not copy,
// size or look into them. Access goes through the slots of VSAPI.
typedef struct VSFrame VSFrame;
typedef struct VSNode VSNode;
typedef struct VSLogHandle VSLogHandle;
typedef struct VSCore VSCore;
typedef struct VSPlugin VSPlugin;
typedef struct VSPluginFunction VSPluginFunction;
typedef struct VSFunction VSFunction;
typedef struct VSMap VSMap;
typedef struct VSFrameContext VSFrameContext;
// Named ahead of their definitions because the callback types take pointers to these tables, while
// the tables hold those callbacks.
typedef struct VSPLUGINAPI VSPLUGINAPI;
typedef struct VSAPI VSAPI;

// The numbers of this and the following enums are part of the binary interface and must not
// change. Fields and parameters carry them as plain int, so the size a compiler picks for an enum
// does not matter.
typedef enum VSColorFamily {
    cfUndefined = 0,
    cfGray = 1,
    cfRGB = 2,
    cfYUV = 3
} VSColorFamily;

typedef enum VSSampleType {
    stInteger = 0,
    stFloat = 1
} VSSampleType;

// Given as filterMode when a filter is created. It tells the host how far frame calls may overlap,
// from fmParallel with full overlap to fmFrameState with one frame at a time.
typedef enum VSFilterMode {
    fmParallel = 0,
    fmParallelRequests = 1,
    fmUnordered = 2,
    fmFrameState = 3
} VSFilterMode;

typedef enum VSMediaType {
    mtVideo = 1,
    mtAudio = 2
} VSMediaType;

// The subsampling fields are shifts, not divisors: with 1 in both, a 1920x1080 frame has chroma
// planes of 1920 >> 1 = 960 by 1080 >> 1 = 540.
typedef struct VSVideoFormat {
    int colorFamily;
    int sampleType;
    int bitsPerSample;
    int bytesPerSample;
    int subSamplingW;
    int subSamplingH;
    int numPlanes;
} VSVideoFormat;

// channelLayout is a bit mask with one bit for each channel, so a mask with two bits set goes with
// numChannels 2. That is why queryAudioFormat takes the mask and no count.
typedef struct VSAudioFormat {
    int sampleType;
    int bitsPerSample;
    int bytesPerSample;
    int numChannels;
    uint64_t channelLayout;
} VSAudioFormat;

typedef enum VSPropertyType {
    ptUnset = 0,
    ptInt = 1,
    ptFloat = 2,
    ptData = 3,
    ptFunction = 4,
    ptVideoNode = 5,
    ptAudioNode = 6,
    ptVideoFrame = 7,
    ptAudioFrame = 8
} VSPropertyType;

// Getters report these through their int *error argument. Success is 0, so a caller can test the
// value as a truth value.
typedef enum VSMapPropertyError {
    peSuccess = 0,
    peUnset = 1,
    peType = 2,
    peError = 3,
    peIndex = 4
} VSMapPropertyError;

// Passed as the append argument of the map setters: maReplace drops the values already under the
// key, maAppend adds after them.
typedef enum VSMapAppendMode {
    maReplace = 0,
    maAppend = 1
} VSMapAppendMode;

// The caller provides the storage and getCoreInfo fills it in, so both sides must agree on the
// field order and sizes.
typedef struct VSCoreInfo {
    const char *versionString;
    int core;
    int api;
    int numThreads;
    int64_t maxFramebufferSize;
    int64_t usedFramebufferSize;
} VSCoreInfo;

// The format is embedded by value. On 64-bit targets it takes 7 * 4 = 28 bytes, so 4 bytes of
// padding follow and fpsNum starts at offset 32; moving a field would shift all that come after
// it.
typedef struct VSVideoInfo {
    VSVideoFormat format;
    int64_t fpsNum;
    int64_t fpsDen;
    int width;
    int height;
    int numFrames;
} VSVideoInfo;

typedef struct VSAudioInfo {
    VSAudioFormat format;
    int sampleRate;
    // 64 bits because a long clip outgrows an int: at 48000 samples a second, 2147483647 samples
    // last about 12.4 hours.
    int64_t numSamples;
    int numFrames;
} VSAudioInfo;

// A frame call starts with arInitial, where it requests its inputs; a later call brings
// arAllFramesReady, or arError when an input failed.
typedef enum VSActivationReason {
    arError = -1,
    arInitial = 0,
    arAllFramesReady = 1
} VSActivationReason;

// Shares the mt prefix and the global scope with VSMediaType, so a new name in either enum must
// not collide with the other.
typedef enum VSMessageType {
    mtDebug = 0,
    mtInformation = 1,
    mtWarning = 2,
    mtCritical = 3,
    mtFatal = 4
} VSMessageType;

// Single bits, to be joined with |: 1 | 2 | 4 = 7 sets all three.
typedef enum VSCoreCreationFlags {
    ccfEnableGraphInspection = 1,
    ccfDisableAutoLoading = 2,
    ccfDisableLibraryUnloading = 4
} VSCoreCreationFlags;

typedef enum VSPluginConfigFlags {
    pcModifiable = 1
} VSPluginConfigFlags;

typedef enum VSDataTypeHint {
    dtUnknown = -1,
    dtBinary = 0,
    dtUtf8 = 1
} VSDataTypeHint;

// Describes which frames a filter asks of one dependency, as a hint for caching. rpStrictSpatial
// promises that frame n needs only frame n of the source.
typedef enum VSRequestPattern {
    rpGeneral = 0,
    rpNoFrameReuse = 1,
    rpStrictSpatial = 2
} VSRequestPattern;

typedef enum VSCacheMode {
    cmAuto = -1,
    cmForceDisable = 0,
    cmForceEnable = 1
} VSCacheMode;

// Filters pass these as an array with its length in numDeps, one entry for each source node.
typedef struct VSFilterDependency {
    VSNode *source;
    int requestPattern;
} VSFilterDependency;

// It returns nothing: results and errors both go into out. userData is the pointer given when the
// function was registered or created.
typedef void (VS_CC *VSPublicFunction)(const VSMap *in, VSMap *out, void *userData, VSCore *core, const VSAPI *vsapi);
// At load time a plugin gets only the small registration table; VSAPI arrives with the later
// calls.
typedef void (VS_CC *VSInitPlugin)(VSPlugin *plugin, const VSPLUGINAPI *vspapi);
typedef void (VS_CC *VSFreeFunctionData)(void *userData);
// instanceData is shared by all frames of the filter, while *frameData belongs to one frame and
// carries state from its first call to its last. A call that has only requested inputs returns
// null.
typedef const VSFrame *(VS_CC *VSFilterGetFrame)(int n, int activationReason, void *instanceData, void **frameData, VSFrameContext *frameCtx, VSCore *core, const VSAPI *vsapi);
typedef void (VS_CC *VSFilterFree)(void *instanceData, VSCore *core, const VSAPI *vsapi);
// On failure f is null and errorMsg holds the reason; otherwise the callback owns the reference f
// and has to free it.
typedef void (VS_CC *VSFrameDoneCallback)(void *userData, const VSFrame *f, int n, VSNode *node, const char *errorMsg);
typedef void (VS_CC *VSLogHandler)(int msgType, const char *msg, void *userData);
typedef void (VS_CC *VSLogHandlerFree)(void *userData);

// Plugins reach a slot by its offset, not its name, so the order and signatures are the contract.
// A slot put in the middle would make built plugins call the wrong function.
struct VSPLUGINAPI {
    int (VS_CC *getAPIVersion)(void);
    int (VS_CC *configPlugin)(const char *identifier, const char *pluginNamespace, const char *name, int pluginVersion, int apiVersion, int flags, VSPlugin *plugin);
    // args is a text such as "clip:vnode;planes:int[]:opt;", with entries ended by semicolons and
    // their parts split by colons.
    int (VS_CC *registerFunction)(const char *name, const char *args, const char *returnType, VSPublicFunction argsFunc, void *functionData, VSPlugin *plugin);
};

// On 64-bit targets slot i lies at byte 8 * i, so createVideoFilter2 is at 8 and setLinearFilter
// at 32.
struct VSAPI {
    // This form puts the new node, or the error, into out; createVideoFilter2 returns the node
    // itself, so its caller owns that reference.
    void (VS_CC *createVideoFilter)(VSMap *out, const char *name, const VSVideoInfo *vi, VSFilterGetFrame getFrame, VSFilterFree free, int filterMode, const VSFilterDependency *dependencies, int numDeps, void *instanceData, VSCore *core);
    VSNode *(VS_CC *createVideoFilter2)(const char *name, const VSVideoInfo *vi, VSFilterGetFrame getFrame, VSFilterFree free, int filterMode, const VSFilterDependency *dependencies, int numDeps, void *instanceData, VSCore *core);
    void (VS_CC *createAudioFilter)(VSMap *out, const char *name, const VSAudioInfo *ai, VSFilterGetFrame getFrame, VSFilterFree free, int filterMode, const VSFilterDependency *dependencies, int numDeps, void *instanceData, VSCore *core);
    VSNode *(VS_CC *createAudioFilter2)(const char *name, const VSAudioInfo *ai, VSFilterGetFrame getFrame, VSFilterFree free, int filterMode, const VSFilterDependency *dependencies, int numDeps, void *instanceData, VSCore *core);
    int (VS_CC *setLinearFilter)(VSNode *node);
    void (VS_CC *setCacheMode)(VSNode *node, int mode);
    void (VS_CC *setCacheOptions)(VSNode *node, int fixedSize, int maxSize, int maxHistorySize);

    void (VS_CC *freeNode)(VSNode *node);
    // Adds a reference that needs its own freeNode; the node goes away with its last reference.
    VSNode *(VS_CC *addNodeRef)(VSNode *node);
    int (VS_CC *getNodeType)(VSNode *node);
    const VSVideoInfo *(VS_CC *getVideoInfo)(VSNode *node);
    const VSAudioInfo *(VS_CC *getAudioInfo)(VSNode *node);

    VSFrame *(VS_CC *newVideoFrame)(const VSVideoFormat *format, int width, int height, const VSFrame *propSrc, VSCore *core);
    // planeSrc and planes run in parallel: entry i names the frame and the plane in it that become
    // plane i of the new frame. A null source leaves that plane uninitialised.
    VSFrame *(VS_CC *newVideoFrame2)(const VSVideoFormat *format, int width, int height, const VSFrame **planeSrc, const int *planes, const VSFrame *propSrc, VSCore *core);
    VSFrame *(VS_CC *newAudioFrame)(const VSAudioFormat *format, int numSamples, const VSFrame *propSrc, VSCore *core);
    VSFrame *(VS_CC *newAudioFrame2)(const VSAudioFormat *format, int numSamples, const VSFrame **channelSrc, const int *channels, const VSFrame *propSrc, VSCore *core);
    void (VS_CC *freeFrame)(const VSFrame *f);
    const VSFrame *(VS_CC *addFrameRef)(const VSFrame *f);
    // Gives a frame that can be written to, where addFrameRef only shares the existing one. The
    // const in the types marks this split between shared and writable frames.
    VSFrame *(VS_CC *copyFrame)(const VSFrame *f, VSCore *core);
    const VSMap *(VS_CC *getFramePropertiesRO)(const VSFrame *f);
    VSMap *(VS_CC *getFramePropertiesRW)(VSFrame *f);

    // In bytes, and possibly more than a row's pixels take, so row y starts at the plane pointer
    // plus y * stride.
    ptrdiff_t (VS_CC *getStride)(const VSFrame *f, int plane);
    const uint8_t *(VS_CC *getReadPtr)(const VSFrame *f, int plane);
    uint8_t *(VS_CC *getWritePtr)(VSFrame *f, int plane);

    const VSVideoFormat *(VS_CC *getVideoFrameFormat)(const VSFrame *f);
    const VSAudioFormat *(VS_CC *getAudioFrameFormat)(const VSFrame *f);
    int (VS_CC *getFrameType)(const VSFrame *f);
    int (VS_CC *getFrameWidth)(const VSFrame *f, int plane);
    int (VS_CC *getFrameHeight)(const VSFrame *f, int plane);
    int (VS_CC *getFrameLength)(const VSFrame *f);

    // No buffer size is passed, so the caller must provide at least 32 bytes.
    int (VS_CC *getVideoFormatName)(const VSVideoFormat *format, char *buffer);
    int (VS_CC *getAudioFormatName)(const VSAudioFormat *format, char *buffer);
    int (VS_CC *queryVideoFormat)(VSVideoFormat *format, int colorFamily, int sampleType, int bitsPerSample, int subSamplingW, int subSamplingH, VSCore *core);
    int (VS_CC *queryAudioFormat)(VSAudioFormat *format, int sampleType, int bitsPerSample, uint64_t channelLayout, VSCore *core);
    uint32_t (VS_CC *queryVideoFormatID)(int colorFamily, int sampleType, int bitsPerSample, int subSamplingW, int subSamplingH, VSCore *core);
    int (VS_CC *getVideoFormatByID)(VSVideoFormat *format, uint32_t id, VSCore *core);

    // Blocks until the frame is there, so it must not be called from a filter's frame call; the
    // error text is cut to bufSize.
    const VSFrame *(VS_CC *getFrame)(int n, VSNode *node, char *errorMsg, int bufSize);
    void (VS_CC *getFrameAsync)(int n, VSNode *node, VSFrameDoneCallback callback, void *userData);
    // Only returns frames that the same frame call asked for earlier through requestFrameFilter.
    const VSFrame *(VS_CC *getFrameFilter)(int n, VSNode *node, VSFrameContext *frameCtx);
    void (VS_CC *requestFrameFilter)(int n, VSNode *node, VSFrameContext *frameCtx);
    void (VS_CC *releaseFrameEarly)(VSNode *node, int n, VSFrameContext *frameCtx);
    void (VS_CC *cacheFrame)(const VSFrame *frame, int n, VSFrameContext *frameCtx);
    void (VS_CC *setFilterError)(const char *errorMessage, VSFrameContext *frameCtx);

    VSFunction *(VS_CC *createFunction)(VSPublicFunction func, void *userData, VSFreeFunctionData free, VSCore *core);
    void (VS_CC *freeFunction)(VSFunction *f);
    VSFunction *(VS_CC *addFunctionRef)(VSFunction *f);
    void (VS_CC *callFunction)(VSFunction *func, const VSMap *in, VSMap *out);

    VSMap *(VS_CC *createMap)(void);
    void (VS_CC *freeMap)(VSMap *map);
    void (VS_CC *clearMap)(VSMap *map);
    void (VS_CC *copyMap)(const VSMap *src, VSMap *dst);

    void (VS_CC *mapSetError)(VSMap *map, const char *errorMessage);
    const char *(VS_CC *mapGetError)(const VSMap *map);

    int (VS_CC *mapNumKeys)(const VSMap *map);
    const char *(VS_CC *mapGetKey)(const VSMap *map, int index);
    int (VS_CC *mapDeleteKey)(VSMap *map, const char *key);
    int (VS_CC *mapNumElements)(const VSMap *map, const char *key);
    int (VS_CC *mapGetType)(const VSMap *map, const char *key);
    int (VS_CC *mapSetEmpty)(VSMap *map, const char *key, int type);

    int64_t (VS_CC *mapGetInt)(const VSMap *map, const char *key, int index, int *error);
    // Clamps to the int range instead of wrapping: 3000000000 comes back as 2147483647.
    int (VS_CC *mapGetIntSaturated)(const VSMap *map, const char *key, int index, int *error);
    // The length is not returned; it comes from mapNumElements.
    const int64_t *(VS_CC *mapGetIntArray)(const VSMap *map, const char *key, int *error);
    int (VS_CC *mapSetInt)(VSMap *map, const char *key, int64_t i, int append);
    int (VS_CC *mapSetIntArray)(VSMap *map, const char *key, const int64_t *i, int size);

    double (VS_CC *mapGetFloat)(const VSMap *map, const char *key, int index, int *error);
    float (VS_CC *mapGetFloatSaturated)(const VSMap *map, const char *key, int index, int *error);
    const double *(VS_CC *mapGetFloatArray)(const VSMap *map, const char *key, int *error);
    int (VS_CC *mapSetFloat)(VSMap *map, const char *key, double d, int append);
    int (VS_CC *mapSetFloatArray)(VSMap *map, const char *key, const double *d, int size);

    const char *(VS_CC *mapGetData)(const VSMap *map, const char *key, int index, int *error);
    int (VS_CC *mapGetDataSize)(const VSMap *map, const char *key, int index, int *error);
    int (VS_CC *mapGetDataTypeHint)(const VSMap *map, const char *key, int index, int *error);
    // A negative size means data ends at its first zero byte; bytes with zeros inside need their
    // real size.
    int (VS_CC *mapSetData)(VSMap *map, const char *key, const char *data, int size, int type, int append);

    VSNode *(VS_CC *mapGetNode)(const VSMap *map, const char *key, int index, int *error);
    int (VS_CC *mapSetNode)(VSMap *map, const char *key, VSNode *node, int append);
    // Takes over the caller's reference even on failure, while mapSetNode adds its own and leaves
    // the caller's to be freed.
    int (VS_CC *mapConsumeNode)(VSMap *map, const char *key, VSNode *node, int append);

    const VSFrame *(VS_CC *mapGetFrame)(const VSMap *map, const char *key, int index, int *error);
    int (VS_CC *mapSetFrame)(VSMap *map, const char *key, const VSFrame *f, int append);
    int (VS_CC *mapConsumeFrame)(VSMap *map, const char *key, const VSFrame *f, int append);

    VSFunction *(VS_CC *mapGetFunction)(const VSMap *map, const char *key, int index, int *error);
    int (VS_CC *mapSetFunction)(VSMap *map, const char *key, VSFunction *func, int append);
    int (VS_CC *mapConsumeFunction)(VSMap *map, const char *key, VSFunction *func, int append);

    int (VS_CC *registerFunction)(const char *name, const char *args, const char *returnType, VSPublicFunction argsFunc, void *functionData, VSPlugin *plugin);
    VSPlugin *(VS_CC *getPluginByID)(const char *identifier, VSCore *core);
    VSPlugin *(VS_CC *getPluginByNamespace)(const char *ns, VSCore *core);
    // A null plugin starts the walk, and a null result ends it.
    VSPlugin *(VS_CC *getNextPlugin)(VSPlugin *plugin, VSCore *core);
    const char *(VS_CC *getPluginName)(VSPlugin *plugin);
    const char *(VS_CC *getPluginID)(VSPlugin *plugin);
    const char *(VS_CC *getPluginNamespace)(VSPlugin *plugin);
    VSPluginFunction *(VS_CC *getNextPluginFunction)(VSPluginFunction *func, VSPlugin *plugin);
    VSPluginFunction *(VS_CC *getPluginFunctionByName)(const char *name, VSPlugin *plugin);
    const char *(VS_CC *getPluginFunctionName)(VSPluginFunction *func);
    const char *(VS_CC *getPluginFunctionArguments)(VSPluginFunction *func);
    const char *(VS_CC *getPluginFunctionReturnType)(VSPluginFunction *func);
    const char *(VS_CC *getPluginPath)(const VSPlugin *plugin);
    int (VS_CC *getPluginVersion)(const VSPlugin *plugin);
    // The caller owns the returned map, and a failed call shows through mapGetError on it.
    VSMap *(VS_CC *invoke)(VSPlugin *plugin, const char *name, const VSMap *args);

    VSCore *(VS_CC *createCore)(int flags);
    void (VS_CC *freeCore)(VSCore *core);
    int64_t (VS_CC *setMaxCacheSize)(int64_t bytes, VSCore *core);
    int (VS_CC *setThreadCount)(int threads, VSCore *core);
    void (VS_CC *getCoreInfo)(VSCore *core, VSCoreInfo *info);
    int (VS_CC *getAPIVersion)(void);

    void (VS_CC *logMessage)(int msgType, const char *msg, VSCore *core);
    // The handle is what removeLogHandler needs later; free is called on userData once the handler
    // is gone.
    VSLogHandle *(VS_CC *addLogHandler)(VSLogHandler handler, VSLogHandlerFree free, void *userData, VSCore *core);
    int (VS_CC *removeLogHandler)(VSLogHandle *handle, VSCore *core);
};

#endif
