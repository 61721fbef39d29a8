// PNG's iCCP chunk: the profile's name, a zero byte, the compression method (0,
// zlib) and the compressed ICC profile. Decoded and encoded here, not by libpng,
// which drops a profile it judges inconsistent with the picture: the tool carries
// profiles, it does not judge them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "picture_metadata.h"

namespace hushlet::tool {

// Larger than any profile in use, and than a JPEG can carry.
constexpr size_t MAX_ICC_PROFILE_BYTES = size_t{1} << 24;

// Sets the metadata's iccName and iccProfile. fileName is for messages. Throws
// ToolError for a malformed chunk or a profile beyond MAX_ICC_PROFILE_BYTES.
void readIccpChunk(std::span<const uint8_t> chunk, const std::string& fileName, PictureMetadata& metadata);

// The chunk's data for the metadata's profile, named "ICC profile" when it has no name.
std::vector<uint8_t> makeIccpChunk(const PictureMetadata& metadata);

}  // namespace hushlet::tool
