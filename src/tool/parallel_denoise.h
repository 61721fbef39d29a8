// Runs frames through the filter in parallel: reading threads (one for every two
// workers) read them straight into host frames, the host's workers denoise them,
// and the calling thread hands the results on in input order, straight from the
// host's frames. At most two frames per worker thread (and, with more than one,
// two more being read and handed on) are in flight, so memory stays bounded
// however long the clip.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "denoise_graph.h"
#include "picture.h"
#include "plane_rows.h"
#include "progress_meter.h"

namespace hushlet::tool {

// What a filler leaves of a frame's samples, to be filled after it returns, while
// the next frame's filler runs on another reading thread.
using SamplesLeft = std::function<void(std::span<const PlaneRows> planes)>;
// Fills the planes of frame n of the clip and returns true, or returns false at
// the end of the input. The calls come one at a time, in frame order, on the
// reading threads; a call may leave the rest of the planes to left.
using FrameFiller = std::function<bool(int n, std::span<const PlaneRows> planes, SamplesLeft& left)>;
// Takes the denoised planes of frame n, in frame order, on the calling thread.
using FrameTaker = std::function<void(int n, std::span<const ConstPlaneRows> planes)>;
// What the automatic threshold chose for frame n (its HushletThreshold and
// HushletNoise), one value per selected plane; empty with a given threshold.
using ChoiceTaker = std::function<void(int n, const std::vector<double>& thresholds, const std::vector<double>& noise)>;

// The frames are firstFrame, firstFrame + 1, ... of shape. With
// settings.reportThreshold, what the automatic threshold chose over the run is
// printed on standard error at its end; choices, when set, takes each frame's
// choice before take has the frame.
// Throws ToolError naming the frame that failed, and whatever fill, take and the
// graph throw, after waiting for the frames in flight. A fault in reading comes
// after the frames read before it were taken.
void denoiseFrames(const ClipShape& shape, int firstFrame, const HostSettings& settings, const FrameFiller& fill,
                   const FrameTaker& take, ProgressMeter& progress, const ChoiceTaker& choices = {});

// Fills the picture and returns true, or returns false at the end of the input.
using PictureSource = std::function<bool(Picture&)>;
using PictureSink = std::function<void(int frameNumber, Picture&& picture)>;

// denoiseFrames for pictures held whole.
void denoisePictures(const ClipShape& shape, int firstFrame, const HostSettings& settings, const PictureSource& next,
                     const PictureSink& deliver, ProgressMeter& progress, const ChoiceTaker& choices = {});

}  // namespace hushlet::tool
