#include "tool_options.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "tool_errors.h"

namespace hushlet::tool {

namespace {

constexpr int MAX_THREADS = 1024;

[[noreturn]] void reject(std::string_view option, const std::string& why) {
    throw UsageError(std::string(option) + ": " + why + " (see --help)");
}

// Nothing unless the whole text is one finite number.
std::optional<double> readFinite(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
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
    filter.threshold.reset();
    filter.autoThresholdScale.reset();
    if (text == AUTO) {
        filter.autoThresholdScale = 1.0;
    } else if (!text.starts_with(AUTO_SCALED)) {
        filter.threshold = readFinite(text);
        if (!filter.threshold)
            reject(option, "'" + std::string(text) + "' is neither a finite number nor auto or auto:K");
    } else {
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
        planes.push_back(parseInteger(option, text.substr(0, comma)));
        if (comma == std::string_view::npos)
            return planes;
        text.remove_prefix(comma + 1);
    }
}

int parseFrameNumber(std::string_view option, std::string_view text) {
    const int64_t value = parseInteger(option, text);
    if (value < 0 || value > INT_MAX)
        reject(option, "frame number " + std::string(text) + " is out of range");
    return static_cast<int>(value);
}

FrameRange parseFrameRange(std::string_view option, std::string_view text) {
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        reject(option, "'" + std::string(text) + "' is not of the form FIRST:END");
    FrameRange range;
    if (colon > 0)
        range.first = parseFrameNumber(option, text.substr(0, colon));
    if (colon + 1 < text.size())
        range.end = parseFrameNumber(option, text.substr(colon + 1));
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

}  // namespace

ToolOptions parseToolOptions(const std::vector<std::string>& args) {
    ToolOptions options;
    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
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
            const size_t equals = arg.find('=');
            if (equals != std::string::npos) {
                name = arg.substr(0, equals);
                attached = arg.substr(equals + 1);
            }
        } else if (arg.size() > 2) {
            name = arg.substr(0, 2);
            attached = arg.substr(2);
        }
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
        else if (name == "-j" || name == "--threads")
            options.threads = parseThreads(name, value());
        else if (name == "--frames")
            options.frames = parseFrameRange(name, value());
        else if (name == "--plugin")
            options.pluginPath = value();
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
    if (options.help || options.version)
        return options;
    if (positional.size() != 2)
        throw UsageError(positional.size() < 2 ? "expected an INPUT and an OUTPUT (see --help)"
                                               : "unexpected argument " + positional[2] + " (see --help)");
    options.input = positional[0];
    options.output = positional[1];
    return options;
}

std::string usageText() {
    return R"(Usage: hushlet [options] INPUT OUTPUT

Denoises a YUV4MPEG2 clip or a PNG or JPEG picture with the Hushlet wavelet
filter. INPUT and OUTPUT are paths, or - for standard input and output. A clip
is written as YUV4MPEG2 with the input's header; a picture as PNG at its own
bit depth, alpha untouched.

Filter options (the filter's defaults when absent):
  --threshold X     coefficients at or below X are shrunk, on the 8-bit scale (2.0);
                    auto: chosen from the noise of the first frame, and printed;
                    auto:K: K times that
  --method M        hard, soft, garrote or 0, 1, 2 (garrote)
  --nsteps N        wavelet decomposition levels, lowered to what the size allows (6)
  --percent P       strength of the shrinkage, 0 to 100 (85.0)
  --planes LIST     comma list of the planes to denoise, e.g. 0 or 1,2 (every plane)

Other options:
  -j, --threads N   worker threads (one per hardware thread)
  --frames A:B      only frames A to B-1, counted from 0; A: to the end, :B from the start
  --plugin PATH     the filter library (the one installed with the tool)
  -q, --quiet       no progress on standard error
  -h, --help        this text
  --version         the tool's version

Exit status: 0 done, 1 unreadable input, failed write or failed frame,
2 bad options or arguments the filter refused.
)";
}

}  // namespace hushlet::tool
