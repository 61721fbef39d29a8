// The most pixels a picture or a clip frame may declare: checked from the header
// alone, before anything is decoded or allocated, against files whose few bytes
// declare an enormous picture (arithmetic-coded JPEG holds any size in a few bytes).
#pragma once

#include <cstdint>
#include <string>

namespace hushlet::tool {

// Pixels, width × height, each counted once whatever its channels or planes:
// what a 16384×16384 picture holds.
constexpr uint64_t DEFAULT_MAX_PIXELS = uint64_t{16384} * 16384;

// name is for the message. Throws ToolError naming the pixels declared and the budget.
void checkPixelBudget(const std::string& name, uint64_t width, uint64_t height, uint64_t maxPixels);

}  // namespace hushlet::tool
