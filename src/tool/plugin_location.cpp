#include "plugin_location.h"

#include <unistd.h>

#include <climits>

namespace hushlet::tool {

namespace {

constexpr const char* PLUGIN_FILE = "libhushlet.so";

std::string executableDirectory() {
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return ".";
    const std::string executable(path, static_cast<size_t>(length));
    const size_t slash = executable.rfind('/');
    return slash == std::string::npos ? "." : executable.substr(0, slash);
}

}  // namespace

std::string findInstalledPlugin() {
    const std::string dir = executableDirectory();
    // Where the install rules put the plugin, relative to the prefix unless absolute.
    const std::string installed = PLUGIN_INSTALL_DIR;
    const std::string candidates[] = {dir + "/" + PLUGIN_FILE,
                                      (installed.starts_with("/") ? installed : dir + "/../" + installed) + "/" +
                                          PLUGIN_FILE};
    for (const std::string& candidate : candidates) {
        if (::access(candidate.c_str(), R_OK) == 0)
            return candidate;
    }
    return candidates[0];
}

}  // namespace hushlet::tool
