// The client functions of embedded_host.h that are not in a table.
#include "embedded_host.h"

#include "core.h"
#include "face_v3.h"
#include "face_v4.h"
#include "plugin.h"

namespace ehost {

// The new core comes back as a version 3 handle, whichever face the client means to use.
vs3::VSCore* createCore(const CoreOptions& options) { return toV3(newCore(options)); }

std::string freeCoreAndReport(vs3::VSCore* core) { return freeCore(unwrap(core)); }

// Each conversion unwraps a handle to the host's own object and wraps that for the other face. No
// reference is added on the way, so the result shares the argument's reference and is released
// once, through either face.
vs4::VSCore* asV4(vs3::VSCore* core) { return toV4(unwrap(core)); }
vs3::VSCore* asV3(vs4::VSCore* core) { return toV3(unwrap(core)); }
vs4::VSNode* asV4(vs3::VSNodeRef* node) { return toV4(unwrap(node)); }
vs3::VSNodeRef* asV3(vs4::VSNode* node) { return toV3(unwrap(node)); }
const vs4::VSFrame* asV4(const vs3::VSFrameRef* frame) { return toV4(unwrap(frame)); }
const vs3::VSFrameRef* asV3(const vs4::VSFrame* frame) { return toV3(unwrap(frame)); }
vs4::VSMap* asV4(vs3::VSMap* map) { return toV4(unwrap(map)); }
vs3::VSMap* asV3(vs4::VSMap* map) { return toV3(unwrap(map)); }
vs4::VSPlugin* asV4(vs3::VSPlugin* plugin) { return toV4(unwrap(plugin)); }
vs3::VSPlugin* asV3(vs4::VSPlugin* plugin) { return toV3(unwrap(plugin)); }

bool loadPlugin(vs3::VSCore* core, const std::string& path, std::string* error) {
    // The core is dereferenced here, so the handle must not be null.
    return loadPluginLibrary(*unwrap(core), path, error);
}

}  // namespace ehost
