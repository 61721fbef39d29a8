// The version 4 face: the vs4::VSAPI table over the same core as the version 3
// one. Its handles are the core's own objects too, so a node or frame made through
// one face is used through the other unchanged.
#pragma once

#include <optional>

#include "vs4.h"

#include "format.h"

namespace ehost {

struct Core;
class Map;
struct Frame;
struct Node;
struct Function;
struct Plugin;
struct PluginFunction;
struct FrameContext;

inline constexpr int FACE_V4 = 1;

inline Core* unwrap(vs4::VSCore* h) { return reinterpret_cast<Core*>(h); }
inline Map* unwrap(vs4::VSMap* h) { return reinterpret_cast<Map*>(h); }
inline const Map* unwrap(const vs4::VSMap* h) { return reinterpret_cast<const Map*>(h); }
inline Frame* unwrap(const vs4::VSFrame* h) { return reinterpret_cast<Frame*>(const_cast<vs4::VSFrame*>(h)); }
inline Node* unwrap(vs4::VSNode* h) { return reinterpret_cast<Node*>(h); }
inline Function* unwrap(vs4::VSFunction* h) { return reinterpret_cast<Function*>(h); }
inline Plugin* unwrap(const vs4::VSPlugin* h) { return reinterpret_cast<Plugin*>(const_cast<vs4::VSPlugin*>(h)); }
inline PluginFunction* unwrap(vs4::VSPluginFunction* h) { return reinterpret_cast<PluginFunction*>(h); }
inline FrameContext* unwrap(vs4::VSFrameContext* h) { return reinterpret_cast<FrameContext*>(h); }

inline vs4::VSCore* toV4(Core* p) { return reinterpret_cast<vs4::VSCore*>(p); }
inline vs4::VSMap* toV4(Map* p) { return reinterpret_cast<vs4::VSMap*>(p); }
inline const vs4::VSMap* toV4(const Map* p) { return reinterpret_cast<const vs4::VSMap*>(p); }
inline vs4::VSFrame* toV4(Frame* p) { return reinterpret_cast<vs4::VSFrame*>(p); }
inline vs4::VSNode* toV4(Node* p) { return reinterpret_cast<vs4::VSNode*>(p); }
inline vs4::VSFunction* toV4(Function* p) { return reinterpret_cast<vs4::VSFunction*>(p); }
inline vs4::VSPlugin* toV4(Plugin* p) { return reinterpret_cast<vs4::VSPlugin*>(p); }
inline vs4::VSPluginFunction* toV4(const PluginFunction* p) {
    return reinterpret_cast<vs4::VSPluginFunction*>(const_cast<PluginFunction*>(p));
}
inline vs4::VSFrameContext* toV4(FrameContext* p) { return reinterpret_cast<vs4::VSFrameContext*>(p); }

// The host's one VSVideoFormat per format, kept for the process.
const vs4::VSVideoFormat* toV4(const Format& format);
// None for cfUndefined or an impossible format (fields that do not agree included).
std::optional<Format> toCoreFormat(const vs4::VSVideoFormat& format);

// Calls a library's VapourSynthPluginInit2 for plugin.
void runEntryV4(Plugin& plugin, void* entry);

}  // namespace ehost
