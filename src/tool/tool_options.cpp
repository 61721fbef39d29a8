/*
 * Turns the command line into a ToolOptions, or throws UsageError, and builds the help text.
 * parseToolOptions walks the arguments once from left to right, splits an option from a value
 * attached to it, and hands the value to a small parser that checks it and throws through reject.
 * Other arguments are gathered on the way and become the input and output paths after the loop,
 * when it is known whether frames are to be counted. An option given again overwrites its earlier
 * value.
 */
#include "tool_options.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "still_job.h"
#include "tool_errors.h"

namespace hushlet::tool {

namespace {

constexpr int MAX_THREADS = 1024;

// Being noreturn lets parseFormat end on it without returning a value.
[[noreturn]] void reject(std::string_view option, const std::string& why) {
    throw UsageError(std::string(option) + ": " + why + " (see --help)");
}

// Nothing unless the whole text is one finite number.
std::optional<double> readFinite(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it can't use, so '1.5x' succeeds with end short of
    // the text's end and fails the pointer test. It also reads 'inf' and 'nan', which isfinite
    // turns down.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double parseFinite(std::string_view option, std::string_view text) {
    const std::optional<double> value = readFinite(text);
    if (!value)
        reject(option, "'" + std::string(text) + "' is not a finite number");
    return *value;
}

// X, auto or auto:K with K a positive finite number; the last one given wins.
void parseThreshold(std::string_view option, std::string_view text, FilterArguments& filter) {
    constexpr std::string_view AUTO = "auto";
    constexpr std::string_view AUTO_SCALED = "auto:";
    // Both are cleared first, so that '--threshold 5 --threshold auto' ends with a scale of 1 and
    // no threshold; otherwise both could be set at once.
    filter.threshold.reset();
    filter.autoThresholdScale.reset();
    if (text == AUTO) {
        filter.autoThresholdScale = 1.0;
    } else if (!text.starts_with(AUTO_SCALED)) {
        filter.threshold = readFinite(text);
        if (!filter.threshold)
            reject(option, "'" + std::string(text) + "' is neither a finite number nor auto or auto:K");
    } else {
        // 'auto:2.5' leaves '2.5'; 'auto:' leaves nothing and gets its own message, ahead of the
        // one for a scale that is not a number.
        const std::string_view scale = text.substr(AUTO_SCALED.size());
        if (scale.empty())
            reject(option, "'" + std::string(text) + "' lacks the scale K of auto:K, a number greater than 0");
        filter.autoThresholdScale = readFinite(scale);
        if (!filter.autoThresholdScale)
            reject(option, "the scale K of '" + std::string(text) + "' is not a finite number");
        if (*filter.autoThresholdScale <= 0)
            reject(option, "the scale K of '" + std::string(text) + "' must be greater than 0");
    }
}

int64_t parseInteger(std::string_view option, std::string_view text) {
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up, so '2.0' and '3x' fail. A number beyond int64_t fails as
    // well, since from_chars then reports an error.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size())
        reject(option, "'" + std::string(text) + "' is not a whole number");
    return value;
}

int64_t parseMethod(std::string_view option, std::string_view text) {
    if (text == "hard")
        return 0;
    if (text == "soft")
        return 1;
    if (text == "garrote")
        return 2;
    // A number is returned as it is, with no range check: '1' gives the same as soft.
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size())
        reject(option, "'" + std::string(text) + "' is none of hard, soft, garrote or a number");
    return value;
}

std::vector<int64_t> parsePlanes(std::string_view option, std::string_view text) {
    std::vector<int64_t> planes;
    for (;;) {
        const size_t comma = text.find(',');
        // Each round takes the piece before the first comma; without a comma, substr with npos
        // takes the rest. An empty piece, as in '1,' or ',2', is rejected by parseInteger, so the
        // list returned has at least one entry and can't be mistaken for the empty one that means
        // every plane.
        planes.push_back(parseInteger(option, text.substr(0, comma)));
        if (comma == std::string_view::npos)
            return planes;
        text.remove_prefix(comma + 1);
    }
}

int parseFrameNumber(std::string_view option, std::string_view text) {
    const int64_t value = parseInteger(option, text);
    // Checked at 64 bits before the cast, which would otherwise drop the high bits and turn
    // 4294967296 into frame 0.
    if (value < 0 || value > INT_MAX)
        reject(option, "frame number " + std::string(text) + " is out of range");
    return static_cast<int>(value);
}

FrameRange parseFrameRange(std::string_view option, std::string_view text) {
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        reject(option, "'" + std::string(text) + "' is not of the form FIRST:END");
    // A side left empty keeps its default: '10:' is 10 to INT_MAX, ':20' is 0 to 20 and ':' the
    // whole clip. The split is at the first colon, so in '1:2:3' the second half '2:3' fails as a
    // number.
    FrameRange range;
    if (colon > 0)
        range.first = parseFrameNumber(option, text.substr(0, colon));
    if (colon + 1 < text.size())
        range.end = parseFrameNumber(option, text.substr(colon + 1));
    // Equal ends pass: '5:5' is a range with no frames in it, while '5:4' is rejected.
    if (range.end < range.first)
        reject(option, "the range " + std::string(text) + " ends before it begins");
    return range;
}

int parseThreads(std::string_view option, std::string_view text) {
    const int64_t value = parseInteger(option, text);
    if (value < 1 || value > MAX_THREADS)
        reject(option, "the number of threads must be from 1 to " + std::to_string(MAX_THREADS));
    return static_cast<int>(value);
}

StillFormat parseFormat(std::string_view option, std::string_view text) {
    if (text == "png")
        return StillFormat::PNG;
    if (text == "jpeg" || text == "jpg")
        return StillFormat::JPEG;
    reject(option, "'" + std::string(text) + "' is neither png nor jpeg");
}

int parseQuality(std::string_view option, std::string_view text) {
    const int64_t value = parseInteger(option, text);
    if (value < 1 || value > 100)
        reject(option, "the quality must be from 1 to 100");
    return static_cast<int>(value);
}

uint64_t parseMaxPixels(std::string_view option, std::string_view text) {
    const int64_t value = parseInteger(option, text);
    // The lower bound also keeps the cast below from turning a negative number into a huge budget.
    if (value < 1)
        reject(option, "the budget must be at least 1 pixel");
    return static_cast<uint64_t>(value);
}

}  // namespace

ToolOptions parseToolOptions(const std::vector<std::string>& args) {
    ToolOptions options;
    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone '-' and an empty string count as paths too. After '--' everything does, which
        // lets a file named '-x.y4m' be given.
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = arg;
        std::optional<std::string> attached;
        if (arg.starts_with("--")) {
            // The first '=' splits, so '--plugin=a=b' has the value 'a=b'. An empty value, as in
            // '--quality=', still counts as attached and does not fall back on the next argument.
            const size_t equals = arg.find('=');
            if (equals != std::string::npos) {
                name = arg.substr(0, equals);
                attached = arg.substr(equals + 1);
            }
        } else if (arg.size() > 2) {
            // A short option is two characters and the rest its value: '-j8' is -j with 8. Short
            // flags therefore do not combine; '-qh' is -q with the value 'h', which noValue
            // rejects.
            name = arg.substr(0, 2);
            attached = arg.substr(2);
        }
        // To be called once, and just for an option that needs a value: taking the next argument
        // moves i on, so that the loop does not see it again. That argument is taken whatever it
        // looks like; in '--threshold -1' the -1 is the value, not an option.
        const auto value = [&]() -> std::string {
            if (attached)
                return *attached;
            if (i + 1 >= args.size())
                reject(name, "needs a value");
            return args[++i];
        };
        const auto noValue = [&] {
            if (attached)
                reject(name, "takes no value");
        };
        if (name == "--threshold")
            parseThreshold(name, value(), options.filter);
        else if (name == "--method")
            options.filter.method = parseMethod(name, value());
        else if (name == "--nsteps")
            options.filter.nsteps = parseInteger(name, value());
        else if (name == "--percent")
            options.filter.percent = parseFinite(name, value());
        else if (name == "--planes")
            options.filter.planes = parsePlanes(name, value());
        else if (name == "--shifts")
            options.filter.shifts = parseInteger(name, value());
        else if (name == "-j" || name == "--threads")
            options.threads = parseThreads(name, value());
        else if (name == "--frames")
            options.frames = parseFrameRange(name, value());
        else if (name == "--plugin")
            options.pluginPath = value();
        else if (name == "--format")
            options.format = parseFormat(name, value());
        else if (name == "--quality")
            options.quality = parseQuality(name, value());
        else if (name == "--max-pixels")
            options.maxPixels = parseMaxPixels(name, value());
        else if (name == "--count-frames") {
            noValue();
            options.countFrames = true;
        }
        else if (name == "-q" || name == "--quiet") {
            noValue();
            options.quiet = true;
        } else if (name == "-h" || name == "--help") {
            noValue();
            options.help = true;
        } else if (name == "--version") {
            noValue();
            options.version = true;
        } else
            throw UsageError("unknown option " + name + " (see --help)");
    }
    // Comes ahead of the path checks, so '--help' works with no INPUT; input and output stay empty
    // then. The loop has already run, so a bad option beside --help still throws.
    if (options.help || options.version)
        return options;
    const size_t paths = options.countFrames ? 1 : 2;
    if (positional.size() < paths)
        throw UsageError(options.countFrames ? "--count-frames: expected an INPUT (see --help)"
                                             : "expected an INPUT and an OUTPUT (see --help)");
    // paths is also the index of the first argument too many: with two wanted, positional[2] is
    // the one named.
    if (positional.size() > paths)
        throw UsageError("unexpected argument " + positional[paths] + " (see --help)");
    options.input = positional[0];
    if (!options.countFrames)
        options.output = positional[1];
    return options;
}

std::string usageText() {
    const char* what = STILL_PICTURES_SUPPORTED ? R"(
Denoises a YUV4MPEG2 clip or a PNG or JPEG picture with the Hushlet wavelet
filter, as the average of the shifted passes of hl.HushletTI. INPUT and OUTPUT
are paths, or - for standard input and output. A clip is written as YUV4MPEG2
with the input's header; a picture as JPEG when OUTPUT ends in .jpg or .jpeg,
otherwise as PNG at its own bit depth, alpha untouched, with its colour
profile, EXIF and PNG colour and text chunks.
)"
                                                : R"(
Denoises a YUV4MPEG2 clip with the Hushlet wavelet filter, as the average of the
shifted passes of hl.HushletTI. INPUT and OUTPUT are paths, or - for standard
input and output. The clip is written as YUV4MPEG2 with the input's header. This
build reads and writes YUV4MPEG2 only: it was built without libpng and libjpeg,
so it takes no PNG or JPEG pictures.
)";
    // The leading std::string is what lets the pluses join literals and the bare pointer. The raw
    // strings open with a newline, which makes the blank lines between the sections.
    return std::string("Usage: hushlet [options] INPUT OUTPUT\n"
                       "       hushlet --count-frames INPUT\n") +
           what + R"(
Filter options (the filter's defaults when absent):
  --threshold X     coefficients at or below X are shrunk, on the 8-bit scale;
                    auto (the default): chosen for each frame and plane from its
                    own noise, and summed up at the end; auto:K: K times that
  --shifts K        average K x K shifted passes, 1 to 8; 1 is the single pass (2)
  --method M        hard, soft, garrote or 0, 1, 2 (garrote)
  --nsteps N        wavelet decomposition levels, lowered to what the size allows (6)
  --percent P       strength of the shrinkage, 0 to 100 (85.0)
  --planes LIST     comma list of the planes to denoise, e.g. 0 or 1,2 (every plane)

Other options:
  -j, --threads N   worker threads (one per hardware thread)
  --frames A:B      only frames A to B-1, counted from 0; A: to the end, :B from the start
  --count-frames    print INPUT's number of frames (1 for a picture) and stop
  --format F        write a picture as png or jpeg, whatever OUTPUT's name
  --quality Q       of a JPEG output, 1 to 100 (95); full chroma from 90 up
  --max-pixels N    refuse a picture or frame of more than N pixels, width x height,
                    before decoding it (268435456, a 16384x16384 picture)
  --plugin PATH     the filter library (the one installed with the tool)
  -q, --quiet       no progress on standard error
  -h, --help        this text
  --version         the tool's version

Exit status: 0 done, 1 unreadable input, failed write or failed frame,
2 bad options or arguments the filter refused.
)";
}

}  // namespace hushlet::tool
