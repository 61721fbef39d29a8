/*
 * Writes output to a hidden temporary file beside the destination and renames it into place in
 * commit, so that the destination holds either its old content or the finished new one. Standard
 * output and existing paths that are not regular files are written directly; an empty tempPath_
 * marks that there is nothing to rename or unlink. The caller constructs, writes as often as
 * needed and then commits; destruction without a successful commit drops the temporary file.
 */
#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tool_errors.h"

namespace hushlet::tool {

namespace {

// The temporary file of the run, for the signal handler to remove on an
// interrupt; a plain buffer because that is all a handler may touch.
char g_pendingTempPath[PATH_MAX + 1];

extern "C" void removeTempAndDie(int signal) {
    if (g_pendingTempPath[0] != '\0')
        ::unlink(g_pendingTempPath);
    // With the default action restored, raising the signal again ends the process by that signal,
    // so the parent sees an interrupted run and not an ordinary exit.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void watchTempPath(const std::string& path) {
    // A path of exactly PATH_MAX characters still fits, as the buffer has one more byte for the
    // terminator; a longer one is not watched.
    if (path.size() > PATH_MAX)
        return;
    std::memcpy(g_pendingTempPath, path.c_str(), path.size() + 1);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal, removeTempAndDie);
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
        fd_ = STDOUT_FILENO;
        name_ = "standard output";
        return;
    }
    name_ = path;
    finalPath_ = path;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            // A device or a pipe cannot be replaced by renaming; write to it in place.
            fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd_ < 0)
                throw ToolError("cannot open " + path + ": " + errorText());
            ownsFd_ = true;
            return;
        }
        // Through a symbolic link, the file it points to is the one replaced.
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            finalPath_ = resolved;
            std::free(resolved);
        }
    }
    const size_t slash = finalPath_.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : finalPath_.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? finalPath_ : finalPath_.substr(slash + 1);
    // The same directory keeps the later rename within one file system. For out/a.png, dir is
    // "out/" and base "a.png", giving out/.a.png.partial-XXXXXX, whose last six characters
    // mkostemp replaces in the buffer.
    std::string pattern = dir + "." + base + ".partial-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    fd_ = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd_ < 0)
        throw ToolError("cannot create " + path + ": " + errorText());
    ownsFd_ = true;
    tempPath_ = buffer.data();
    watchTempPath(tempPath_);
    // mkostemp makes the file private; give it the mode a new file would get.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
}

OutputFile::~OutputFile() {
    if (!committed_)
        discard();
    if (ownsFd_ && fd_ >= 0)
        ::close(fd_);
}

void OutputFile::discard() {
    if (tempPath_.empty())
        return;
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    ::unlink(tempPath_.c_str());
    forgetTempPath();
    tempPath_.clear();
}

void OutputFile::write(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        // The system may accept only part: if 60 of 100 bytes are taken, the next turn offers the
        // remaining 40.
        const ssize_t done = ::write(fd_, bytes, size);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            throw ToolError("cannot write " + name_ + " at byte " + std::to_string(written_) + ": " + errorText());
        }
        bytes += done;
        size -= static_cast<size_t>(done);
        written_ += static_cast<uint64_t>(done);
    }
}

void OutputFile::commit() {
    if (ownsFd_) {
        const int fd = fd_;
        // Cleared before the result is checked, so that a failed close is not followed by a second
        // one in the destructor, which still unlinks the temporary file.
        fd_ = -1;
        if (::close(fd) != 0)
            throw ToolError("cannot write " + name_ + ": " + errorText());
    }
    if (tempPath_.empty()) {
        committed_ = true;
        return;
    }
    if (::rename(tempPath_.c_str(), finalPath_.c_str()) != 0)
        throw ToolError("cannot rename the finished output to " + name_ + ": " + errorText());
    forgetTempPath();
    tempPath_.clear();
    committed_ = true;
}

}  // namespace hushlet::tool
