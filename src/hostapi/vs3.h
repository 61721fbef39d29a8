// The version 3 interface in a namespace of its own, so that the version 3 and
// version 4 declarations (which reuse the same names) can coexist in one program
// without clashing, and the layout pinned against the host's binary facts.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vs3 {
#include "VapourSynth.h"
// The version macros differ between the two interfaces; neither is used.
#undef VAPOURSYNTH_API_MAJOR
#undef VAPOURSYNTH_API_MINOR
#undef VAPOURSYNTH_API_VERSION

#if UINTPTR_MAX == UINT64_MAX
// These checks compile only where pointers are 64 bits wide, because the sizes here and the 8-byte
// slots further down count on that. VSFormat is covered to its last byte: 32 bytes come before id,
// then eight 4-byte fields run from 32 to 60, and 60 + 4 = 64 leaves no padding.
static_assert(sizeof(VSFormat) == 64);
static_assert(offsetof(VSFormat, id) == 32);
static_assert(offsetof(VSFormat, colorFamily) == 36);
static_assert(offsetof(VSFormat, sampleType) == 40);
static_assert(offsetof(VSFormat, bitsPerSample) == 44);
static_assert(offsetof(VSFormat, bytesPerSample) == 48);
static_assert(offsetof(VSFormat, subSamplingW) == 52);
static_assert(offsetof(VSFormat, subSamplingH) == 56);
static_assert(offsetof(VSFormat, numPlanes) == 60);
// The format is a pointer here and takes the first 8 bytes, so fpsNum starts at 8; four ints from
// 24 to 36 then end at 40. In vs4 the format is embedded and width lies at 48 instead of 24, so a
// pointer to one struct must never be cast to the other.
static_assert(sizeof(VSVideoInfo) == 40);
static_assert(offsetof(VSVideoInfo, fpsNum) == 8);
static_assert(offsetof(VSVideoInfo, fpsDen) == 16);
static_assert(offsetof(VSVideoInfo, width) == 24);
static_assert(offsetof(VSVideoInfo, height) == 28);
static_assert(offsetof(VSVideoInfo, numFrames) == 32);
static_assert(offsetof(VSVideoInfo, flags) == 36);
// numThreads ends at 20, but the 64-bit maxFramebufferSize has to start on a multiple of 8, which
// leaves four bytes of padding before 24.
static_assert(sizeof(VSCoreInfo) == 40);
static_assert(offsetof(VSCoreInfo, numThreads) == 16);
static_assert(offsetof(VSCoreInfo, maxFramebufferSize) == 24);
// The host's own header may be of a later minor version, whose slots follow
// ours; a 3.2 plugin never touches them.
static_assert(sizeof(VSAPI) >= 73 * 8);
// VSAPI is a table of function pointers, and a call compiles to nothing but an offset into it.
// With a slot out of place, the code would still build and then call a different function in the
// host. The multiplier is the slot's index: getFrame, at index 24, lies 192 bytes in.
static_assert(offsetof(VSAPI, createCore) == 0 * 8);
static_assert(offsetof(VSAPI, freeCore) == 1 * 8);
static_assert(offsetof(VSAPI, getCoreInfo) == 2 * 8);
static_assert(offsetof(VSAPI, cloneFrameRef) == 3 * 8);
static_assert(offsetof(VSAPI, cloneNodeRef) == 4 * 8);
static_assert(offsetof(VSAPI, cloneFuncRef) == 5 * 8);
static_assert(offsetof(VSAPI, freeFrame) == 6 * 8);
static_assert(offsetof(VSAPI, freeNode) == 7 * 8);
static_assert(offsetof(VSAPI, freeFunc) == 8 * 8);
// Shared names do not mean shared positions: newVideoFrame is slot 9 here and 12 in vs4,
// createCore 0 here and 97 there. A table must be used through the namespace of the interface it
// was requested for.
static_assert(offsetof(VSAPI, newVideoFrame) == 9 * 8);
static_assert(offsetof(VSAPI, copyFrame) == 10 * 8);
static_assert(offsetof(VSAPI, copyFrameProps) == 11 * 8);
static_assert(offsetof(VSAPI, registerFunction) == 12 * 8);
static_assert(offsetof(VSAPI, getPluginById) == 13 * 8);
static_assert(offsetof(VSAPI, getPluginByNs) == 14 * 8);
static_assert(offsetof(VSAPI, getPlugins) == 15 * 8);
static_assert(offsetof(VSAPI, getFunctions) == 16 * 8);
static_assert(offsetof(VSAPI, createFilter) == 17 * 8);
static_assert(offsetof(VSAPI, setError) == 18 * 8);
static_assert(offsetof(VSAPI, getError) == 19 * 8);
static_assert(offsetof(VSAPI, setFilterError) == 20 * 8);
static_assert(offsetof(VSAPI, invoke) == 21 * 8);
static_assert(offsetof(VSAPI, getFormatPreset) == 22 * 8);
static_assert(offsetof(VSAPI, registerFormat) == 23 * 8);
static_assert(offsetof(VSAPI, getFrame) == 24 * 8);
static_assert(offsetof(VSAPI, getFrameAsync) == 25 * 8);
// getFrameFilter and requestFrameFilter take the same arguments, so the compiler could not tell a
// swap of these two slots from the right order wherever the result is ignored.
static_assert(offsetof(VSAPI, getFrameFilter) == 26 * 8);
static_assert(offsetof(VSAPI, requestFrameFilter) == 27 * 8);
static_assert(offsetof(VSAPI, queryCompletedFrame) == 28 * 8);
static_assert(offsetof(VSAPI, releaseFrameEarly) == 29 * 8);
static_assert(offsetof(VSAPI, getStride) == 30 * 8);
static_assert(offsetof(VSAPI, getReadPtr) == 31 * 8);
static_assert(offsetof(VSAPI, getWritePtr) == 32 * 8);
static_assert(offsetof(VSAPI, createFunc) == 33 * 8);
static_assert(offsetof(VSAPI, callFunc) == 34 * 8);
static_assert(offsetof(VSAPI, createMap) == 35 * 8);
static_assert(offsetof(VSAPI, freeMap) == 36 * 8);
static_assert(offsetof(VSAPI, clearMap) == 37 * 8);
static_assert(offsetof(VSAPI, getVideoInfo) == 38 * 8);
static_assert(offsetof(VSAPI, setVideoInfo) == 39 * 8);
static_assert(offsetof(VSAPI, getFrameFormat) == 40 * 8);
static_assert(offsetof(VSAPI, getFrameWidth) == 41 * 8);
static_assert(offsetof(VSAPI, getFrameHeight) == 42 * 8);
static_assert(offsetof(VSAPI, getFramePropsRO) == 43 * 8);
static_assert(offsetof(VSAPI, getFramePropsRW) == 44 * 8);
static_assert(offsetof(VSAPI, propNumKeys) == 45 * 8);
static_assert(offsetof(VSAPI, propGetKey) == 46 * 8);
static_assert(offsetof(VSAPI, propNumElements) == 47 * 8);
static_assert(offsetof(VSAPI, propGetType) == 48 * 8);
// The accessors for single values fill 49 to 62, while their array forms come at the end, from 69
// to 72. The order must stay the host's, not a tidier grouping.
static_assert(offsetof(VSAPI, propGetInt) == 49 * 8);
static_assert(offsetof(VSAPI, propGetFloat) == 50 * 8);
static_assert(offsetof(VSAPI, propGetData) == 51 * 8);
static_assert(offsetof(VSAPI, propGetDataSize) == 52 * 8);
static_assert(offsetof(VSAPI, propGetNode) == 53 * 8);
static_assert(offsetof(VSAPI, propGetFrame) == 54 * 8);
static_assert(offsetof(VSAPI, propGetFunc) == 55 * 8);
static_assert(offsetof(VSAPI, propDeleteKey) == 56 * 8);
static_assert(offsetof(VSAPI, propSetInt) == 57 * 8);
static_assert(offsetof(VSAPI, propSetFloat) == 58 * 8);
static_assert(offsetof(VSAPI, propSetData) == 59 * 8);
static_assert(offsetof(VSAPI, propSetNode) == 60 * 8);
static_assert(offsetof(VSAPI, propSetFrame) == 61 * 8);
static_assert(offsetof(VSAPI, propSetFunc) == 62 * 8);
static_assert(offsetof(VSAPI, setMaxCacheSize) == 63 * 8);
static_assert(offsetof(VSAPI, getOutputIndex) == 64 * 8);
static_assert(offsetof(VSAPI, newVideoFrame2) == 65 * 8);
static_assert(offsetof(VSAPI, setMessageHandler) == 66 * 8);
static_assert(offsetof(VSAPI, setThreadCount) == 67 * 8);
static_assert(offsetof(VSAPI, getPluginPath) == 68 * 8);
static_assert(offsetof(VSAPI, propGetIntArray) == 69 * 8);
static_assert(offsetof(VSAPI, propGetFloatArray) == 70 * 8);
static_assert(offsetof(VSAPI, propSetIntArray) == 71 * 8);
// The last slot pinned starts at 576 and ends at 584, which is exactly the 73 * 8 bytes the size
// check demands. Pinning a further slot means raising that minimum too.
static_assert(offsetof(VSAPI, propSetFloatArray) == 72 * 8);
#endif
}  // namespace vs3
