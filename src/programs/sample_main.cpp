// hushlet-sample CLEAN NOISY: writes the demo's clean scene and the same with
// Gaussian noise, both as YUV4MPEG2.
#include <cstdio>

#include "output_file.h"
#include "sample_scene.h"
#include "tool_errors.h"

namespace {

using namespace hushlet::tool;

constexpr int WIDTH = 640;
constexpr int HEIGHT = 360;
constexpr int FRAMES = 10;
constexpr int NOISE_SIGMA = 10;
// The size is spelled out as text, so it must change together with WIDTH and HEIGHT. The 4:2:0 tag
// fits the format makeSampleScene returns.
constexpr const char* HEADER = "YUV4MPEG2 W640 H360 F25:1 Ip A1:1 C420mpeg2 XCOLORRANGE=LIMITED\n";

// A frame is its marker line followed by the planes as they lie in samples.
void writeFrame(OutputFile& output, const Picture& picture) {
    output.write("FRAME\n", 6);
    output.write(picture.samples.data(), picture.samples.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("Usage: hushlet-sample CLEAN.y4m NOISY.y4m\n", stderr);
        return 2;
    }
    try {
        OutputFile clean(argv[1]);
        OutputFile noisy(argv[2]);
        for (OutputFile* output : {&clean, &noisy})
            output->write(HEADER, std::char_traits<char>::length(HEADER));
        for (int frame = 0; frame < FRAMES; ++frame) {
            Picture picture = makeSampleScene(WIDTH, HEIGHT, frame);
            writeFrame(clean, picture);
            // The noise goes into the same picture, so the clean frame has to be written first.
            // Adding the frame number to the seed gives each frame its own noise.
            addGaussianNoise(picture, NOISE_SIGMA, SAMPLE_NOISE_SEED + static_cast<uint64_t>(frame));
            writeFrame(noisy, picture);
        }
        // Both commits wait for the last frame, so a ToolError while writing skips them.
        clean.commit();
        noisy.commit();
    } catch (const ToolError& error) {
        std::fprintf(stderr, "hushlet-sample: %s\n", error.what());
        return 1;
    }
    return 0;
}
