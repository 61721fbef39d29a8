/*
 * Answers the tool's questions about itself with POSIX calls and Linux's /proc.
 */
#include <unistd.h>

#include <climits>

#include "tool_system.h"

namespace hushlet::tool {

bool stderrIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

std::string executablePath() {
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    // readlink adds no terminating zero, so the returned length bounds the string; a failure, -1,
    // gives the empty path.
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

bool fileReadable(const std::string& path) {
    return ::access(path.c_str(), R_OK) == 0;
}

}  // namespace hushlet::tool
