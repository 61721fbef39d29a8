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
// such a picture really is as large as its header says; a small pixel budget keeps
// every run short.
constexpr std::uint64_t FUZZ_MAX_PIXELS = std::uint64_t{1} << 22;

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
                checkImage(readPng(data, "input", FUZZ_MAX_PIXELS));
                break;
            case InputKind::JPEG:
                checkImage(readJpeg(data, "input", FUZZ_MAX_PIXELS));
                break;
            default:
                break;
        }
    } catch (const ToolError&) {
        // The reader's own refusal, with its message: what malformed input must give.
    }
    return 0;
}
