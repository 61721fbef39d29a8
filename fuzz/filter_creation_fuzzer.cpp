// hl.Hushlet or hl.HushletTI called through the embedded host with arbitrary
// argument maps on arbitrary clips. The outcome must be exactly what the filter's
// checks, in their order, say of those arguments: the host's refusal when the map
// does not fit the signature, else the filter's own message or a clip whose frames
// come out with untouched planes intact and denoised ones in range (and, with the
// shifted average's own threshold, that threshold recorded for each denoised
// plane). Nothing may be left behind.
#include <fuzzer/FuzzedDataProvider.h>

#include <dlfcn.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "embedded_host.h"
#include "mix_hash.h"
#include "filter_messages.h"

namespace {

using namespace hushlet_test;


// Frames are made only of clips this small; larger ones are created and dropped.
constexpr int FRAME_SIDE_LIMIT = 48;
// Each input asks for both frames, and the source fills them differently, because the frame number
// enters the seed of every plane.
constexpr int FRAMES = 2;

// The abort is what makes the fuzzer record the input as a failure. Callers rely on it not
// returning: makeFrames goes on to use the frame pointer right after its null check.
[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "filter_creation_fuzzer: %s\n", what.c_str());
    std::abort();
}

// The order matters. Numbers drawn from 1 to 4 are cast straight to this type where an argument
// gets another type than expected, so Absent must stay 0 and the four real types must fill 1 to 4.
enum class Kind { Absent, Int, Float, Data, Clip };

// One key of the argument map. Only the vector that matches the kind is filled. Data and Clip
// carry nothing but the count, since setArgument supplies their fixed value or the source node
// itself. A default one means that the key is not set.
struct Argument {
    Kind kind = Kind::Absent;
    std::vector<std::int64_t> ints;
    std::vector<double> floats;
    int count = 0;  // elements, of whichever kind
};

// Half of the draws (4 to 7) give small numbers around the valid ranges of method, nsteps, shifts
// and planes, and the other half goes to the extremes and to arbitrary 64-bit values.
std::int64_t consumeInt(FuzzedDataProvider& data) {
    switch (data.ConsumeIntegralInRange(0, 7)) {
        case 0:
            return std::numeric_limits<std::int64_t>::min();
        case 1:
            return std::numeric_limits<std::int64_t>::max();
        case 2:
            // Values within a few units of plus or minus 2^32. Cut down to 32 bits they would look
            // valid: 2^32 + 2 would turn into method 2. A filter that truncated instead of
            // saturating would accept them and so differ from expectedOutcome.
            return (data.ConsumeBool() ? 1 : -1) * (std::int64_t{1} << 32) + data.ConsumeIntegralInRange(-2, 3);
        case 3:
            return data.ConsumeIntegral<std::int64_t>();
        default:
            return data.ConsumeIntegralInRange<std::int64_t>(-2, 16);
    }
}

double consumeFloat(FuzzedDataProvider& data) {
    switch (data.ConsumeIntegralInRange(0, 13)) {
        case 0:
            return std::numeric_limits<double>::quiet_NaN();
        case 1:
            return std::numeric_limits<double>::infinity();
        case 2:
            return -std::numeric_limits<double>::infinity();
        case 3:
            // Negative zero separates the two kinds of bound: as a threshold it must be refused,
            // since it is not above 0, but as a percent it is accepted, since it compares equal to
            // 0.
            return -0.0;
        case 4:
            return std::numeric_limits<double>::denorm_min();
        case 5:
            return 1e-50;  // rounds to 0 in single precision
        case 6:
            return 1e300;  // rounds to infinity in single precision
        case 7:
            return std::nextafter(100.0, 200.0);  // rounds to 100 in single precision
        case 8:
            return std::bit_cast<double>(data.ConsumeIntegral<std::uint64_t>());
        default:
            // The range reaches past both ends of percent's 0 to 100, and below zero for threshold
            // and factor.
            return data.ConsumeFloatingPointInRange(-10.0, 110.0);
    }
}

// For Data and Clip the loop adds nothing, so the result holds only the kind and the count. For
// Int and Float the vector has exactly count elements, which setArgument needs when it indexes
// them.
Argument consumeValues(FuzzedDataProvider& data, Kind kind, int count) {
    Argument argument{kind, {}, {}, count};
    for (int i = 0; i < count; ++i) {
        if (kind == Kind::Int) {
            // Long arrays repeat a few values, as a script's mistakes would.
            argument.ints.push_back(i >= 8 && data.ConsumeBool() ? argument.ints[static_cast<std::size_t>(i % 8)]
                                                                 : consumeInt(data));
        } else if (kind == Kind::Float) {
            argument.floats.push_back(consumeFloat(data));
        }
    }
    return argument;
}

// Mostly absent or of the signature's type with one value; now and then of
// another type or with more values.
Argument consumeArgument(FuzzedDataProvider& data, Kind expected, bool array) {
    // When the input bytes run out, the provider returns the low end of the range. This then draws
    // 0, so the arguments left over from a short input are absent.
    if (data.ConsumeIntegralInRange(0, 3) == 0) {
        return {};
    }
    const Kind kind =
        data.ConsumeIntegralInRange(0, 15) == 0 ? static_cast<Kind>(data.ConsumeIntegralInRange(1, 4)) : expected;
    int count = 1;
    if (array) {
        // The count is at least 1, so a present planes argument is never empty. Any list longer
        // than the clip's number of planes must be refused, as it has to repeat a plane or name
        // one out of range.
        count = data.ConsumeBool() ? data.ConsumeIntegralInRange(1, 4) : data.ConsumeIntegralInRange(1, 1200);
    } else if (data.ConsumeIntegralInRange(0, 15) == 0) {
        // Two values for a key that takes one: fitsSignature then expects the host to refuse the
        // call.
        count = 2;
    }
    return consumeValues(data, kind, count);
}

// A width and height of 0 stand for a clip of variable size.
struct Clip {
    const vs3::VSFormat* format;  // null: a clip of variable format
    int width;
    int height;
};

// Gives a multiple of 2^shift that is at least one step and still fits an int. With shift 2, 5
// becomes 8 upwards and 4 downwards, while 3 downwards would be 0 and is raised to 4. The sums are
// done in 64 bits, because a value near the largest int plus the step would overflow.
int roundToStep(int value, int shift, bool up) {
    const std::int64_t step = std::int64_t{1} << shift;
    const std::int64_t rounded = up ? (value + step - 1) / step * step : value / step * step;
    return static_cast<int>(std::clamp<std::int64_t>(rounded, step, std::numeric_limits<int>::max() / step * step));
}

Clip consumeClip(FuzzedDataProvider& data, const vs3::VSAPI* api, vs3::VSCore* core) {
    constexpr int FAMILIES[] = {vs3::cmGray, vs3::cmRGB, vs3::cmYUV, vs3::cmYCoCg, vs3::cmCompat, 0};
    constexpr int DEPTHS[] = {8, 9, 10, 12, 16, 32};
    const int family = data.PickValueInArray(FAMILIES);
    const int sampleType = data.ConsumeIntegralInRange(0, 2);
    const int bits = data.ConsumeBool() ? data.PickValueInArray(DEPTHS) : data.ConsumeIntegralInRange(0, 40);
    const int subSamplingW = data.ConsumeIntegralInRange(0, 4);
    const int subSamplingH = data.ConsumeIntegralInRange(0, 4);
    // Many of the drawn combinations are not valid formats. A null from the host is kept and makes
    // the clip one of variable format, and the shifts below then fall back to 0.
    Clip clip{api->registerFormat(family, sampleType, bits, subSamplingW, subSamplingH, core), 0, 0};
    const int shiftW = clip.format ? clip.format->subSamplingW : 0;
    const int shiftH = clip.format ? clip.format->subSamplingH : 0;
    switch (data.ConsumeIntegralInRange(0, 7)) {
        case 0:  // variable size
            break;
        case 1:
            // Rounded down, as the draw may already be the largest int. Clips from this case
            // usually exceed FRAME_SIDE_LIMIT and then test only the creation of the filter.
            clip.width = roundToStep(data.ConsumeIntegralInRange(1, std::numeric_limits<int>::max()), shiftW, false);
            clip.height = roundToStep(data.ConsumeIntegralInRange(1, 1 << 16), shiftH, false);
            break;
        default:
            // Rounding up cannot pass the limit, because 48 is a multiple of 16, the largest step
            // that a subsampling of 4 gives. With a limit that is not such a multiple, some of
            // these clips would end up above it and get no frames.
            clip.width = roundToStep(data.ConsumeIntegralInRange(1, FRAME_SIDE_LIMIT), shiftW, true);
            clip.height = roundToStep(data.ConsumeIntegralInRange(1, FRAME_SIDE_LIMIT), shiftH, true);
            break;
    }
    if (data.ConsumeBool()) {
        std::swap(clip.width, clip.height);
        // A swap may break the subsampling, and is then undone. With a horizontal shift of 2 and a
        // vertical one of 0, an 8x5 clip would become 5x8, and 5 is not a multiple of 4.
        if (clip.format && (clip.width % (1 << shiftW) != 0 || clip.height % (1 << shiftH) != 0)) {
            std::swap(clip.width, clip.height);
        }
    }
    return clip;
}

// Samples of the whole range of the storage, and for float clips also NaN,
// infinities, denormals and values far outside the planes' bounds.
void fillPlane(const vs3::VSFormat& format, std::uint8_t* bytes, int stride, int width, int height,
               std::uint32_t seed) {
    constexpr float ODD_FLOATS[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                    -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::denorm_min(),
                                    -3e38f, 1e6f, -0.0f, 2.5f};
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = bytes + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            // The sample depends only on the seed and its position, so a frame that is made twice
            // comes out the same. The comparison of planes left out in checkFrame relies on that.
            const std::uint32_t r = mix(seed ^ static_cast<std::uint32_t>(y * 65599 + x));
            if (format.sampleType == vs3::stFloat) {
                // About one float sample in eight is an odd one. The rest lie from 0 to 0.999.
                const float value = r % 8 == 0 ? ODD_FLOATS[(r >> 3) % 8] : static_cast<float>(r % 1000) / 1000.0f;
                std::memcpy(row + x * 4, &value, sizeof value);
            } else if (format.bytesPerSample == 1) {
                row[x] = static_cast<std::uint8_t>(r);
            } else {
                // All 16 bits are kept whatever the format's depth, so a 10-bit clip also holds
                // samples above 1023.
                const auto value = static_cast<std::uint16_t>(r);
                std::memcpy(row + x * 2, &value, sizeof value);
            }
        }
    }
}

// An integer argument too large for an int counts as the nearest int, not as its low 32 bits: 2^32
// + 2 becomes the largest int, and is out of range as a method but valid as nsteps.
int saturate(std::int64_t value) {
    return static_cast<int>(
        std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// What is put into the map, and also what the prediction is made from, so both sides work on the
// same values. When shifted is false, shifts and factor stay absent.
struct Arguments {
    Argument clip;
    Argument threshold;
    Argument method;
    Argument nsteps;
    Argument percent;
    Argument planes;
    bool unknownKey = false;
    // The shifted average's own.
    bool shifted = false;
    Argument shifts;
    Argument factor;
};

// Predicts whether the host lets the call through to the filter. The kinds must match exactly, so
// an integer given for a float parameter does not fit. The clip is the one argument that must be
// present.
bool fitsSignature(const Arguments& a) {
    const auto fits = [](const Argument& argument, Kind kind, bool array) {
        return argument.kind == Kind::Absent || (argument.kind == kind && (array || argument.count == 1));
    };
    return !a.unknownKey && a.clip.kind == Kind::Clip && a.clip.count == 1 && fits(a.threshold, Kind::Float, false) &&
           fits(a.method, Kind::Int, false) && fits(a.nsteps, Kind::Int, false) &&
           fits(a.percent, Kind::Float, false) && fits(a.planes, Kind::Int, true) &&
           (!a.shifted || (fits(a.shifts, Kind::Int, false) && fits(a.factor, Kind::Float, false)));
}

// The process flags matter only when message is null. They start as true for three planes even on
// a gray clip, so readers must stop at the format's numPlanes.
struct Expected {
    const char* message = nullptr;  // null when creation succeeds, as the single pass gives it
    bool process[3] = {true, true, true};
};

// What the filter that was called says for the single pass's message.
std::string messageOf(const Arguments& a, const char* message) {
    // A null message becomes the empty string, which is also what the caller compares when the
    // filter gave no error. Only messages that begin with "Hushlet:" are converted; the others are
    // expected word for word from both filters.
    return !message ? "" : a.shifted && std::string(message).rfind("Hushlet:", 0) == 0 ? shiftedAverageMessage(message)
                                                                                      : message;
}

// The shifted average's own checks, after the single pass's scalar ones.
const char* shiftedOutcome(const Arguments& a) {
    const int shifts = a.shifts.kind == Kind::Absent ? 2 : saturate(a.shifts.ints[0]);
    const float factor = a.factor.kind == Kind::Absent ? 1.0f : static_cast<float>(a.factor.floats[0]);
    if (shifts < 1 || shifts > 8) {
        return SHIFTS_MESSAGE;
    }
    // The comparison is negated so that NaN is refused too. The factor has already been rounded to
    // single precision, so 1e-50 arrives as 0 and 1e300 as infinity, and both fail.
    if (!(factor > 0.0f && factor <= FLT_MAX)) {
        return FACTOR_MESSAGE;
    }
    // A factor together with a given threshold is refused, even if the factor is the default 1.
    // This comes last, so a factor out of range is reported as such first.
    if (a.factor.kind != Kind::Absent && a.threshold.kind != Kind::Absent) {
        return FACTOR_WITHOUT_AUTO_MESSAGE;
    }
    return nullptr;
}

// The checks of creation, in their order, written out from what they must be.
Expected expectedOutcome(const Arguments& a, const Clip& clip) {
    // Call this only after fitsSignature has agreed. It reads element 0 of each present scalar
    // from the vector of its expected type, which would be empty for an argument of another kind.
    Expected expected;
    const float threshold = a.threshold.kind == Kind::Absent ? 2.0f : static_cast<float>(a.threshold.floats[0]);
    const int method = a.method.kind == Kind::Absent ? 2 : saturate(a.method.ints[0]);
    const int nsteps = a.nsteps.kind == Kind::Absent ? 6 : saturate(a.nsteps.ints[0]);
    const float percent = a.percent.kind == Kind::Absent ? 85.0f : static_cast<float>(a.percent.floats[0]);
    // The shifted average chooses its threshold when none is given.
    const bool automatic = a.shifted && a.threshold.kind == Kind::Absent;
    // Only the first failing check counts: method 3 with a NaN percent gives the method's message.
    // The negated comparisons refuse NaN, while an infinite threshold passes.
    if (!automatic && !(threshold > 0.0f)) {
        expected.message = THRESHOLD_MESSAGE;
    } else if (method < 0 || method > 2) {
        expected.message = METHOD_MESSAGE;
    } else if (nsteps < 1) {
        expected.message = NSTEPS_MESSAGE;
    } else if (!(percent >= 0.0f && percent <= 100.0f)) {
        expected.message = PERCENT_MESSAGE;
    } else if (a.shifted) {
        expected.message = shiftedOutcome(a);
    }
    if (expected.message) {
        return expected;
    }
    const vs3::VSFormat* format = clip.format;
    // The clip is judged after the scalar arguments, so a bad nsteps on a clip of variable format
    // is still reported as nsteps. Integer clips may have up to 16 bits, float clips must have
    // exactly 32.
    if (!format || clip.width <= 0 || clip.height <= 0 ||
        (format->sampleType == vs3::stInteger ? format->bitsPerSample > 16 : format->bitsPerSample != 32)) {
        expected.message = FORMAT_MESSAGE;
        return expected;
    }
    if (a.planes.kind != Kind::Absent) {
        // A given list replaces the default of all planes, so the flags are cleared before the
        // listed ones are set.
        std::fill(std::begin(expected.process), std::end(expected.process), false);
        for (const std::int64_t element : a.planes.ints) {
            const int plane = saturate(element);
            // Elements are judged one by one. On a clip with three planes, the list 0, 0, 7 fails
            // for the repeated 0 before the 7 is seen, while 0, 7, 0 fails for the range.
            if (plane < 0 || plane >= format->numPlanes) {
                expected.message = RANGE_MESSAGE;
                return expected;
            }
            if (expected.process[plane]) {
                expected.message = TWICE_MESSAGE;
                return expected;
            }
            expected.process[plane] = true;
        }
    }
    // Only planes to be denoised need five samples each way. An 8x8 clip with both subsampling
    // shifts at 1 has 4x4 chroma, so it is refused by default but accepted with planes set to 0
    // alone.
    for (int plane = 0; plane < format->numPlanes; ++plane) {
        if (!expected.process[plane]) {
            continue;
        }
        const int width = plane == 0 ? clip.width : clip.width >> format->subSamplingW;
        const int height = plane == 0 ? clip.height : clip.height >> format->subSamplingH;
        if (width < 5) {
            expected.message = WIDTH_MESSAGE;
            return expected;
        }
        if (height < 5) {
            expected.message = HEIGHT_MESSAGE;
            return expected;
        }
    }
    return expected;
}

void setArgument(const vs3::VSAPI* api, vs3::VSMap* map, const char* key, const Argument& argument,
                 vs3::VSNodeRef* node) {
    // A count of 0 leaves the key out of the map, just as Absent does. Values are appended, so a
    // count above 1 builds an array under the one key.
    for (int i = 0; i < argument.count; ++i) {
        switch (argument.kind) {
            case Kind::Absent:
                return;
            case Kind::Int:
                api->propSetInt(map, key, argument.ints[static_cast<std::size_t>(i)], vs3::paAppend);
                break;
            case Kind::Float:
                api->propSetFloat(map, key, argument.floats[static_cast<std::size_t>(i)], vs3::paAppend);
                break;
            case Kind::Data:
                // A number written as text, which must still be refused where a number is
                // expected.
                api->propSetData(map, key, "2", 1, vs3::paAppend);
                break;
            case Kind::Clip:
                api->propSetNode(map, key, node, vs3::paAppend);
                break;
        }
    }
}

// Copies the rows without the padding between them, so that frames with different strides or
// different padding bytes can be compared directly.
std::vector<std::uint8_t> planeBytes(const vs3::VSAPI* api, const vs3::VSFrameRef* frame, int plane) {
    const int rowBytes = api->getFrameWidth(frame, plane) * api->getFrameFormat(frame)->bytesPerSample;
    std::vector<std::uint8_t> packed;
    for (int y = 0; y < api->getFrameHeight(frame, plane); ++y) {
        const std::uint8_t* row = api->getReadPtr(frame, plane) + static_cast<std::ptrdiff_t>(y) * api->getStride(frame, plane);
        packed.insert(packed.end(), row, row + rowBytes);
    }
    return packed;
}

// Planes left out are the source's; denoised ones lie within their bounds.
void checkFrame(const vs3::VSAPI* api, const vs3::VSFrameRef* in, const vs3::VSFrameRef* out, const Expected& expected) {
    const vs3::VSFormat* format = api->getFrameFormat(in);
    for (int plane = 0; plane < format->numPlanes; ++plane) {
        const std::vector<std::uint8_t> before = planeBytes(api, in, plane);
        const std::vector<std::uint8_t> after = planeBytes(api, out, plane);
        if (!expected.process[plane]) {
            // The comparison is by bytes, so NaN samples in a float plane that was left out must
            // come through unchanged and do not count as a difference.
            if (before != after) {
                fail("plane " + std::to_string(plane) + " was left out but changed");
            }
            continue;
        }
        // The first plane and all planes of RGB run from 0 to 1 in float, the others from -0.5 to
        // 0.5.
        const bool fullRange = plane == 0 || format->colorFamily == vs3::cmRGB;
        for (std::size_t i = 0; i < after.size(); i += static_cast<std::size_t>(format->bytesPerSample)) {
            if (format->sampleType == vs3::stFloat) {
                float value = 0.0f;
                std::memcpy(&value, &after[i], sizeof value);
                // Written so that NaN fails as well: the odd samples in the source must not reach
                // a denoised plane.
                if (!(value >= (fullRange ? 0.0f : -0.5f) && value <= (fullRange ? 1.0f : 0.5f))) {
                    fail("plane " + std::to_string(plane) + " holds " + std::to_string(value) + ", out of its bounds");
                }
            } else if (format->bytesPerSample == 2) {
                std::uint16_t value = 0;
                std::memcpy(&value, &after[i], sizeof value);
                // For 10 bits the peak is 1023. Samples of one byte need no such test, as 8 bits
                // fill the byte.
                if (value > (1 << format->bitsPerSample) - 1) {
                    fail("plane " + std::to_string(plane) + " holds " + std::to_string(value) + ", above the peak");
                }
            }
        }
    }
}

// The shifted average's own threshold, one per denoised plane.
void checkThresholds(const vs3::VSAPI* api, const vs3::VSFrameRef* out, const Expected& expected) {
    const int planes = api->getFrameFormat(out)->numPlanes;
    // Counts only the planes the format has. On a gray clip this gives 1, although all three flags
    // are true by default.
    const int denoised = static_cast<int>(std::count(expected.process, expected.process + planes, true));
    const vs3::VSMap* properties = api->getFramePropsRO(out);
    if (api->propNumElements(properties, "HushletThreshold") != denoised) {
        fail("not one threshold for each of the " + std::to_string(denoised) + " denoised planes");
    }
    for (int i = 0; i < denoised; ++i) {
        const double threshold = api->propGetFloat(properties, "HushletThreshold", i, nullptr);
        // NaN fails the first comparison, and infinity is caught by the second.
        if (!(threshold >= 0.01 && std::isfinite(threshold))) {
            fail("a chosen threshold of " + std::to_string(threshold));
        }
    }
}

void makeFrames(const vs3::VSAPI* api, vs3::VSNodeRef* source, vs3::VSNodeRef* filtered, const Expected& expected,
                bool automatic) {
    for (int n = 0; n < FRAMES; ++n) {
        char error[512] = {};
        const vs3::VSFrameRef* out = api->getFrame(n, filtered, error, sizeof error);
        if (!out) {
            fail(std::string("frame ") + std::to_string(n) + " failed: " + error);
        }
        const vs3::VSFrameRef* in = api->getFrame(n, source, error, sizeof error);
        checkFrame(api, in, out, expected);
        if (automatic) {
            checkThresholds(api, out, expected);
        }
        // Both frames are given back in each round, since a reference kept here would outlive the
        // core's release at the end of the run.
        api->freeFrame(in);
        api->freeFrame(out);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    // Held open for the whole run, so that the library is not unloaded and loaded
    // again with every core.
    if (!dlopen(HUSHLET_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL)) {
        fail(dlerror());
    }
    return 0;
}

// Each input gets its own core, clip and argument map. The filter is called once, its answer is
// compared with the prediction, and everything is released before the host's final report is read.
// The order of the draws gives the input bytes their meaning, so a draw added in the middle would
// change what existing inputs test.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    const vs3::VSAPI* api = ehost::apiV3();
    ehost::CoreOptions options;
    options.threads = 2;
    options.forceVersion3Entry = data.ConsumeBool();
    // Gives 32, 64 or 128.
    options.strideAlignment = 32 << data.ConsumeIntegralInRange(0, 2);
    vs3::VSCore* core = ehost::createCore(options);
    std::string loadError;
    if (!ehost::loadPlugin(core, HUSHLET_PLUGIN_PATH, &loadError)) {
        fail(loadError);
    }

    const Clip clip = consumeClip(data, api, core);
    const std::uint32_t seed = data.ConsumeIntegral<std::uint32_t>();
    Arguments arguments;
    // The clip: one node, or now and then none, two, or a value of another type.
    const Kind clipKind =
        data.ConsumeIntegralInRange(0, 15) == 0 ? static_cast<Kind>(data.ConsumeIntegralInRange(1, 4)) : Kind::Clip;
    // A count of 0 leaves the required clip out, and 2 sets the same node twice. fitsSignature
    // expects a refusal for both.
    arguments.clip = consumeValues(data, clipKind,
                                   data.ConsumeIntegralInRange(0, 15) == 0 ? data.ConsumeIntegralInRange(0, 2) : 1);
    arguments.threshold = consumeArgument(data, Kind::Float, false);
    arguments.method = consumeArgument(data, Kind::Int, false);
    arguments.nsteps = consumeArgument(data, Kind::Int, false);
    arguments.percent = consumeArgument(data, Kind::Float, false);
    arguments.planes = consumeArgument(data, Kind::Int, true);
    arguments.unknownKey = data.ConsumeIntegralInRange(0, 31) == 0;
    // Last, so that an input made for the single pass still calls it.
    arguments.shifted = data.ConsumeBool();
    if (arguments.shifted) {
        arguments.shifts = consumeArgument(data, Kind::Int, false);
        arguments.factor = consumeArgument(data, Kind::Float, false);
    }

    vs3::VSVideoInfo vi{};
    vi.format = clip.format;
    vi.width = clip.width;
    vi.height = clip.height;
    vi.numFrames = FRAMES;
    vi.fpsNum = 25;
    vi.fpsDen = 1;
    vs3::VSNodeRef* source = ehost::createSourceNode(core, vi, [=](int n, std::string*) {
        // The format is used without a null check because frames are requested only after creation
        // succeeded, and a clip of variable format or size is expected to be refused before that.
        vs3::VSFrameRef* frame = api->newVideoFrame(clip.format, clip.width, clip.height, nullptr, core);
        for (int plane = 0; plane < clip.format->numPlanes; ++plane) {
            // The number n * 3 + plane runs from 0 to 5 over the two frames, so no two planes
            // share a seed.
            fillPlane(*clip.format, api->getWritePtr(frame, plane), api->getStride(frame, plane),
                      api->getFrameWidth(frame, plane), api->getFrameHeight(frame, plane),
                      seed + static_cast<std::uint32_t>(n * 3 + plane) * 0x9E3779B9U);
        }
        return frame;
    });

    vs3::VSMap* in = api->createMap();
    setArgument(api, in, "clip", arguments.clip, source);
    setArgument(api, in, "threshold", arguments.threshold, source);
    setArgument(api, in, "method", arguments.method, source);
    setArgument(api, in, "nsteps", arguments.nsteps, source);
    setArgument(api, in, "percent", arguments.percent, source);
    setArgument(api, in, "planes", arguments.planes, source);
    // For hl.Hushlet these two are absent and set nothing, so the same calls serve both filters.
    setArgument(api, in, "shifts", arguments.shifts, source);
    setArgument(api, in, "factor", arguments.factor, source);
    if (arguments.unknownKey) {
        // The key is "plane", not "planes". Its value would be a valid plane number, so only the
        // unknown name can cause the refusal.
        api->propSetInt(in, "plane", 0, vs3::paReplace);
    }
    vs3::VSMap* out = api->invoke(api->getPluginByNs("hl", core), arguments.shifted ? "HushletTI" : "Hushlet", in);
    api->freeMap(in);
    // The text belongs to the result map, so that map is freed only after the message has been
    // copied and compared.
    const char* error = api->getError(out);
    vs3::VSNodeRef* filtered = error ? nullptr : api->propGetNode(out, "clip", 0, nullptr);

    // Here only the fact of a refusal is checked, not the host's wording.
    if (!fitsSignature(arguments)) {
        if (!error || filtered) {
            fail("the host took arguments that do not fit the signature");
        }
    } else {
        // Success and failure go through one comparison: an unexpected error, a missing one and a
        // wrong message all show up as two different strings.
        const Expected expected = expectedOutcome(arguments, clip);
        const std::string message = error ? error : "";
        const std::string expectedMessage = messageOf(arguments, expected.message);
        if (message != expectedMessage) {
            fail("expected \"" + expectedMessage + "\", got \"" + message + "\"");
        }
        if (filtered && clip.width <= FRAME_SIDE_LIMIT && clip.height <= FRAME_SIDE_LIMIT) {
            makeFrames(api, source, filtered, expected, arguments.shifted && arguments.threshold.kind == Kind::Absent);
        }
    }
    api->freeMap(out);
    if (filtered) {
        api->freeNode(filtered);
    }
    api->freeNode(source);
    // This must come after the maps, the frames and both nodes are released, because whatever is
    // still held would appear in the report and be taken for a leak.
    const std::string report = ehost::freeCoreAndReport(core);
    if (!report.empty()) {
        fail("the host reports:\n" + report);
    }
    return 0;
}
