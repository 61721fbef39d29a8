// hushlet-compare CLEAN.y4m SIDE_BY_SIDE.png CLIP.y4m...: the PSNR of each clip
// against the clean one, and their first frames side by side, left to right.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "byte_input.h"
#include "output_file.h"
#include "png_writer.h"
#include "psnr.h"
#include "side_by_side.h"
#include "tool_errors.h"
#include "y4m_reader.h"

namespace {

using namespace hushlet::tool;

// One input with its header, its running error and the frame last read. input must stay declared
// before header: members are initialised in declaration order, and the header is read from input.
struct Clip {
    ByteInput input;
    Y4mHeader header;
    SquaredErrorTotal error;
    Y4mFrame frame;
    explicit Clip(const char* path) : input(path), header(readY4mHeader(input)) {}
};

// Reads the clips in step, one frame of each per round, and reuses each clip's frame buffer.
void compareClips(const char* cleanPath, const char* sidePath, const std::vector<const char*>& paths) {
    Clip clean(cleanPath);
    std::vector<std::unique_ptr<Clip>> clips;
    for (const char* path : paths) {
        clips.push_back(std::make_unique<Clip>(path));
        const Y4mHeader& header = clips.back()->header;
        if (header.width != clean.header.width || header.height != clean.header.height ||
            !(header.format == clean.header.format))
            throw ToolError(clips.back()->input.name() + ": not of the clean clip's size and format");
    }
    // Serves as the frame index for the reader and, once the clean clip has ended, as the count
    // printed.
    int frames = 0;
    for (; readY4mFrame(clean.input, clean.header, frames, clean.frame); ++frames) {
        std::vector<const Picture*> firsts;
        for (const auto& clip : clips) {
            if (!readY4mFrame(clip->input, clip->header, frames, clip->frame))
                throw ToolError("the clips differ in length");
            // The error is pooled over the frames, so the PSNR printed is not a mean of per-frame
            // values.
            addSquaredError(clean.frame.picture, clip->frame.picture, clip->error);
            firsts.push_back(&clip->frame.picture);
        }
        // The pointers in firsts lead to buffers that the next round overwrites, so the picture
        // has to be composed here.
        if (frames == 0) {
            const std::vector<uint8_t> png = encodePng(composeSideBySide(firsts));
            OutputFile side(sidePath);
            side.write(png.data(), png.size());
            side.commit();
        }
    }
    std::printf("PSNR against the clean scene, all planes of %d frames:\n", frames);
    for (const auto& clip : clips)
        std::printf("  %-24s %6.2f dB\n", clip->input.name().c_str(), psnrOf(clip->error));
}

}  // namespace

int main(int argc, char** argv) {
    // Three arguments after the program's name: this leaves at least one clip, which
    // composeSideBySide needs.
    if (argc < 4) {
        std::fputs("Usage: hushlet-compare CLEAN.y4m SIDE_BY_SIDE.png CLIP.y4m...\n", stderr);
        return 2;
    }
    try {
        compareClips(argv[1], argv[2], std::vector<const char*>(argv + 3, argv + argc));
    } catch (const ToolError& error) {
        std::fprintf(stderr, "hushlet-compare: %s\n", error.what());
        return 1;
    }
    return 0;
}
