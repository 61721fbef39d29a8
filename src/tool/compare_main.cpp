// hushlet-compare CLEAN NOISY DENOISED SIDE_BY_SIDE.png: the PSNR of the noisy
// and the denoised clip against the clean one, and their first frames side by side.
#include <cstdio>

#include "byte_input.h"
#include "output_file.h"
#include "png_writer.h"
#include "psnr.h"
#include "side_by_side.h"
#include "tool_errors.h"
#include "y4m_reader.h"

namespace {

using namespace hushlet::tool;

// The members' order matters: the header is read from input, which must be constructed first.
struct Clip {
    ByteInput input;
    Y4mHeader header;
    explicit Clip(const char* path) : input(path), header(readY4mHeader(input)) {}
};

// Reads the three clips in lockstep, one frame of each at a time, so memory does not grow with
// their length. Errors accumulate over the clip in two totals.
void compareClips(const char* cleanPath, const char* noisyPath, const char* denoisedPath, const char* sidePath) {
    Clip clean(cleanPath);
    Clip noisy(noisyPath);
    Clip denoised(denoisedPath);
    // Checked before any frame is read, because the error sums pair samples by position.
    for (const Clip* clip : {&noisy, &denoised}) {
        if (clip->header.width != clean.header.width || clip->header.height != clean.header.height ||
            !(clip->header.format == clean.header.format))
            throw ToolError(clip->input.name() + ": not of the clean clip's size and format");
    }
    SquaredErrorTotal noisyError;
    SquaredErrorTotal denoisedError;
    Y4mFrame cleanFrame;
    Y4mFrame noisyFrame;
    Y4mFrame denoisedFrame;
    int frames = 0;
    for (; readY4mFrame(clean.input, clean.header, frames, cleanFrame); ++frames) {
        if (!readY4mFrame(noisy.input, noisy.header, frames, noisyFrame) ||
            !readY4mFrame(denoised.input, denoised.header, frames, denoisedFrame))
            throw ToolError("the clips differ in length");
        addSquaredError(cleanFrame.picture, noisyFrame.picture, noisyError);
        addSquaredError(cleanFrame.picture, denoisedFrame.picture, denoisedError);
        // Only the first frame is pictured. The PNG is fully encoded before the output file is
        // opened, so a failure to compose or encode it leaves that file untouched.
        if (frames == 0) {
            const std::vector<uint8_t> png = encodePng(composeSideBySide(noisyFrame.picture, denoisedFrame.picture));
            OutputFile side(sidePath);
            side.write(png.data(), png.size());
            side.commit();
        }
    }
    // Each figure comes from the squared error pooled over the clip, not from an average of
    // per-frame PSNRs, so a few bad frames weigh by their error.
    std::printf("PSNR against the clean scene, all planes of %d frames:\n", frames);
    std::printf("  noisy     %6.2f dB\n", psnrOf(noisyError));
    std::printf("  denoised  %6.2f dB\n", psnrOf(denoisedError));
}

}  // namespace

// Exits with 2 for a wrong argument count, 1 when a ToolError ends the comparison, and 0 on
// success.
int main(int argc, char** argv) {
    if (argc != 5) {
        std::fputs("Usage: hushlet-compare CLEAN.y4m NOISY.y4m DENOISED.y4m SIDE_BY_SIDE.png\n", stderr);
        return 2;
    }
    try {
        compareClips(argv[1], argv[2], argv[3], argv[4]);
    } catch (const ToolError& error) {
        std::fprintf(stderr, "hushlet-compare: %s\n", error.what());
        return 1;
    }
    return 0;
}
