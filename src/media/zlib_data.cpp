/*
 * Wraps zlib for whole buffers in memory: inflating grows the output in steps under a limit,
 * deflating allocates the worst case once and trims it.
 */
#include "zlib_data.h"

#include <zlib.h>

#include <algorithm>

#include "tool_errors.h"

namespace hushlet::tool {

InflateResult inflateBounded(std::span<const uint8_t> in, size_t limit, std::vector<uint8_t>& out) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return InflateResult::MALFORMED;
    stream.next_in = const_cast<Bytef*>(in.data());
    stream.avail_in = static_cast<uInt>(in.size());
    constexpr size_t STEP = 1 << 16;
    int status = Z_OK;
    // One byte beyond the limit shows a stream that does not end within it.
    while (status == Z_OK && out.size() <= limit) {
        const size_t done = out.size();
        // With a limit of 100000 and out empty, the rounds grow it to 65536 and then 100001 bytes;
        // filling that last byte means TOO_LARGE.
        out.resize(std::min(done + STEP, limit + 1));
        stream.next_out = out.data() + done;
        stream.avail_out = static_cast<uInt>(out.size() - done);
        status = inflate(&stream, Z_NO_FLUSH);
        // Drops the part zlib left unwritten, so that out.size() is the true count for the loop
        // test and the next round.
        out.resize(out.size() - stream.avail_out);
    }
    inflateEnd(&stream);
    if (out.size() > limit)
        return InflateResult::TOO_LARGE;
    return status == Z_STREAM_END ? InflateResult::DONE : InflateResult::MALFORMED;
}

std::vector<uint8_t> deflateAll(std::span<const uint8_t> in) {
    uLongf bytes = compressBound(static_cast<uLong>(in.size()));
    std::vector<uint8_t> out(bytes);
    // bytes goes in as the room available and comes back as the length used.
    if (compress2(out.data(), &bytes, in.data(), static_cast<uLong>(in.size()), Z_BEST_COMPRESSION) != Z_OK)
        throw ToolError("cannot compress the picture's metadata: out of memory");
    out.resize(bytes);
    return out;
}

}  // namespace hushlet::tool
