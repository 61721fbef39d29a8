/*
 * Validates, compares and names formats from their fields alone, with no shared state.
 * formatName() does not validate, so it also gives a usable text for a rejected format in an error
 * message.
 */
#include "format.h"

namespace ehost {

bool isValidFormat(const Format& f) {
    if (f.sampleType == SampleType::Integer && (f.bitsPerSample < 8 || f.bitsPerSample > 32)) return false;
    // Float has just two widths, so 24 bits passes as integer but fails as float.
    if (f.sampleType == SampleType::Float && f.bitsPerSample != 16 && f.bitsPerSample != 32) return false;
    if (f.subSamplingW < 0 || f.subSamplingW > 4 || f.subSamplingH < 0 || f.subSamplingH > 4) return false;
    bool unsubsampled = f.colorFamily == ColorFamily::Gray || f.colorFamily == ColorFamily::RGB;
    return !unsubsampled || (f.subSamplingW == 0 && f.subSamplingH == 0);
}

bool isSameFormatAcrossFaces(const Format& a, const Format& b) {
    auto asYuv = [](Format f) {
        if (f.colorFamily == ColorFamily::YCoCg) f.colorFamily = ColorFamily::YUV;
        return f;
    };
    return asYuv(a) == asYuv(b);
}

namespace {

// The arguments are shift counts, not divisors: 1 and 1 halve both directions, giving "420". A
// pair without a customary name is spelled out, so 3 and 0 give "ssw3ssh0".
std::string subsamplingName(int w, int h) {
    if (w == 0 && h == 0) return "444";
    if (w == 1 && h == 0) return "422";
    if (w == 1 && h == 1) return "420";
    if (w == 2 && h == 2) return "410";
    if (w == 2 && h == 0) return "411";
    if (w == 0 && h == 1) return "440";
    return "ssw" + std::to_string(w) + "ssh" + std::to_string(h);
}

}  // namespace

std::string formatName(const Format& f) {
    bool isFloat = f.sampleType == SampleType::Float;
    std::string floatSuffix = f.bitsPerSample == 16 ? "H" : "S";
    switch (f.colorFamily) {
    case ColorFamily::Gray: return "Gray" + (isFloat ? floatSuffix : std::to_string(f.bitsPerSample));
    // Integer RGB counts the bits of all three planes, 3 * 8 = 24, while gray and YUV names give
    // the bits of one sample.
    case ColorFamily::RGB: return "RGB" + (isFloat ? floatSuffix : std::to_string(3 * f.bitsPerSample));
    case ColorFamily::YUV:
    case ColorFamily::YCoCg: break;
    }
    std::string family = f.colorFamily == ColorFamily::YUV ? "YUV" : "YCoCg";
    return family + subsamplingName(f.subSamplingW, f.subSamplingH) + "P" +
           (isFloat ? floatSuffix : std::to_string(f.bitsPerSample));
}

}  // namespace ehost
