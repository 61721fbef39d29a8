#include "plugin_location.h"

#include <filesystem>

#include "tool_system.h"

namespace hushlet::tool {

namespace {

// The folder of the running executable, or "." when the system does not say.
std::string executableDirectory() {
    const std::string folder = std::filesystem::path(executablePath()).parent_path().string();
    return folder.empty() ? "." : folder;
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
        if (fileReadable(candidate))
            return candidate;
    }
    return candidates[0];
}

}  // namespace hushlet::tool
