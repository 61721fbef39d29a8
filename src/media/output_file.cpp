#include "output_file.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include "file_system.h"
#include "row_vectors.h"
#include "tool_errors.h"

namespace hushlet::tool {

namespace {

// The temporary file of the run, for the signal handler to remove on an
// interrupt; a plain buffer because that is all a handler may touch.
constexpr size_t MAX_WATCHED_PATH = 4096;
char g_pendingTempPath[MAX_WATCHED_PATH + 1];

extern "C" void removeTempAndDie(int signal) {
    if (g_pendingTempPath[0] != '\0')
        removeFileNow(g_pendingTempPath);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// The handlers go in before the file is made, so that an interrupt while it is
// made finds them in place (with no path yet, or with its own).
void watchInterrupts() {
    for (const int* signal = INTERRUPT_SIGNALS; *signal != 0; ++signal)
        std::signal(*signal, removeTempAndDie);
}

void watchTempPath(const std::string& path) {
    if (path.size() > MAX_WATCHED_PATH)
        return;
    std::memcpy(g_pendingTempPath, path.c_str(), path.size() + 1);
}

void forgetTempPath() {
    g_pendingTempPath[0] = '\0';
}

std::string errorText() {
    return std::strerror(errno);
}

}  // namespace

OutputFile::OutputFile(const std::string& path) {
    if (path == "-") {
        fd_ = standardOutput();
        name_ = "standard output";
        return;
    }
    name_ = path;
    finalPath_ = path;
    const PathKind kind = pathKind(path);
    if (kind == PathKind::Other) {
        // A device or a pipe cannot be replaced by renaming; write to it in place.
        fd_ = openForWritingInPlace(path);
        if (fd_ < 0)
            throw ToolError("cannot open " + path + ": " + errorText());
        ownsFd_ = true;
        return;
    }
    // Through a symbolic link, the file it points to is the one replaced.
    if (kind == PathKind::RegularFile)
        finalPath_ = resolveLinks(path);
    const size_t slash = finalPath_.find_last_of(PATH_SEPARATORS);
    const std::string dir = slash == std::string::npos ? std::string() : finalPath_.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? finalPath_ : finalPath_.substr(slash + 1);
    std::string name = dir + "." + base + ".partial-XXXXXX";
    watchInterrupts();
    fd_ = createUniqueFile(name);
    if (fd_ < 0)
        throw ToolError("cannot create " + path + ": " + errorText());
    ownsFd_ = true;
    tempPath_ = name;
    watchTempPath(tempPath_);
}

OutputFile::~OutputFile() {
    if (!committed_)
        discard();
    if (ownsFd_ && fd_ >= 0)
        closeFile(fd_);
}

void OutputFile::discard() {
    if (tempPath_.empty())
        return;
    if (fd_ >= 0)
        closeFile(fd_);
    fd_ = -1;
    removeFileNow(tempPath_.c_str());
    forgetTempPath();
    tempPath_.clear();
}

void OutputFile::failWrite() const {
    throw ToolError("cannot write " + name_ + " at byte " + std::to_string(written_) + ": " + errorText());
}

void OutputFile::write(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const std::ptrdiff_t done = writeSome(fd_, bytes, size);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            failWrite();
        }
        bytes += done;
        size -= static_cast<size_t>(done);
        written_ += static_cast<uint64_t>(done);
    }
}

void OutputFile::writeRows(std::span<const ConstPlaneRows> planes) {
    RowVectors vectors(planes, 0);
    while (!vectors.done()) {
        const std::ptrdiff_t done = writePieces(fd_, vectors.pending(), vectors.pendingCount());
        if (done < 0) {
            if (errno == EINTR)
                continue;
            failWrite();
        }
        vectors.advance(static_cast<size_t>(done));
        written_ += static_cast<uint64_t>(done);
    }
}

void OutputFile::commit() {
    if (ownsFd_) {
        const int fd = fd_;
        fd_ = -1;
        if (!closeFile(fd))
            throw ToolError("cannot write " + name_ + ": " + errorText());
    }
    if (tempPath_.empty()) {
        committed_ = true;
        return;
    }
    if (!replaceFile(tempPath_, finalPath_))
        throw ToolError("cannot rename the finished output to " + name_ + ": " + errorText());
    forgetTempPath();
    tempPath_.clear();
    committed_ = true;
}

}  // namespace hushlet::tool
