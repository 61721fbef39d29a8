/*
 * Exercises a file writer that collects its bytes under a temporary name and puts them in place on
 * commit. The tests look at the directory while the writer is open and again after its scope ends,
 * because both committing and abandoning must leave no stray file. Links and failing writes are
 * checked against the real file system.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "output_file.h"
#include "temp_dir.h"
#include "tool_errors.h"

namespace hushlet::tool {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

TEST(ToolOutputFile, AppearsUnderItsNameOnlyWhenCommitted) {
    TempDir dir;
    const std::string path = dir.file("out.y4m");
    writeFile(path, "old");
    {
        OutputFile output(path);
        output.write("new ", 4);
        EXPECT_EQ(readFile(path), "old") << "replaced before it was complete";
        // The two entries are the old file, still whole, and the temporary one.
        EXPECT_EQ(dir.entries().size(), 2u);
        output.write("bytes", 5);
        output.commit();
    }
    EXPECT_EQ(readFile(path), "new bytes");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.y4m"}) << "a temporary file was left";
}

TEST(ToolOutputFile, LeavesNothingBehindWhenAbandoned) {
    TempDir dir;
    {
        OutputFile output(dir.file("out.png"));
        output.write("half", 4);
    }
    EXPECT_TRUE(dir.entries().empty());
}

TEST(ToolOutputFile, ReplacesTheTargetOfALink) {
    TempDir dir;
    writeFile(dir.file("target"), "old");
    // The link's target is relative, so it is resolved from the link's own directory, not the
    // working directory.
    std::filesystem::create_symlink("target", dir.file("link"));
    {
        OutputFile output(dir.file("link"));
        output.write("new", 3);
        output.commit();
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link")));
    EXPECT_EQ(readFile(dir.file("target")), "new");
}

TEST(ToolOutputFile, NamesTheFailure) {
    TempDir dir;
    try {
        OutputFile output(dir.file("missing/out.y4m"));
        ADD_FAILURE() << "created in a missing directory";
    } catch (const ToolError& error) {
        EXPECT_NE(std::string(error.what()).find("cannot create " + dir.file("missing/out.y4m")), std::string::npos)
            << error.what();
    }
    OutputFile full("/dev/full");
    // An empty write must succeed even on a device that is always full, and it must not move the
    // byte position: the error below still says byte 0.
    full.write("", 0);
    try {
        full.write("abc", 3);
        ADD_FAILURE() << "wrote to a full device";
    } catch (const ToolError& error) {
        EXPECT_STREQ(error.what(), "cannot write /dev/full at byte 0: No space left on device");
    }
}

}  // namespace
}  // namespace hushlet::tool
