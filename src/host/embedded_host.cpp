// The client functions of embedded_host.h that are not in a table.
#include "embedded_host.h"

#include "core.h"
#include "face_v3.h"
#include "plugin.h"

namespace ehost {

vs3::VSCore* createCore(const CoreOptions& options) { return toV3(newCore(options)); }

std::string freeCoreAndReport(vs3::VSCore* core) { return freeCore(unwrap(core)); }

bool loadPlugin(vs3::VSCore* core, const std::string& path, std::string* error) {
    return loadPluginLibrary(*unwrap(core), path, error);
}

}  // namespace ehost
