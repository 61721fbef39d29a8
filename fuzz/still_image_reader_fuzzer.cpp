// The tool's PNG and JPEG readers on arbitrary bytes, chosen by the signature as
// the tool chooses them. Anything but a picture or the reader's own error is a
// fault, and so is a picture whose planes do not match its size. Run with a
// malloc limit, it also shows an allocation sized by a header alone.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "input_kind.h"
#include "jpeg_reader.h"
#include "png_reader.h"
#include "tool_errors.h"

namespace {

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "still_image_reader_fuzzer: %s\n", what.c_str());
    std::abort();
}

// Arithmetic coding may hold a picture of any size in a few bytes, legitimately, so
// such a picture really is as large as its header says; the larger ones are left
// out to keep every run short.
constexpr std::uint64_t ARITHMETIC_PIXEL_LIMIT = std::uint64_t{1} << 22;

std::uint32_t bigEndian16(std::span<const std::uint8_t> data, std::size_t at) {
    return static_cast<std::uint32_t>(data[at]) << 8 | data[at + 1];
}

// Walks the markers before the first scan to the frame header.
bool isLargeArithmeticJpeg(std::span<const std::uint8_t> data) {
    constexpr std::uint8_t SCAN = 0xDA;
    constexpr std::uint8_t END = 0xD9;
    for (std::size_t at = 2; at + 9 <= data.size();) {
        const std::uint8_t marker = data[at + 1];
        if (data[at] != 0xFF || marker == SCAN || marker == END) {
            return false;
        }
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        const bool arithmeticFrame = marker >= 0xC9 && marker <= 0xCF && marker != 0xCC;
        if (arithmeticFrame) {
            return std::uint64_t{bigEndian16(data, at + 5)} * bigEndian16(data, at + 7) > ARITHMETIC_PIXEL_LIMIT;
        }
        // A length below 2 still takes its two bytes, as libjpeg reads it.
        at += 2 + std::max<std::uint32_t>(bigEndian16(data, at + 2), 2);
    }
    return false;
}

void checkImage(const hushlet::tool::StillImage& image) {
    using namespace hushlet::tool;
    const Picture& picture = image.picture;
    if (picture.width < 1 || picture.width > STILL_MAX_DIMENSION || picture.height < 1 ||
        picture.height > STILL_MAX_DIMENSION) {
        fail("a picture of " + std::to_string(picture.width) + "x" + std::to_string(picture.height));
    }
    if (picture.samples.size() != pictureBytes(picture.format, picture.width, picture.height)) {
        fail("the planes hold " + std::to_string(picture.samples.size()) + " bytes");
    }
    const std::size_t alphaBytes = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) *
                                   static_cast<std::size_t>(bytesPerSample(picture.format));
    if (!image.alpha.empty() && image.alpha.size() != alphaBytes) {
        fail("the alpha channel holds " + std::to_string(image.alpha.size()) + " bytes");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    using namespace hushlet::tool;
    const std::span<const std::uint8_t> data(bytes, size);
    const std::string_view signature(reinterpret_cast<const char*>(bytes), std::min(size, INPUT_SIGNATURE_BYTES));
    try {
        switch (detectInputKind(signature)) {
            case InputKind::PNG:
                checkImage(readPng(data, "input"));
                break;
            case InputKind::JPEG:
                if (!isLargeArithmeticJpeg(data)) {
                    checkImage(readJpeg(data, "input"));
                }
                break;
            default:
                break;
        }
    } catch (const ToolError&) {
        // The reader's own refusal, with its message: what malformed input must give.
    }
    return 0;
}
