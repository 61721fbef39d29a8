// One frame's planes as the pipelines see them, whatever host made the frames:
// the source plane, the output frame's plane, and their shared geometry. The
// output frame has the source's geometry.
#pragma once

#include "filter_settings.h"

namespace hushlet {

struct PlaneView {
    const void* source;
    void* destination;
    int stride;  // in bytes, for both
    int width;
    int height;
};

// Every plane's geometry is set; the pointers of the selected planes only.
struct FrameView {
    PlaneView planes[MAX_PLANES];
    int numPlanes;
};

}  // namespace hushlet
