// Colour profiles and EXIF blocks for the tests, shaped as libpng checks them
// (a profile's header, size and tag table; EXIF's TIFF byte order), with
// pseudo-random contents that show any byte lost or moved.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace hushlet::tool::testing {

inline void putBigEndian32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// A display profile of size bytes (a multiple of 4, at least 132) for colourSpace
// "RGB " or "GRAY", with no tags: a header libpng accepts, then filler.
inline std::vector<uint8_t> makeIccProfile(const std::string& colourSpace, size_t size, uint32_t seed) {
    std::vector<uint8_t> profile(size);
    std::mt19937 random(seed);
    for (size_t i = 132; i < size; ++i)
        profile[i] = static_cast<uint8_t>(random());
    putBigEndian32(profile, 0, static_cast<uint32_t>(size));
    putBigEndian32(profile, 8, 0x04300000);  // version 4.3
    const auto put = [&](size_t at, const char* four) { std::copy_n(four, 4, profile.begin() + static_cast<long>(at)); };
    put(12, "mntr");
    put(16, colourSpace.c_str());
    put(20, "XYZ ");
    put(36, "acsp");
    // The D50 illuminant of the profile connection space.
    putBigEndian32(profile, 68, 0x0000F6D6);
    putBigEndian32(profile, 72, 0x00010000);
    putBigEndian32(profile, 76, 0x0000D32D);
    putBigEndian32(profile, 128, 0);  // no tags
    return profile;
}

// A big-endian TIFF header and an empty first directory, then payload bytes.
inline std::vector<uint8_t> makeExif(size_t payloadBytes, uint32_t seed) {
    std::vector<uint8_t> exif = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0};
    std::mt19937 random(seed);
    for (size_t i = 0; i < payloadBytes; ++i)
        exif.push_back(static_cast<uint8_t>(random()));
    return exif;
}

}  // namespace hushlet::tool::testing
