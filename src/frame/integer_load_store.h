// The integer pipelines' edges: samples into the float working plane without
// scaling, and back rounded half up and clamped to 0..peak. The source, block and
// destination share one row stride, counted in samples (and floats).
#pragma once

#include <cstdint>

namespace hushlet {

void loadPlane(const std::uint8_t* source, int stride, int width, int height, float* block);
void loadPlane(const std::uint16_t* source, int stride, int width, int height, float* block);

void storePlane(const float* block, int stride, int width, int height, int peak, std::uint8_t* destination);
void storePlane(const float* block, int stride, int width, int height, int peak, std::uint16_t* destination);

}  // namespace hushlet
