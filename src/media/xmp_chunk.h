// XMP in PNG: an iTXt chunk with the keyword XML:com.adobe.xmp, its packet plain
// or compressed. Taken out of the PNG chunks into the metadata's XMP so that it
// reaches a JPEG as well.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "picture_metadata.h"

namespace hushlet::tool {

// Larger than any packet in use.
constexpr size_t MAX_XMP_BYTES = size_t{1} << 24;

// True when itxt, an iTXt chunk's data, holds XMP, which is then the metadata's.
// fileName is for messages. Throws ToolError for an XMP chunk that is malformed or
// inflates beyond MAX_XMP_BYTES.
bool readXmpChunk(std::span<const uint8_t> itxt, const std::string& fileName, PictureMetadata& metadata);

// The iTXt chunk's data for the packet, uncompressed, as XMP readers expect it.
std::vector<uint8_t> makeXmpChunk(const std::vector<uint8_t>& xmp);

}  // namespace hushlet::tool
