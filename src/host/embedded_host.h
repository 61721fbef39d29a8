// The embedded host: a small frame server that loads plugins and runs their
// filters the way a real host does, for the tests and the command-line tool.
// Clients talk to it through the same function table a plugin sees (vs3::VSAPI,
// and vs4::VSAPI for the version 4 face); the few things a real host does outside
// that table (loading a plugin from a path, a source node fed from memory, the
// leak and guard report) are the functions below.
//
// It is never more forgiving than a real host: arguments are checked against the
// registered signature, misuse of the table (a property read that fails with no
// error pointer, a write to a frame already handed out, a slot the host does not
// implement) prints "fatal: ..." on standard error and aborts, and (unless the
// client turns CoreOptions::checkFrames off) every frame's guard bytes are
// checked when its last reference goes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "vs3.h"
#include "vs4.h"

namespace ehost {

struct CoreOptions {
    int threads = 0;                  // worker threads; 0 means one per hardware thread
    int strideAlignment = 64;         // plane rows are padded to a multiple of this (a power of two, at least 32)
    bool forceVersion3Entry = false;  // tests only: load plugins through their version 3 entry point
                                      // even when they export VapourSynthPluginInit2
    // The checks that only catch a faulty plugin: guard bytes around every plane,
    // checked when the frame goes, and UNWRITTEN_BYTE in new planes. Without them
    // a new plane holds whatever its memory held, as in a real host.
    bool checkFrames = true;
    // Keeps the planes of freed frames for new frames of the same size, so that a
    // long run maps no fresh memory per frame, and puts the larger ones on large
    // pages where the system has them; off, each plane is freed at once (the
    // sanitizers then see any use after free).
    bool reuseFrameMemory = false;
};

// With CoreOptions::checkFrames, the bytes around every plane and past every
// row's width hold GUARD_BYTE; a plane nobody has written yet (newVideoFrame, or newVideoFrame2 without a source
// for it) holds UNWRITTEN_BYTE, so a filter that forgets to write a plane is seen.
inline constexpr uint8_t GUARD_BYTE = 0xA5;
inline constexpr uint8_t UNWRITTEN_BYTE = 0xCD;

// The two faces of the host. A plugin loaded through VapourSynthPluginInit2 gets
// the version 4 table, one loaded through VapourSynthPluginInit the version 3
// one; both faces work on the same core, so the nodes and frames of either are
// usable through the other once their handles are converted with the asV3/asV4
// functions below (the handles of one object are the same pointer in both faces).
const vs3::VSAPI* apiV3();
const vs4::VSAPI* apiV4();

vs4::VSCore* asV4(vs3::VSCore* core);
vs3::VSCore* asV3(vs4::VSCore* core);
vs4::VSNode* asV4(vs3::VSNodeRef* node);
vs3::VSNodeRef* asV3(vs4::VSNode* node);
const vs4::VSFrame* asV4(const vs3::VSFrameRef* frame);
const vs3::VSFrameRef* asV3(const vs4::VSFrame* frame);
vs4::VSMap* asV4(vs3::VSMap* map);
vs3::VSMap* asV3(vs4::VSMap* map);
vs4::VSPlugin* asV4(vs3::VSPlugin* plugin);
vs3::VSPlugin* asV3(vs4::VSPlugin* plugin);

vs3::VSCore* createCore(const CoreOptions& options);

// Frees the core (waiting for work in flight) and returns what a careful host
// would complain about: every node, frame, map, function and filter instance still
// alive, and every guard violation seen (a write outside a plane's rows, naming the
// filter, frame and plane), one line each. Empty when all is well. Whatever was
// left alive is freed too, so nothing of the core may be used afterwards.
// apiV3()->freeCore does the same and prints the report on standard error.
std::string freeCoreAndReport(vs3::VSCore* core);

// Loads a plugin library with the system's loader and calls its entry point. On failure returns
// false and says why in *error (a missing file, no entry point, a faulty
// registration).
bool loadPlugin(vs3::VSCore* core, const std::string& path, std::string* error);

// A source node whose frame n is produce(n). produce runs on worker threads, maybe
// several at once, and returns a new frame reference (ownership passes to the
// host) or null with a message in *error, which fails that frame request.
using FrameProducer = std::function<const vs3::VSFrameRef*(int n, std::string* error)>;
vs3::VSNodeRef* createSourceNode(vs3::VSCore* core, const vs3::VSVideoInfo& vi, FrameProducer produce);

}  // namespace ehost
