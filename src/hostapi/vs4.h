// The version 4 interface in a namespace of its own (see vs3.h), with its layout
// pinned against the host's binary facts.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vs4 {
#include "VapourSynth4.h"
// The version macros differ between the two interfaces; neither is used.
#undef VAPOURSYNTH_API_MAJOR
#undef VAPOURSYNTH_API_MINOR
#undef VAPOURSYNTH_API_VERSION

#if UINTPTR_MAX == UINT64_MAX
// Seven 4-byte fields make 28 bytes, with numPlanes last at 24. The struct has no 8-byte member,
// so its size is not rounded up to 32; the gap appears only where it is embedded, as in
// VSVideoInfo.
static_assert(sizeof(VSVideoFormat) == 28);
static_assert(offsetof(VSVideoFormat, numPlanes) == 24);
// Four ints fill the first 16 bytes, so the 64-bit channelLayout is aligned without padding and
// ends the struct at 24.
static_assert(sizeof(VSAudioFormat) == 24);
static_assert(offsetof(VSAudioFormat, channelLayout) == 16);
// The format is held by value and ends at 28, so four bytes of padding bring fpsNum to 32. At the
// other end numFrames stops at 60, and the size is rounded up to 64 to keep the 64-bit members
// aligned in an array.
static_assert(sizeof(VSVideoInfo) == 64);
static_assert(offsetof(VSVideoInfo, fpsNum) == 32);
static_assert(offsetof(VSVideoInfo, fpsDen) == 40);
static_assert(offsetof(VSVideoInfo, width) == 48);
static_assert(offsetof(VSVideoInfo, height) == 52);
static_assert(offsetof(VSVideoInfo, numFrames) == 56);
// The same two gaps occur here: sampleRate ends at 28 while numSamples waits for 32, and numFrames
// ends at 44 while the size is rounded up to 48.
static_assert(sizeof(VSAudioInfo) == 48);
static_assert(offsetof(VSAudioInfo, sampleRate) == 24);
static_assert(offsetof(VSAudioInfo, numSamples) == 32);
static_assert(offsetof(VSAudioInfo, numFrames) == 40);
// Filters hand the host an array of these, so the size is also the stride: the host looks for
// element 1 at byte 16. The pointer takes 8 bytes, requestPattern 4, and the last 4 are padding.
static_assert(sizeof(VSFilterDependency) == 16);
static_assert(offsetof(VSFilterDependency, requestPattern) == 8);
static_assert(sizeof(VSCoreInfo) == 40);
// This is the small table a plugin gets at its entry point, separate from VSAPI. Both have a
// registerFunction, in slot 2 here and in slot 82 there, so the two tables cannot stand in for
// each other. Its size is pinned exactly, whereas VSAPI may be longer.
static_assert(sizeof(VSPLUGINAPI) == 3 * 8);
static_assert(offsetof(VSPLUGINAPI, registerFunction) == 2 * 8);
// The host's own header may be of a later minor version, whose slots follow
// ours; a 4.0 plugin never touches them.
static_assert(sizeof(VSAPI) >= 106 * 8);
// As in vs3, a slot's index times 8 is its place in the host's table, and a check that fails here
// means that calls would reach the wrong function. The remedy is to match the header to the host,
// not to alter the index.
static_assert(offsetof(VSAPI, createVideoFilter) == 0 * 8);
static_assert(offsetof(VSAPI, createVideoFilter2) == 1 * 8);
static_assert(offsetof(VSAPI, createAudioFilter) == 2 * 8);
static_assert(offsetof(VSAPI, createAudioFilter2) == 3 * 8);
static_assert(offsetof(VSAPI, setLinearFilter) == 4 * 8);
static_assert(offsetof(VSAPI, setCacheMode) == 5 * 8);
static_assert(offsetof(VSAPI, setCacheOptions) == 6 * 8);
// freeNode is slot 7 in both interfaces, but that is no rule: getVideoInfo is 10 here and 38 in
// vs3.
static_assert(offsetof(VSAPI, freeNode) == 7 * 8);
static_assert(offsetof(VSAPI, addNodeRef) == 8 * 8);
static_assert(offsetof(VSAPI, getNodeType) == 9 * 8);
static_assert(offsetof(VSAPI, getVideoInfo) == 10 * 8);
static_assert(offsetof(VSAPI, getAudioInfo) == 11 * 8);
static_assert(offsetof(VSAPI, newVideoFrame) == 12 * 8);
static_assert(offsetof(VSAPI, newVideoFrame2) == 13 * 8);
static_assert(offsetof(VSAPI, newAudioFrame) == 14 * 8);
static_assert(offsetof(VSAPI, newAudioFrame2) == 15 * 8);
static_assert(offsetof(VSAPI, freeFrame) == 16 * 8);
static_assert(offsetof(VSAPI, addFrameRef) == 17 * 8);
static_assert(offsetof(VSAPI, copyFrame) == 18 * 8);
static_assert(offsetof(VSAPI, getFramePropertiesRO) == 19 * 8);
static_assert(offsetof(VSAPI, getFramePropertiesRW) == 20 * 8);
static_assert(offsetof(VSAPI, getStride) == 21 * 8);
static_assert(offsetof(VSAPI, getReadPtr) == 22 * 8);
static_assert(offsetof(VSAPI, getWritePtr) == 23 * 8);
static_assert(offsetof(VSAPI, getVideoFrameFormat) == 24 * 8);
static_assert(offsetof(VSAPI, getAudioFrameFormat) == 25 * 8);
static_assert(offsetof(VSAPI, getFrameType) == 26 * 8);
static_assert(offsetof(VSAPI, getFrameWidth) == 27 * 8);
static_assert(offsetof(VSAPI, getFrameHeight) == 28 * 8);
static_assert(offsetof(VSAPI, getFrameLength) == 29 * 8);
static_assert(offsetof(VSAPI, getVideoFormatName) == 30 * 8);
static_assert(offsetof(VSAPI, getAudioFormatName) == 31 * 8);
static_assert(offsetof(VSAPI, queryVideoFormat) == 32 * 8);
static_assert(offsetof(VSAPI, queryAudioFormat) == 33 * 8);
// These neighbours work in opposite directions: the first makes an id from the parts of a format,
// the second fills in a format from an id.
static_assert(offsetof(VSAPI, queryVideoFormatID) == 34 * 8);
static_assert(offsetof(VSAPI, getVideoFormatByID) == 35 * 8);
static_assert(offsetof(VSAPI, getFrame) == 36 * 8);
static_assert(offsetof(VSAPI, getFrameAsync) == 37 * 8);
// The distance from vs3 is not constant even within this group. getFrameFilter moves from 26 to
// 38, twelve slots, but releaseFrameEarly from 29 to 40, only eleven, because vs3 has
// queryCompletedFrame in between. An index can therefore not be worked out from the other table.
static_assert(offsetof(VSAPI, getFrameFilter) == 38 * 8);
static_assert(offsetof(VSAPI, requestFrameFilter) == 39 * 8);
static_assert(offsetof(VSAPI, releaseFrameEarly) == 40 * 8);
static_assert(offsetof(VSAPI, cacheFrame) == 41 * 8);
static_assert(offsetof(VSAPI, setFilterError) == 42 * 8);
static_assert(offsetof(VSAPI, createFunction) == 43 * 8);
static_assert(offsetof(VSAPI, freeFunction) == 44 * 8);
static_assert(offsetof(VSAPI, addFunctionRef) == 45 * 8);
static_assert(offsetof(VSAPI, callFunction) == 46 * 8);
static_assert(offsetof(VSAPI, createMap) == 47 * 8);
static_assert(offsetof(VSAPI, freeMap) == 48 * 8);
static_assert(offsetof(VSAPI, clearMap) == 49 * 8);
static_assert(offsetof(VSAPI, copyMap) == 50 * 8);
static_assert(offsetof(VSAPI, mapSetError) == 51 * 8);
static_assert(offsetof(VSAPI, mapGetError) == 52 * 8);
static_assert(offsetof(VSAPI, mapNumKeys) == 53 * 8);
static_assert(offsetof(VSAPI, mapGetKey) == 54 * 8);
static_assert(offsetof(VSAPI, mapDeleteKey) == 55 * 8);
static_assert(offsetof(VSAPI, mapNumElements) == 56 * 8);
static_assert(offsetof(VSAPI, mapGetType) == 57 * 8);
static_assert(offsetof(VSAPI, mapSetEmpty) == 58 * 8);
// Here the array forms stand beside the accessors for single values, integers in 59 to 63 and
// floats in 64 to 68, where vs3 has its array forms at the end of the table.
static_assert(offsetof(VSAPI, mapGetInt) == 59 * 8);
static_assert(offsetof(VSAPI, mapGetIntSaturated) == 60 * 8);
static_assert(offsetof(VSAPI, mapGetIntArray) == 61 * 8);
static_assert(offsetof(VSAPI, mapSetInt) == 62 * 8);
static_assert(offsetof(VSAPI, mapSetIntArray) == 63 * 8);
static_assert(offsetof(VSAPI, mapGetFloat) == 64 * 8);
static_assert(offsetof(VSAPI, mapGetFloatSaturated) == 65 * 8);
static_assert(offsetof(VSAPI, mapGetFloatArray) == 66 * 8);
static_assert(offsetof(VSAPI, mapSetFloat) == 67 * 8);
static_assert(offsetof(VSAPI, mapSetFloatArray) == 68 * 8);
static_assert(offsetof(VSAPI, mapGetData) == 69 * 8);
static_assert(offsetof(VSAPI, mapGetDataSize) == 70 * 8);
static_assert(offsetof(VSAPI, mapGetDataTypeHint) == 71 * 8);
static_assert(offsetof(VSAPI, mapSetData) == 72 * 8);
static_assert(offsetof(VSAPI, mapGetNode) == 73 * 8);
// mapSetNode and mapConsumeNode take the same parameters but treat ownership differently: the
// first leaves the caller its reference, the second takes it over. Swapped slots would compile and
// then leak a reference or release it twice. The same holds for frames in 77 and 78 and for
// functions in 80 and 81.
static_assert(offsetof(VSAPI, mapSetNode) == 74 * 8);
static_assert(offsetof(VSAPI, mapConsumeNode) == 75 * 8);
static_assert(offsetof(VSAPI, mapGetFrame) == 76 * 8);
static_assert(offsetof(VSAPI, mapSetFrame) == 77 * 8);
static_assert(offsetof(VSAPI, mapConsumeFrame) == 78 * 8);
static_assert(offsetof(VSAPI, mapGetFunction) == 79 * 8);
static_assert(offsetof(VSAPI, mapSetFunction) == 80 * 8);
static_assert(offsetof(VSAPI, mapConsumeFunction) == 81 * 8);
static_assert(offsetof(VSAPI, registerFunction) == 82 * 8);
static_assert(offsetof(VSAPI, getPluginByID) == 83 * 8);
static_assert(offsetof(VSAPI, getPluginByNamespace) == 84 * 8);
static_assert(offsetof(VSAPI, getNextPlugin) == 85 * 8);
static_assert(offsetof(VSAPI, getPluginName) == 86 * 8);
static_assert(offsetof(VSAPI, getPluginID) == 87 * 8);
static_assert(offsetof(VSAPI, getPluginNamespace) == 88 * 8);
static_assert(offsetof(VSAPI, getNextPluginFunction) == 89 * 8);
static_assert(offsetof(VSAPI, getPluginFunctionByName) == 90 * 8);
static_assert(offsetof(VSAPI, getPluginFunctionName) == 91 * 8);
static_assert(offsetof(VSAPI, getPluginFunctionArguments) == 92 * 8);
static_assert(offsetof(VSAPI, getPluginFunctionReturnType) == 93 * 8);
static_assert(offsetof(VSAPI, getPluginPath) == 94 * 8);
static_assert(offsetof(VSAPI, getPluginVersion) == 95 * 8);
static_assert(offsetof(VSAPI, invoke) == 96 * 8);
// Creating and freeing a core open the vs3 table but come close to the end of this one, so slot 0
// is createVideoFilter here and createCore there.
static_assert(offsetof(VSAPI, createCore) == 97 * 8);
static_assert(offsetof(VSAPI, freeCore) == 98 * 8);
static_assert(offsetof(VSAPI, setMaxCacheSize) == 99 * 8);
static_assert(offsetof(VSAPI, setThreadCount) == 100 * 8);
static_assert(offsetof(VSAPI, getCoreInfo) == 101 * 8);
static_assert(offsetof(VSAPI, getAPIVersion) == 102 * 8);
static_assert(offsetof(VSAPI, logMessage) == 103 * 8);
static_assert(offsetof(VSAPI, addLogHandler) == 104 * 8);
// The last slot pinned starts at 840 and ends at 848, the 106 * 8 bytes that the size check asks
// for as a minimum.
static_assert(offsetof(VSAPI, removeLogHandler) == 105 * 8);
#endif
}  // namespace vs4
