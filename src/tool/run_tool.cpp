/*
 * Turns the argument list into one of four outcomes: usage text, version, a frame count or a
 * denoising job. The first bytes of the input, not its name, decide whether the clip path or the
 * picture path takes it. Code further down reports failure by throwing, and runTool alone turns
 * exceptions into a message and an exit status.
 */
#include "run_tool.h"

#include <cstdio>
#include <new>

#include "byte_input.h"
#include "input_kind.h"
#include "plugin_location.h"
#include "still_job.h"
#include "tool_errors.h"
#include "tool_options.h"
#include "y4m_job.h"

namespace hushlet::tool {

namespace {

// A picture is one frame; a clip is read to its end.
void printFrameCount(const ToolOptions& options) {
    ByteInput input(options.input);
    switch (detectInputKind(input.peek(INPUT_SIGNATURE_BYTES))) {
    case InputKind::Y4M:
        std::printf("%d\n", countY4mFrames(input));
        return;
    case InputKind::PNG:
    case InputKind::JPEG:
        std::puts("1");
        return;
    case InputKind::UNKNOWN:
        throw ToolError(input.name() + ": neither a YUV4MPEG2 stream nor a PNG or JPEG picture");
    }
}

void runJob(const ToolOptions& options) {
    HostSettings settings;
    settings.filter = options.filter;
    settings.threads = options.threads;
    // The search for an installed plugin runs only when no path was given, so an explicit path
    // works without one installed.
    settings.pluginPath = options.pluginPath.empty() ? findInstalledPlugin() : options.pluginPath;
    // Asked for by name, it is reported, even when quiet; the default is silent.
    settings.reportThreshold = options.filter.autoThresholdScale.has_value();
    ByteInput input(options.input);
    const InputKind kind = detectInputKind(input.peek(INPUT_SIGNATURE_BYTES));
    switch (kind) {
    case InputKind::Y4M:
        denoiseY4m(input, options, settings);
        return;
    case InputKind::PNG:
    case InputKind::JPEG:
        denoiseStill(input, kind, options, settings);
        return;
    case InputKind::UNKNOWN:
        // An input without a single byte matches no signature either; peeking one byte tells it
        // apart, so that the message names the real cause.
        throw ToolError(input.name() + (input.peek(1).empty() ? ": empty input"
                                                               : ": neither a YUV4MPEG2 stream nor a PNG or JPEG picture"));
    }
}

}  // namespace

int runTool(const std::vector<std::string>& args) {
    try {
        const ToolOptions options = parseToolOptions(args);
        // Help and version return before the input is opened, so they work without one.
        if (options.help) {
            std::fputs(usageText().c_str(), stdout);
            return 0;
        }
        if (options.version) {
            std::puts("hushlet " HUSHLET_VERSION);
            return 0;
        }
        if (options.countFrames)
            printFrameCount(options);
        else
            runJob(options);
        return 0;
    } catch (const UsageError& error) {
        // Status 2 means the request itself was refused, by the option checks or by the filter;
        // the other failures below give 1.
        std::fprintf(stderr, "hushlet: %s\n", error.what());
        return EXIT_USAGE;
    } catch (const FilterRefusal& error) {
        // Printed without the tool's prefix, unlike the other messages.
        std::fprintf(stderr, "%s\n", error.what());
        return EXIT_USAGE;
    } catch (const ToolError& error) {
        std::fprintf(stderr, "hushlet: %s\n", error.what());
        return 1;
    } catch (const std::bad_alloc&) {
        // This handler has to stay above the one for std::exception, the base of bad_alloc, which
        // would otherwise take it.
        std::fputs("hushlet: out of memory\n", stderr);
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "hushlet: %s\n", error.what());
        return 1;
    }
}

}  // namespace hushlet::tool
