// What a picture file says about its pixels besides the pixels themselves: the
// colour profile, EXIF, XMP and, from PNG, the colour, density and text chunks. It is
// carried to the output unchanged, so that a denoised photograph looks and reads
// as the original does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hushlet::tool {

// A PNG chunk as the file held it, its CRC aside.
struct PngChunk {
    std::string type;           // four letters, e.g. "tEXt"
    std::vector<uint8_t> data;
    bool afterPixels = false;   // came after the image data (text may)
};

struct PictureMetadata {
    std::vector<uint8_t> iccProfile;  // the ICC profile itself, uncompressed; empty when there is none
    std::string iccName;              // the profile's name in PNG's iCCP; empty when it came from a JPEG
    std::vector<uint8_t> exif;        // from the TIFF header on, as PNG's eXIf holds it
    std::vector<uint8_t> xmp;         // the XMP packet
    // sRGB, gAMA, cHRM, cICP, pHYs, tEXt, zTXt and iTXt, in the file's order;
    // only a PNG output has room for them.
    std::vector<PngChunk> pngChunks;
    // What the file held that no output carries, for a warning: e.g. "comments (COM)".
    std::vector<std::string> notCarried;
};

}  // namespace hushlet::tool
