// What the tool asks the system about itself, the one place that names those
// calls: POSIX in tool_system_posix.cpp, Win32 and the C runtime in
// tool_system_windows.cpp.
#pragma once

#include <string>

namespace hushlet::tool {

bool stderrIsTerminal();

// The running executable's path, or empty when the system does not say.
std::string executablePath();

bool fileReadable(const std::string& path);

}  // namespace hushlet::tool
