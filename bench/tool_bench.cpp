// The hushlet tool end to end, as a user runs it: a Y4M clip in a file, read,
// denoised through the embedded host and written to /dev/null, at 1, 2, 4, ...
// worker threads. "single" is the single pass at the filter's defaults
// (--shifts 1 --threshold 2), "default" the tool's own defaults. Each run's
// time includes loading the plugin and starting the threads.
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_pictures.h"
#include "bench_registry.h"
#include "run_tool.h"

namespace hushlet::bench {

namespace {

struct ToolVariant {
    const char* name;
    std::vector<std::string> arguments;
};

const ToolVariant VARIANTS[] = {
    {"single", {"--shifts", "1", "--threshold", "2"}},
    {"default", {}},
};

// The benchmark's noisy frame, repeated, as a 4:2:0 Y4M clip.
class ClipFile {
public:
    ClipFile(const FrameFormat& format, int frames) {
        path_ = (std::filesystem::temp_directory_path() /
                 ("hushlet-bench-" + format.name + "-" + std::to_string(frames) + ".y4m"))
                    .string();
        const BenchFrame frame = makeNoisyFrame(format);
        const int bytes = bytesPerSample(format.kind);
        std::ofstream out(path_, std::ios::binary);
        out << "YUV4MPEG2 W" << format.width << " H" << format.height << " F25:1 Ip A1:1 "
            << (format.bitsPerSample == 8 ? "C420jpeg" : "C420p" + std::to_string(format.bitsPerSample)) << "\n";
        for (int n = 0; n < frames; ++n) {
            out << "FRAME\n";
            for (const BenchPlane& plane : frame.planes) {
                for (int y = 0; y < plane.height; ++y) {
                    out.write(reinterpret_cast<const char*>(plane.bytes.data()) +
                                  static_cast<std::ptrdiff_t>(y) * plane.stride * bytes,
                              static_cast<std::streamsize>(plane.width) * bytes);
                }
            }
        }
        if (!out) {
            throw std::runtime_error("cannot write " + path_);
        }
    }
    ~ClipFile() { std::filesystem::remove(path_); }
    ClipFile(const ClipFile&) = delete;
    ClipFile& operator=(const ClipFile&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Each clip is written once, when a run first needs it, and removed at exit.
const ClipFile& clipFile(const FrameFormat& format, int frames) {
    static std::map<std::string, std::unique_ptr<ClipFile>> written;
    std::unique_ptr<ClipFile>& clip = written[format.name + "/" + std::to_string(frames)];
    if (!clip) {
        clip = std::make_unique<ClipFile>(format, frames);
    }
    return *clip;
}

void registerClip(const RunOptions& options, const std::string& pluginPath, const FrameFormat& format, int frames,
                  const std::vector<int>& threads) {
    for (const ToolVariant& variant : VARIANTS) {
        for (const int count : threads) {
            const std::string name = "tool/" + format.name + "-" + std::to_string(frames) + "f/" + variant.name +
                                     "/threads:" + std::to_string(count);
            auto* registered = benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
                const ClipFile& clip = clipFile(format, frames);
                std::vector<std::string> arguments = {"-q", "-j", std::to_string(count), "--plugin", pluginPath};
                arguments.insert(arguments.end(), variant.arguments.begin(), variant.arguments.end());
                arguments.insert(arguments.end(), {clip.path(), "/dev/null"});
                for (auto _ : state) {
                    if (tool::runTool(arguments) != 0) {
                        state.SkipWithError("the tool failed");
                        break;
                    }
                }
                state.counters["frames"] = frames;
                state.counters["frames/s"] =
                    benchmark::Counter(frames, benchmark::Counter::kIsIterationInvariantRate);
            });
            registered->Unit(benchmark::kMillisecond)->UseRealTime();
            if (options.brief) {
                registered->Iterations(1);
            }
        }
    }
}

}  // namespace

void registerToolBenchmarks(const RunOptions& options, const std::string& pluginPath) {
    const std::vector<FrameFormat> formats = frameFormats(options.brief);
    const std::vector<int> threads = options.brief ? std::vector<int>{1, 2} : threadCounts();
    // 1080p 8-bit: ten frames on one thread, then a long clip over the thread counts;
    // 4K 10-bit: a shorter clip.
    if (!options.brief) {
        registerClip(options, pluginPath, formats[0], 10, {1});
    }
    registerClip(options, pluginPath, formats[0], options.brief ? 4 : 120, threads);
    registerClip(options, pluginPath, formats[1], options.brief ? 4 : 40, threads);
}

}  // namespace hushlet::bench
