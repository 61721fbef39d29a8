/*
 * Tests the command line parser alone: parseToolOptions gets the arguments without a program name
 * and either returns a ToolOptions or throws a UsageError. The tests fix where the parser's checks
 * end. It judges the form of a value and the limits of the tool's own options, while numbers meant
 * for the filter pass through even when out of range. No file is opened, so the names need not
 * exist.
 */
#include <gtest/gtest.h>

#include "tool_errors.h"
#include "tool_options.h"

namespace hushlet::tool {
namespace {

// Values come as a separate argument, after an equals sign, or attached to the short option as in
// -j3. The last argument, a lone dash, is taken as the OUTPUT and not as an option.
TEST(ToolOptions, ReadsEveryOptionInBothSpellings) {
    const ToolOptions options = parseToolOptions({"--threshold", "3.5", "--method=soft", "--nsteps", "4", "--percent=60",
                                                  "--planes", "0,2", "--shifts=4", "-j3", "--frames", "10:20",
                                                  "--plugin", "/p.so", "--format", "jpeg", "--quality=80",
                                                  "--max-pixels", "1000", "-q", "in.y4m", "-"});
    EXPECT_EQ(options.filter.threshold, 3.5);
    // The name soft is turned into the filter's number for that method.
    EXPECT_EQ(options.filter.method, 1);
    EXPECT_EQ(options.filter.nsteps, 4);
    EXPECT_EQ(options.filter.percent, 60.0);
    EXPECT_EQ(options.filter.planes, (std::vector<int64_t>{0, 2}));
    EXPECT_EQ(options.filter.shifts, 4);
    EXPECT_EQ(options.threads, 3);
    // FIRST:END is half open: 10:20 covers frames 10 to 19.
    EXPECT_EQ(options.frames.first, 10);
    EXPECT_EQ(options.frames.end, 20);
    EXPECT_EQ(options.pluginPath, "/p.so");
    EXPECT_EQ(options.format, StillFormat::JPEG);
    EXPECT_EQ(options.quality, 80);
    EXPECT_EQ(options.maxPixels, 1000u);
    EXPECT_TRUE(options.quiet);
    EXPECT_EQ(options.input, "in.y4m");
    EXPECT_EQ(options.output, "-");
}

TEST(ToolOptions, LeavesTheFilterItsDefaults) {
    const ToolOptions options = parseToolOptions({"-", "out.y4m"});
    // An option that was not given reads as false. The four are joined by or, so one that is set
    // by mistake fails the line.
    EXPECT_FALSE(options.filter.threshold || options.filter.method || options.filter.nsteps || options.filter.percent);
    EXPECT_TRUE(options.filter.planes.empty());
    // Zero stands for no request. It cannot be confused with a given value, because -j 0 is
    // refused.
    EXPECT_EQ(options.threads, 0);
    EXPECT_EQ(options.frames.first, 0);
    // An end of INT_MAX leaves the range open, the same value that "5:" gives below.
    EXPECT_EQ(options.frames.end, INT_MAX);
    EXPECT_FALSE(options.format || options.quality);
    // The default budget is 268435456 pixels, a square of 16384 on each side.
    EXPECT_EQ(options.maxPixels, uint64_t{16384} * 16384);
}

TEST(ToolOptions, PassesNumbersTheFilterJudgesToTheFilter) {
    // Out-of-range values are the filter's to refuse, with its own message.
    const ToolOptions options =
        parseToolOptions({"--method", "7", "--nsteps", "-3", "--threshold", "0", "--planes", "5,-1,5", "a", "b"});
    // The values -3 and 5,-1,5 show that an argument after an option that needs a value is read as
    // that value, even where it begins with a dash.
    EXPECT_EQ(options.filter.method, 7);
    EXPECT_EQ(options.filter.nsteps, -3);
    EXPECT_EQ(options.filter.threshold, 0.0);
    // Order and repeats are kept. If the parser dropped the second 5, the filter could not refuse
    // a plane given twice.
    EXPECT_EQ(options.filter.planes, (std::vector<int64_t>{5, -1, 5}));
    // Names and digits lead to the same number, so garrote and 2 are interchangeable.
    for (const auto& [name, value] : {std::pair{"hard", 0}, {"soft", 1}, {"garrote", 2}, {"0", 0}, {"2", 2}})
        EXPECT_EQ(parseToolOptions({"--method", name, "a", "b"}).filter.method, value);
    // Either side of the colon may be empty: the range then runs to the end of the clip or starts
    // at frame 0.
    EXPECT_EQ(parseToolOptions({"--frames", "5:", "a", "b"}).frames.end, INT_MAX);
    EXPECT_EQ(parseToolOptions({"--frames", ":5", "a", "b"}).frames.first, 0);
    // After a bare -- even -x is an operand, so a file name may begin with a dash.
    EXPECT_EQ(parseToolOptions({"--", "-x", "b"}).input, "-x");
}

TEST(ToolOptions, ReadsAnAutomaticThresholdAndTheLastThresholdWins) {
    const FilterArguments automatic = parseToolOptions({"--threshold", "auto", "a", "b"}).filter;
    // Plain auto means a scale of 1. The scale and the fixed threshold exclude each other: setting
    // one leaves the other unset.
    EXPECT_EQ(automatic.autoThresholdScale, 1.0);
    EXPECT_FALSE(automatic.threshold);
    EXPECT_EQ(parseToolOptions({"--threshold=auto:1.5", "a", "b"}).filter.autoThresholdScale, 1.5);
    // Both orders are tried because the later option must also clear what the earlier one stored.
    // If auto:2 stayed beside 3, two thresholds would be in force.
    const FilterArguments fixed = parseToolOptions({"--threshold", "auto:2", "--threshold", "3", "a", "b"}).filter;
    EXPECT_EQ(fixed.threshold, 3.0);
    EXPECT_FALSE(fixed.autoThresholdScale);
    const FilterArguments again = parseToolOptions({"--threshold", "3", "--threshold", "auto:0.5", "a", "b"}).filter;
    EXPECT_FALSE(again.threshold);
    EXPECT_EQ(again.autoThresholdScale, 0.5);
}

TEST(ToolOptions, NamesTheOptionAtFault) {
    // Each case has one fault, and its message begins with the option as it was spelled, so -j is
    // not reported as --threads. Near misses get separate messages: auto:-0 is a number but not
    // greater than 0, while auto:1e999 overflows a double and counts as not finite. An empty item
    // in a list, as in 0,,1, is quoted as ''.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--threshold", "abc", "a", "b"}, "--threshold: 'abc' is neither a finite number nor auto or auto:K"},
        {{"--threshold", "nan", "a", "b"}, "--threshold: 'nan' is neither a finite number nor auto or auto:K"},
        {{"--threshold", "Auto", "a", "b"}, "--threshold: 'Auto' is neither a finite number nor auto or auto:K"},
        {{"--threshold", "auto:", "a", "b"},
         "--threshold: 'auto:' lacks the scale K of auto:K, a number greater than 0"},
        {{"--threshold", "auto:0", "a", "b"}, "--threshold: the scale K of 'auto:0' must be greater than 0"},
        {{"--threshold", "auto:-1", "a", "b"}, "--threshold: the scale K of 'auto:-1' must be greater than 0"},
        {{"--threshold", "auto:-0", "a", "b"}, "--threshold: the scale K of 'auto:-0' must be greater than 0"},
        {{"--threshold", "auto:x", "a", "b"}, "--threshold: the scale K of 'auto:x' is not a finite number"},
        {{"--threshold", "auto:2x", "a", "b"}, "--threshold: the scale K of 'auto:2x' is not a finite number"},
        {{"--threshold", "auto:inf", "a", "b"}, "--threshold: the scale K of 'auto:inf' is not a finite number"},
        {{"--threshold", "auto:nan", "a", "b"}, "--threshold: the scale K of 'auto:nan' is not a finite number"},
        {{"--threshold", "auto:1e999", "a", "b"}, "--threshold: the scale K of 'auto:1e999' is not a finite number"},
        {{"--threshold", "auto:1:2", "a", "b"}, "--threshold: the scale K of 'auto:1:2' is not a finite number"},
        {{"--percent=", "a", "b"}, "--percent: '' is not a finite number"},
        {{"--method", "medium", "a", "b"}, "--method: 'medium' is none of hard, soft, garrote or a number"},
        {{"--nsteps", "2.5", "a", "b"}, "--nsteps: '2.5' is not a whole number"},
        {{"--planes", "0,,1", "a", "b"}, "--planes: '' is not a whole number"},
        {{"-j", "0", "a", "b"}, "-j: the number of threads must be from 1 to 1024"},
        {{"--threads=x", "a", "b"}, "--threads: 'x' is not a whole number"},
        {{"--frames", "7", "a", "b"}, "--frames: '7' is not of the form FIRST:END"},
        {{"--frames", "9:3", "a", "b"}, "--frames: the range 9:3 ends before it begins"},
        {{"--frames", "-1:3", "a", "b"}, "--frames: frame number -1 is out of range"},
        {{"--frames", "0:3000000000", "a", "b"}, "--frames: frame number 3000000000 is out of range"},
        {{"--quiet=yes", "a", "b"}, "--quiet: takes no value"},
        {{"a", "b", "--plugin"}, "--plugin: needs a value"},
        {{"--colour", "a", "b"}, "unknown option --colour"},
        {{"-x", "a", "b"}, "unknown option -x"},
        {{"--format", "gif", "a", "b"}, "--format: 'gif' is neither png nor jpeg"},
        {{"--quality", "0", "a", "b"}, "--quality: the quality must be from 1 to 100"},
        {{"--quality=101", "a", "b"}, "--quality: the quality must be from 1 to 100"},
        {{"--max-pixels", "0", "a", "b"}, "--max-pixels: the budget must be at least 1 pixel"},
        {{"--max-pixels", "1e6", "a", "b"}, "--max-pixels: '1e6' is not a whole number"},
        {{"--count-frames"}, "--count-frames: expected an INPUT"},
        {{"--count-frames", "a", "b"}, "unexpected argument b"},
        {{"a"}, "expected an INPUT and an OUTPUT"},
        {{"a", "b", "c"}, "unexpected argument c"},
    };
    for (const auto& c : cases) {
        try {
            // The line after this call is reached only when nothing was thrown. An exception of
            // another type is not caught here and fails the test through the framework.
            parseToolOptions(c.args);
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const UsageError& error) {
            const std::string message = error.what();
            // A search backwards from position 0 can match only at the start, so this is a prefix
            // test and the parser may add more text after it.
            EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
            // The tool prints the message as one line of standard error, so it must not contain a
            // line break of its own.
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
    }
}

TEST(ToolOptions, HelpAndVersionNeedNoFilesAndCountingFramesNoOutput) {
    // With --count-frames one operand is enough, and a second is refused as shown in the table
    // above. Help and version are accepted with none.
    const ToolOptions counting = parseToolOptions({"--count-frames", "in.y4m"});
    EXPECT_TRUE(counting.countFrames);
    EXPECT_EQ(counting.input, "in.y4m");
    EXPECT_TRUE(parseToolOptions({"--help"}).help);
    EXPECT_TRUE(parseToolOptions({"-h"}).help);
    EXPECT_TRUE(parseToolOptions({"--version"}).version);
}

}  // namespace
}  // namespace hushlet::tool
