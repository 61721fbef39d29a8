/*
 * Answers the tool's questions about itself with Win32 and C runtime calls.
 */
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <vector>

#include "tool_system.h"

namespace hushlet::tool {

bool stderrIsTerminal() {
    return _isatty(_fileno(stderr)) != 0;
}

std::string executableDirectory() {
    std::vector<char> path(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return ".";
        // A path that does not fit comes back cut, with the buffer's size as its length. So a
        // smaller length means a whole path; otherwise the buffer doubles, 260 to 520, for another
        // try.
        if (length < path.size()) {
            const std::string executable(path.data(), length);
            const size_t slash = executable.find_last_of("/\\");
            return slash == std::string::npos ? "." : executable.substr(0, slash);
        }
        path.resize(path.size() * 2);
    }
}

bool fileReadable(const std::string& path) {
    return _access(path.c_str(), 4) == 0;
}

}  // namespace hushlet::tool
