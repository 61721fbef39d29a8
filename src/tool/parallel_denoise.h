// Runs pictures through the filter with frames in parallel, handing the results
// on in input order and holding at most two frames per worker thread in flight,
// so that memory stays bounded however long the clip.
#pragma once

#include <functional>

#include "denoise_graph.h"
#include "picture.h"
#include "progress_meter.h"

namespace hushlet::tool {

// Fills the picture and returns true, or returns false at the end of the input.
using PictureSource = std::function<bool(Picture&)>;
using PictureSink = std::function<void(int frameNumber, Picture&& picture)>;

// The source's pictures are frames firstFrame, firstFrame + 1, ... of shape. With
// an automatic threshold, the first picture's noise sets it, and the choice is
// printed on standard error.
// Throws ToolError naming the frame that failed, and whatever source, sink and
// the graph throw, after waiting for the frames in flight.
void denoisePictures(const ClipShape& shape, int firstFrame, const HostSettings& settings, const PictureSource& next,
                     const PictureSink& deliver, ProgressMeter& progress);

}  // namespace hushlet::tool
