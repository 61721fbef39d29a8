// zlib streams of PNG's compressed chunks, inflated with a bound so that a few
// bytes cannot claim more memory than the data they stand for may take.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace hushlet::tool {

enum class InflateResult { DONE, TOO_LARGE, MALFORMED };

// Inflates the whole stream into out, or stops once it would exceed limit bytes.
InflateResult inflateBounded(std::span<const uint8_t> in, size_t limit, std::vector<uint8_t>& out);

// Throws ToolError when zlib cannot get the memory.
std::vector<uint8_t> deflateAll(std::span<const uint8_t> in);

}  // namespace hushlet::tool
