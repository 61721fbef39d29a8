// A whole clip through the embedded host and the real plugin, with 1, 2, 4, ...
// worker threads up to the number of cores: frames per second, and (in the
// report) the scaling against one thread. The host runs as the tool runs it,
// without its frame checks and reusing frame memory; clip-checked runs it as the
// tests do, with the checks and fresh memory for every frame, to show what
// they cost.
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_pictures.h"
#include "bench_registry.h"
#include "embedded_host.h"

namespace hushlet::bench {

namespace {

constexpr int FRAMES_IN_FLIGHT_PER_THREAD = 2;

// The source frames copy one prepared picture; the filter runs at its defaults.
class ClipRun {
public:
    ClipRun(const std::string& pluginPath, int threads, bool checked, const BenchFrame& picture, int frames)
        : api_(ehost::apiV3()), picture_(picture), frames_(frames) {
        ehost::CoreOptions options;
        options.threads = threads;
        options.checkFrames = checked;
        options.reuseFrameMemory = !checked;
        core_ = ehost::createCore(options);
        std::string error;
        if (!ehost::loadPlugin(core_, pluginPath, &error)) {
            throw std::runtime_error("cannot load " + pluginPath + ": " + error);
        }
        format_ = api_->registerFormat(vs3::cmYUV, vs3::stInteger, 8, 1, 1, core_);
        vs3::VSVideoInfo info{};
        info.format = format_;
        info.fpsNum = 25;
        info.fpsDen = 1;
        info.width = picture.format.width;
        info.height = picture.format.height;
        info.numFrames = frames;
        vs3::VSNodeRef* source = ehost::createSourceNode(
            core_, info, [this](int, std::string* message) { return makeSourceFrame(message); });
        vs3::VSMap* args = api_->createMap();
        api_->propSetNode(args, "clip", source, vs3::paReplace);
        api_->freeNode(source);
        vs3::VSMap* result = api_->invoke(api_->getPluginByNs("hl", core_), "Hushlet", args);
        api_->freeMap(args);
        if (const char* refusal = api_->getError(result)) {
            const std::string message = refusal;
            api_->freeMap(result);
            throw std::runtime_error(message);
        }
        output_ = api_->propGetNode(result, "clip", 0, nullptr);
        api_->freeMap(result);
        inFlightLimit_ = FRAMES_IN_FLIGHT_PER_THREAD * threads;
    }

    // Asks for every frame, at most inFlightLimit_ at a time, and waits for all.
    void run() {
        std::unique_lock lock(mutex_);
        for (int n = 0; n < frames_; ++n) {
            changed_.wait(lock, [&] { return pending_ < inFlightLimit_; });
            ++pending_;
            lock.unlock();
            api_->getFrameAsync(n, output_, frameDone, this);
            lock.lock();
        }
        changed_.wait(lock, [&] { return pending_ == 0; });
    }

    // The host's report of leaks and stray writes, plus any failed frame.
    std::string finish() {
        api_->freeNode(output_);
        std::string report = ehost::freeCoreAndReport(core_);
        return failure_ + report;
    }

private:
    static void frameDone(void* userData, const vs3::VSFrameRef* frame, int n, vs3::VSNodeRef*,
                          const char* errorMessage) {
        auto& self = *static_cast<ClipRun*>(userData);
        if (frame) {
            self.api_->freeFrame(frame);
        }
        const std::lock_guard lock(self.mutex_);
        if (!frame) {
            self.failure_ += "frame " + std::to_string(n) + ": " + (errorMessage ? errorMessage : "no frame") + "\n";
        }
        --self.pending_;
        self.changed_.notify_all();
    }

    const vs3::VSFrameRef* makeSourceFrame(std::string* message) {
        vs3::VSFrameRef* frame =
            api_->newVideoFrame(format_, picture_.format.width, picture_.format.height, nullptr, core_);
        if (!frame) {
            *message = "no source frame";
            return nullptr;
        }
        for (int i = 0; i < 3; ++i) {
            const BenchPlane& plane = picture_.planes[static_cast<std::size_t>(i)];
            std::uint8_t* target = api_->getWritePtr(frame, i);
            const int targetStride = api_->getStride(frame, i);
            for (int y = 0; y < plane.height; ++y) {
                std::memcpy(target + static_cast<std::ptrdiff_t>(y) * targetStride,
                            plane.bytes.data() + static_cast<std::ptrdiff_t>(y) * plane.stride,
                            static_cast<std::size_t>(plane.width));
            }
        }
        return frame;
    }

    const vs3::VSAPI* api_;
    const BenchFrame& picture_;
    int frames_;
    vs3::VSCore* core_ = nullptr;
    const vs3::VSFormat* format_ = nullptr;
    vs3::VSNodeRef* output_ = nullptr;
    int inFlightLimit_ = 1;
    std::mutex mutex_;
    std::condition_variable changed_;
    int pending_ = 0;
    std::string failure_;
};

}  // namespace

void registerClipBenchmarks(const RunOptions& options, const std::string& pluginPath) {
    const FrameFormat format = frameFormats(options.brief)[0];
    const std::vector<int> counts = threadCounts();
    for (const bool checked : {false, true}) {
        // The checks' cost shows on one thread and on all.
        for (const int threads : checked ? std::vector<int>{1, counts.back()} : counts) {
            const int frames = options.brief ? 2 * threads : 8 * threads;
            const std::string name = std::string(checked ? "clip-checked/" : "clip/") + format.name +
                                     "/threads:" + std::to_string(threads);
            auto* registered = benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
                const BenchFrame picture = makeNoisyFrame(format);
                for (auto _ : state) {
                    state.PauseTiming();
                    ClipRun clip(pluginPath, threads, checked, picture, frames);
                    state.ResumeTiming();
                    clip.run();
                    state.PauseTiming();
                    const std::string report = clip.finish();
                    state.ResumeTiming();
                    if (!report.empty()) {
                        state.SkipWithError(report.c_str());
                        break;
                    }
                }
                state.counters["frames/s"] =
                    benchmark::Counter(frames, benchmark::Counter::kIsIterationInvariantRate);
                state.counters["threads"] = threads;
            });
            registered->Unit(benchmark::kMillisecond)->UseRealTime();
            if (options.brief) {
                registered->Iterations(1);
            }
        }
    }
}

}  // namespace hushlet::bench
