// The stream header of YUV4MPEG2: what the tool needs from it, and the line
// itself, which the output repeats byte for byte (frame rate, aspect,
// interlacing and extension fields are the tool's to carry, not to change).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "picture.h"

namespace hushlet::tool {

constexpr std::string_view Y4M_MAGIC = "YUV4MPEG2";
// Large enough for any picture a host frame holds, small enough that a frame's
// byte count cannot overflow.
constexpr int Y4M_MAX_DIMENSION = 16384;

struct Y4mHeader {
    std::string line;  // without its newline
    int width = 0;
    int height = 0;
    PictureFormat format;
    int64_t fpsNum = 0;  // 0/0 when the stream gives none or an unknown one
    int64_t fpsDen = 0;
};

struct Y4mSyntaxError : std::runtime_error {
    Y4mSyntaxError(uint64_t at, const std::string& message) : std::runtime_error(message), offset(at) {}
    uint64_t offset;  // from the start of the line
};

// The colour tag's value (after the C) as a format; false when it names none the
// tool supports.
bool parseY4mColourTag(std::string_view tag, PictureFormat& format);

// Parses a header line without its newline. Throws Y4mSyntaxError.
Y4mHeader parseY4mHeader(std::string_view line);

}  // namespace hushlet::tool
