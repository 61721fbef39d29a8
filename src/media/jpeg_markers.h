// The JPEG markers that carry a picture's metadata, for the reader and writer.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace hushlet::tool {

constexpr int APP1_MARKER = 0xE1;   // EXIF and XMP, told apart by how their data starts
constexpr int ICC_MARKER = 0xE2;    // APP2
constexpr int IPTC_MARKER = 0xED;   // APP13: IPTC and other Photoshop data
constexpr int COMMENT_MARKER = 0xFE;
constexpr std::string_view EXIF_MARKER_PREFIX{"Exif\0\0", 6};
constexpr std::string_view XMP_MARKER_PREFIX{"http://ns.adobe.com/xap/1.0/\0", 29};
// Packets beyond one marker go on in markers of this prefix.
constexpr std::string_view EXTENDED_XMP_MARKER_PREFIX{"http://ns.adobe.com/xmp/extension/\0", 35};
// A marker holds at most 65533 bytes: its length field of 16 bits counts itself.
constexpr size_t MAX_MARKER_BYTES = 65533;
constexpr size_t MAX_EXIF_BYTES = MAX_MARKER_BYTES - EXIF_MARKER_PREFIX.size();
constexpr size_t MAX_XMP_MARKER_BYTES = MAX_MARKER_BYTES - XMP_MARKER_PREFIX.size();

inline bool startsWith(std::span<const uint8_t> data, std::string_view prefix) {
    return data.size() >= prefix.size() &&
           std::string_view(reinterpret_cast<const char*>(data.data()), prefix.size()) == prefix;
}

}  // namespace hushlet::tool
