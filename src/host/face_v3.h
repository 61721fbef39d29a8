// The version 3 face: the vs3::VSAPI table over the core. Its handles are the
// core's own objects, so the casts below are all the adapting there is.
#pragma once

#include "vs3.h"

#include "format.h"
#include "video_info.h"

namespace ehost {

struct Core;
class Map;
struct Frame;
struct Node;
struct Function;
struct Plugin;
struct FrameContext;

inline constexpr int FACE_V3 = 0;

inline Core* unwrap(vs3::VSCore* h) { return reinterpret_cast<Core*>(h); }
inline Map* unwrap(vs3::VSMap* h) { return reinterpret_cast<Map*>(h); }
inline const Map* unwrap(const vs3::VSMap* h) { return reinterpret_cast<const Map*>(h); }
// Frames are const in the table once made; writes are checked against the frame's state.
inline Frame* unwrap(const vs3::VSFrameRef* h) { return reinterpret_cast<Frame*>(const_cast<vs3::VSFrameRef*>(h)); }
inline Node* unwrap(vs3::VSNodeRef* h) { return reinterpret_cast<Node*>(h); }
inline Node* unwrap(vs3::VSNode* h) { return reinterpret_cast<Node*>(h); }
inline Function* unwrap(vs3::VSFuncRef* h) { return reinterpret_cast<Function*>(h); }
inline Plugin* unwrap(const vs3::VSPlugin* h) { return reinterpret_cast<Plugin*>(const_cast<vs3::VSPlugin*>(h)); }
inline FrameContext* unwrap(vs3::VSFrameContext* h) { return reinterpret_cast<FrameContext*>(h); }

inline vs3::VSCore* toV3(Core* p) { return reinterpret_cast<vs3::VSCore*>(p); }
inline vs3::VSMap* toV3(Map* p) { return reinterpret_cast<vs3::VSMap*>(p); }
inline const vs3::VSMap* toV3(const Map* p) { return reinterpret_cast<const vs3::VSMap*>(p); }
inline vs3::VSFrameRef* toV3(Frame* p) { return reinterpret_cast<vs3::VSFrameRef*>(p); }
inline vs3::VSNodeRef* toV3(Node* p) { return reinterpret_cast<vs3::VSNodeRef*>(p); }
inline vs3::VSFuncRef* toV3(Function* p) { return reinterpret_cast<vs3::VSFuncRef*>(p); }
inline vs3::VSPlugin* toV3(Plugin* p) { return reinterpret_cast<vs3::VSPlugin*>(p); }
inline vs3::VSFrameContext* toV3(FrameContext* p) { return reinterpret_cast<vs3::VSFrameContext*>(p); }

// The host's one VSFormat per format, made on first use and kept for the process.
const vs3::VSFormat* toV3(const Format& format);
// Fatal (naming caller) for a pointer that registerFormat did not return.
Format toCoreFormat(const vs3::VSFormat* format, const char* caller);
VideoInfo toCoreVideoInfo(const vs3::VSVideoInfo& vi, const char* caller);

// Calls a library's VapourSynthPluginInit for plugin.
void runEntryV3(Plugin& plugin, void* entry);

}  // namespace ehost
