// Declarations of the frame server's plugin interface, version 3.2, written from
// the interface's published binary facts. The names, types and slot order are the
// host's own, so the same sources build unchanged against the official header.
#ifndef VAPOURSYNTH_H
#define VAPOURSYNTH_H

#include <stdint.h>

#define VAPOURSYNTH_API_MAJOR 3
#define VAPOURSYNTH_API_MINOR 2
// The major version sits above the low 16 bits, which hold the minor: 3 and 2 give 0x30002, or
// 196610.
#define VAPOURSYNTH_API_VERSION ((VAPOURSYNTH_API_MAJOR << 16) | (VAPOURSYNTH_API_MINOR))

#if defined(_WIN32) && !defined(_WIN64)
// On 32-bit Windows caller and callee must agree on who clears the stack, so the function pointer
// types and table slots below carry VS_CC. Elsewhere it is empty and the platform's default
// applies.
#define VS_CC __stdcall
#else
#define VS_CC
#endif

#ifdef __cplusplus
// Without C linkage a C++ compiler would mangle the name of an exported function, and a lookup by
// its plain name would fail.
#define VS_EXTERN_C extern "C"
#else
#define VS_EXTERN_C
#endif

#if defined(_WIN32)
#define VS_EXTERNAL_API(ret) VS_EXTERN_C __declspec(dllexport) ret VS_CC
#else
// Keeps the symbol exported even when the plugin is built with hidden visibility as the default.
#define VS_EXTERNAL_API(ret) VS_EXTERN_C __attribute__((visibility("default"))) ret VS_CC
#endif

// These handles are opaque: a plugin passes the pointers around and reaches the contents through
// VSAPI, the one type of this group that is defined below.
typedef struct VSFrameRef VSFrameRef;
typedef struct VSNodeRef VSNodeRef;
typedef struct VSCore VSCore;
typedef struct VSPlugin VSPlugin;
typedef struct VSNode VSNode;
typedef struct VSFuncRef VSFuncRef;
typedef struct VSMap VSMap;
typedef struct VSAPI VSAPI;
typedef struct VSFrameContext VSFrameContext;

// The values travel as plain int in VSFormat and registerFormat, so renumbering one would break
// plugins that are already built.
typedef enum VSColorFamily {
    cmGray = 1000000,
    cmRGB = 2000000,
    cmYUV = 3000000,
    cmYCoCg = 4000000,
    cmCompat = 9000000
} VSColorFamily;

typedef enum VSSampleType {
    stInteger = 0,
    stFloat = 1
} VSSampleType;

// Passed to createFilter as an int. In the scheduler's gate, parallel calls all overlap, parallel
// requests overlap in their initial calls, unordered runs one call at a time and serial one frame
// at a time.
typedef enum VSFilterMode {
    fmParallel = 100,
    fmParallelRequests = 200,
    fmUnordered = 300,
    fmSerial = 400
} VSFilterMode;

typedef struct VSFormat {
    // Room for 31 characters and the terminator.
    char name[32];
    int id;
    int colorFamily;
    int sampleType;
    // The significant bits, not the storage: a 10-bit sample occupies 2 bytes.
    int bitsPerSample;
    int bytesPerSample;
    // Shifts rather than divisors: with both at 1, a 1920x1080 picture has chroma planes of
    // 960x540.
    int subSamplingW;
    int subSamplingH;
    int numPlanes;
} VSFormat;

// Single bits, to be combined with |: nfNoCache and nfMakeLinear together are 5.
typedef enum VSNodeFlags {
    nfNoCache = 1,
    nfIsCache = 2,
    nfMakeLinear = 4
} VSNodeFlags;

// propGetType returns these as a char. The letters do not follow the names throughout: data is
// 's', a node 'c' and a function 'm'.
typedef enum VSPropTypes {
    ptUnset = 'u',
    ptInt = 'i',
    ptFloat = 'f',
    ptData = 's',
    ptNode = 'c',
    ptFrame = 'v',
    ptFunction = 'm'
} VSPropTypes;

// Bits that the propGet functions report through their error argument, where 0 means success.
typedef enum VSGetPropErrors {
    peUnset = 1,
    peType = 2,
    peIndex = 4
} VSGetPropErrors;

// Values for the append argument of the propSet functions. Replacing discards the key's old
// values, appending adds one behind them, and touching creates the key without adding a value.
typedef enum VSPropAppendMode {
    paReplace = 0,
    paAppend = 1,
    paTouch = 2
} VSPropAppendMode;

typedef struct VSCoreInfo {
    const char *versionString;
    int core;
    int api;
    int numThreads;
    // Both sizes are in bytes and 64 bits wide, so 2 GiB and more can be expressed.
    int64_t maxFramebufferSize;
    int64_t usedFramebufferSize;
} VSCoreInfo;

typedef struct VSVideoInfo {
    // Null when the format varies from frame to frame, so a filter has to check it before reading
    // through it.
    const VSFormat *format;
    // The rate is a fraction, which keeps it exact: 24000 over 1001 is about 23.976 frames a
    // second.
    int64_t fpsNum;
    int64_t fpsDen;
    // Width and height are both 0 when the size varies; ask the frame itself then.
    int width;
    int height;
    int numFrames;
    int flags;
} VSVideoInfo;

// The scheduler makes an initial call and at most one more, with arAllFramesReady or arError. It
// does not use arFrameReady.
typedef enum VSActivationReason {
    arInitial = 0,
    arFrameReady = 1,
    arAllFramesReady = 2,
    arError = -1
} VSActivationReason;

typedef enum VSMessageType {
    mtDebug = 0,
    mtWarning = 1,
    mtCritical = 2,
    mtFatal = 3
} VSMessageType;

// Returns nothing, so a failure is reported by calling setError on out.
typedef void (VS_CC *VSPublicFunction)(const VSMap *in, VSMap *out, void *userData, VSCore *core, const VSAPI *vsapi);
typedef void (VS_CC *VSRegisterFunction)(const char *name, const char *args, VSPublicFunction argsFunc, void *functionData, VSPlugin *plugin);
typedef void (VS_CC *VSConfigPlugin)(const char *identifier, const char *defaultNamespace, const char *name, int apiVersion, int readonly, VSPlugin *plugin);
// Receives its two callbacks as arguments because no VSAPI table is passed to it. configFunc has
// to be called before functions are registered.
typedef void (VS_CC *VSInitPlugin)(VSConfigPlugin configFunc, VSRegisterFunction registerFunc, VSPlugin *plugin);
typedef void (VS_CC *VSFreeFuncData)(void *userData);
// instanceData is passed by address, so it can be replaced here. This is also where setVideoInfo
// describes the output clip through node.
typedef void (VS_CC *VSFilterInit)(VSMap *in, VSMap *out, void **instanceData, VSNode *node, VSCore *core, const VSAPI *vsapi);
// Returning null from the initial call is normal once frames were requested. frameData keeps its
// value between the two calls of one frame, so what the first call stores there must be freed in
// the second, on arError too.
typedef const VSFrameRef *(VS_CC *VSFilterGetFrame)(int n, int activationReason, void **instanceData, void **frameData, VSFrameContext *frameCtx, VSCore *core, const VSAPI *vsapi);
typedef void (VS_CC *VSFilterFree)(void *instanceData, VSCore *core, const VSAPI *vsapi);
// f is null on failure, and errorMsg then gives the reason.
typedef void (VS_CC *VSFrameDoneCallback)(void *userData, const VSFrameRef *f, int n, VSNodeRef *node, const char *errorMsg);
typedef void (VS_CC *VSMessageHandler)(int msgType, const char *msg, void *userData);
typedef void (VS_CC *VSMessageHandlerFree)(void *userData);

// Built plugins reach a function by its offset in this table. Inserting, removing or reordering
// slots would make them call the wrong one, so additions belong at the end.
struct VSAPI {
    VSCore *(VS_CC *createCore)(int threads);
    void (VS_CC *freeCore)(VSCore *core);
    const VSCoreInfo *(VS_CC *getCoreInfo)(VSCore *core);

    // Each clone is a further reference and needs a matching free call.
    const VSFrameRef *(VS_CC *cloneFrameRef)(const VSFrameRef *f);
    VSNodeRef *(VS_CC *cloneNodeRef)(VSNodeRef *node);
    VSFuncRef *(VS_CC *cloneFuncRef)(VSFuncRef *f);

    void (VS_CC *freeFrame)(const VSFrameRef *f);
    void (VS_CC *freeNode)(VSNodeRef *node);
    void (VS_CC *freeFunc)(VSFuncRef *f);

    VSFrameRef *(VS_CC *newVideoFrame)(const VSFormat *format, int width, int height, const VSFrameRef *propSrc, VSCore *core);
    // Gives a writable frame with the same content, the way to modify an input that is available
    // only as const.
    VSFrameRef *(VS_CC *copyFrame)(const VSFrameRef *f, VSCore *core);
    void (VS_CC *copyFrameProps)(const VSFrameRef *src, VSFrameRef *dst, VSCore *core);

    void (VS_CC *registerFunction)(const char *name, const char *args, VSPublicFunction argsFunc, void *functionData, VSPlugin *plugin);
    VSPlugin *(VS_CC *getPluginById)(const char *identifier, VSCore *core);
    VSPlugin *(VS_CC *getPluginByNs)(const char *ns, VSCore *core);
    VSMap *(VS_CC *getPlugins)(VSCore *core);
    VSMap *(VS_CC *getFunctions)(VSPlugin *plugin);
    void (VS_CC *createFilter)(const VSMap *in, VSMap *out, const char *name, VSFilterInit init, VSFilterGetFrame getFrame, VSFilterFree free, int filterMode, int flags, void *instanceData, VSCore *core);
    void (VS_CC *setError)(VSMap *map, const char *errorMessage);
    // Null when the map holds no error.
    const char *(VS_CC *getError)(const VSMap *map);
    void (VS_CC *setFilterError)(const char *errorMessage, VSFrameContext *frameCtx);
    // A failure comes back inside the returned map, so check it with getError. The caller frees
    // that map.
    VSMap *(VS_CC *invoke)(VSPlugin *plugin, const char *name, const VSMap *args);

    const VSFormat *(VS_CC *getFormatPreset)(int id, VSCore *core);
    const VSFormat *(VS_CC *registerFormat)(int colorFamily, int sampleType, int bitsPerSample, int subSamplingW, int subSamplingH, VSCore *core);

    // Blocks until the frame is there, so it belongs in client code: the host treats a call on a
    // worker thread as fatal. errorMsg is the caller's buffer of bufSize bytes.
    const VSFrameRef *(VS_CC *getFrame)(int n, VSNodeRef *node, char *errorMsg, int bufSize);
    void (VS_CC *getFrameAsync)(int n, VSNodeRef *node, VSFrameDoneCallback callback, void *userData);
    // Works in the arAllFramesReady call, for frames requested in the initial one. The result is a
    // new reference that the filter must free.
    const VSFrameRef *(VS_CC *getFrameFilter)(int n, VSNodeRef *node, VSFrameContext *frameCtx);
    void (VS_CC *requestFrameFilter)(int n, VSNodeRef *node, VSFrameContext *frameCtx);
    void (VS_CC *queryCompletedFrame)(VSNodeRef **node, int *n, VSFrameContext *frameCtx);
    void (VS_CC *releaseFrameEarly)(VSNodeRef *node, int n, VSFrameContext *frameCtx);

    // The distance between rows in bytes, which can exceed width times sample size; step from row
    // to row by this value.
    int (VS_CC *getStride)(const VSFrameRef *f, int plane);
    const uint8_t *(VS_CC *getReadPtr)(const VSFrameRef *f, int plane);
    uint8_t *(VS_CC *getWritePtr)(VSFrameRef *f, int plane);

    VSFuncRef *(VS_CC *createFunc)(VSPublicFunction func, void *userData, VSFreeFuncData free, VSCore *core, const VSAPI *vsapi);
    void (VS_CC *callFunc)(VSFuncRef *func, const VSMap *in, VSMap *out, VSCore *core, const VSAPI *vsapi);

    VSMap *(VS_CC *createMap)(void);
    void (VS_CC *freeMap)(VSMap *map);
    void (VS_CC *clearMap)(VSMap *map);

    const VSVideoInfo *(VS_CC *getVideoInfo)(VSNodeRef *node);
    void (VS_CC *setVideoInfo)(const VSVideoInfo *vi, int numOutputs, VSNode *node);
    const VSFormat *(VS_CC *getFrameFormat)(const VSFrameRef *f);
    // Takes a plane because subsampled planes are smaller than the first.
    int (VS_CC *getFrameWidth)(const VSFrameRef *f, int plane);
    int (VS_CC *getFrameHeight)(const VSFrameRef *f, int plane);
    const VSMap *(VS_CC *getFramePropsRO)(const VSFrameRef *f);
    VSMap *(VS_CC *getFramePropsRW)(VSFrameRef *f);

    int (VS_CC *propNumKeys)(const VSMap *map);
    const char *(VS_CC *propGetKey)(const VSMap *map, int index);
    int (VS_CC *propNumElements)(const VSMap *map, const char *key);
    char (VS_CC *propGetType)(const VSMap *map, const char *key);

    int64_t (VS_CC *propGetInt)(const VSMap *map, const char *key, int index, int *error);
    double (VS_CC *propGetFloat)(const VSMap *map, const char *key, int index, int *error);
    // Data may contain zero bytes, so take its length from propGetDataSize.
    const char *(VS_CC *propGetData)(const VSMap *map, const char *key, int index, int *error);
    int (VS_CC *propGetDataSize)(const VSMap *map, const char *key, int index, int *error);
    VSNodeRef *(VS_CC *propGetNode)(const VSMap *map, const char *key, int index, int *error);
    const VSFrameRef *(VS_CC *propGetFrame)(const VSMap *map, const char *key, int index, int *error);
    VSFuncRef *(VS_CC *propGetFunc)(const VSMap *map, const char *key, int index, int *error);

    int (VS_CC *propDeleteKey)(VSMap *map, const char *key);
    int (VS_CC *propSetInt)(VSMap *map, const char *key, int64_t i, int append);
    int (VS_CC *propSetFloat)(VSMap *map, const char *key, double d, int append);
    // A negative size means that data ends at its terminating zero.
    int (VS_CC *propSetData)(VSMap *map, const char *key, const char *data, int size, int append);
    int (VS_CC *propSetNode)(VSMap *map, const char *key, VSNodeRef *node, int append);
    int (VS_CC *propSetFrame)(VSMap *map, const char *key, const VSFrameRef *f, int append);
    int (VS_CC *propSetFunc)(VSMap *map, const char *key, VSFuncRef *func, int append);

    int64_t (VS_CC *setMaxCacheSize)(int64_t bytes, VSCore *core);
    int (VS_CC *getOutputIndex)(VSFrameContext *frameCtx);
    // Plane i is taken from plane planes[i] of planeSrc[i], or newly allocated where planeSrc[i]
    // is null.
    VSFrameRef *(VS_CC *newVideoFrame2)(const VSFormat *format, int width, int height, const VSFrameRef **planeSrc, const int *planes, const VSFrameRef *propSrc, VSCore *core);
    void (VS_CC *setMessageHandler)(VSMessageHandler handler, void *userData);
    int (VS_CC *setThreadCount)(int threads, VSCore *core);
    const char *(VS_CC *getPluginPath)(const VSPlugin *plugin);

    // The array belongs to the map, and its length comes from propNumElements.
    const int64_t *(VS_CC *propGetIntArray)(const VSMap *map, const char *key, int *error);
    const double *(VS_CC *propGetFloatArray)(const VSMap *map, const char *key, int *error);
    int (VS_CC *propSetIntArray)(VSMap *map, const char *key, const int64_t *i, int size);
    int (VS_CC *propSetFloatArray)(VSMap *map, const char *key, const double *d, int size);
};

#endif
