/*
 * Answers the tool's questions about itself with Win32 calls and the C runtime.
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

std::string executablePath() {
    std::vector<char> path(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return std::string();
        // A length equal to the buffer's size means the path was cut short, so the buffer doubles,
        // 260 to 520, and the call is repeated.
        if (length < path.size())
            return std::string(path.data(), length);
        path.resize(path.size() * 2);
    }
}

bool fileReadable(const std::string& path) {
    return _access(path.c_str(), 4) == 0;
}

}  // namespace hushlet::tool
