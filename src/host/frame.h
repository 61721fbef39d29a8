// Reference-counted video frames with guarded planes and a property map.
#pragma once

#include <array>
#include <atomic>
#include <string>

#include "format.h"
#include "frame_guard.h"
#include "map.h"

namespace ehost {

struct Core;

struct Frame {
    Core* core = nullptr;
    Format format;
    int width = 0;
    int height = 0;
    std::array<Plane, 3> planes{};
    Map props;
    std::atomic<int> refs{1};
    // Set once the frame was handed to the host as a frame call's result: from then
    // on it is shared and read-only.
    std::atomic<bool> delivered{false};
    std::string maker;  // the filter whose frame call made it, or "the client"
    int makerFrame = -1;
};

// A new frame whose planes hold UNWRITTEN_BYTE; fatal for a size that is not
// positive or does not fit the subsampling.
Frame* newFrame(Core& core, const Format& format, int width, int height, const char* caller);
Frame* copyFrame(Core& core, const Frame& source);
// Plane i is a copy of plane planes[i] of planeSrc[i] where that is not null.
Frame* newFrameFromPlanes(Core& core, const Format& format, int width, int height, const Frame* const* planeSrc,
                          const int* planes, const Frame* propSrc);

Frame* addFrameRef(const Frame* frame);
void releaseFrame(const Frame* frame);
// Checks the guards and frees the frame whatever its count (also when a leak is reclaimed).
void destroyFrame(Frame* frame);

// Fatal errors of the caller named by caller.
void checkPlane(const Frame& frame, int plane, const char* caller);
void checkWritable(const Frame& frame, const char* caller);

std::string describeFrame(const Frame& frame);

}  // namespace ehost
