// The tool's YUV4MPEG2 reader on arbitrary bytes, read the way the tool reads a
// file: the header, then frame after frame until the end or the first error.
// Anything but a clean end or the reader's own error is a fault, and so is a
// frame whose samples do not fill its picture exactly.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "byte_input.h"
#include "tool_errors.h"
#include "y4m_reader.h"

namespace {

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "y4m_reader_fuzzer: %s\n", what.c_str());
    std::abort();
}

// The bytes as a file of their own, so that the reader opens and reads it as it
// would any input.
class MemoryFile {
public:
    MemoryFile(const std::uint8_t* bytes, std::size_t size) : fd_(memfd_create("y4m", MFD_CLOEXEC)) {
        if (fd_ < 0 || ::write(fd_, bytes, size) != static_cast<ssize_t>(size)) {
            fail("cannot make the input file");
        }
    }
    ~MemoryFile() { ::close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_;
};

void readStream(hushlet::tool::ByteInput& input) {
    using namespace hushlet::tool;
    const Y4mHeader header = readY4mHeader(input);
    if (header.width < 1 || header.width > Y4M_MAX_DIMENSION || header.height < 1 ||
        header.height > Y4M_MAX_DIMENSION) {
        fail("a header of " + std::to_string(header.width) + "x" + std::to_string(header.height) + " was accepted");
    }
    Y4mFrame frame;
    for (int n = 0; readY4mFrame(input, header, n, frame); ++n) {
        if (frame.picture.samples.size() != pictureBytes(header.format, header.width, header.height)) {
            fail("frame " + std::to_string(n) + " holds " + std::to_string(frame.picture.samples.size()) + " bytes");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const MemoryFile file(bytes, size);
    hushlet::tool::ByteInput input(file.path());
    try {
        readStream(input);
    } catch (const hushlet::tool::ToolError&) {
        // The reader's own refusal, with its message: what malformed input must give.
    }
    return 0;
}
