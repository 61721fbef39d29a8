/*
 * Makes, copies, shares and destroys frames. newFrame() validates, allocates the planes, records
 * the maker and registers the frame with the core, and both copying functions start from it. The
 * creator owns the first reference; addFrameRef() and releaseFrame() move the count, and the
 * release that takes it to zero runs destroyFrame(). That checks the guards, unregisters the frame
 * and returns its memory. Broken rules end in fatal(), so callers get no error value to test.
 */
#include "frame.h"

#include <cstring>

#include "core.h"
#include "embedded_host.h"
#include "fatal.h"
#include "worker_context.h"

namespace ehost {

namespace {

Plane allocatePlane(Core& core, int width, int height, int bytesPerSample) {
    Plane p;
    p.width = width;
    p.height = height;
    p.rowBytes = static_cast<size_t>(width) * static_cast<size_t>(bytesPerSample);
    size_t align = static_cast<size_t>(core.options.strideAlignment);
    // Rounds the row up to a multiple of the alignment: 100 bytes at an alignment of 32 give 131 /
    // 32 = 4 units, a stride of 128 with 28 bytes of padding.
    p.stride = static_cast<ptrdiff_t>((p.rowBytes + align - 1) / align * align);
    p.allocation = core.planeMemory.allocate(planeAllocationSize(p));
    p.data = p.allocation + GUARD_SIZE;
    if (core.options.checkFrames) {
        fillGuards(p);
        for (int y = 0; y < height; ++y) std::memset(p.data + p.stride * y, UNWRITTEN_BYTE, p.rowBytes);
    }
    return p;
}

// Copies visible bytes only, each side stepping by its own stride, so the target's padding keeps
// its guard pattern. The sizes must already match, since only the target's are read.
void copyPlaneRows(const Plane& from, const Plane& to) {
    for (int y = 0; y < to.height; ++y) std::memcpy(to.data + to.stride * y, from.data + from.stride * y, to.rowBytes);
}

}  // namespace

Frame* newFrame(Core& core, const Format& format, int width, int height, const char* caller) {
    // Checked first because the shifts below need subsampling values in range.
    if (!isValidFormat(format)) fatal(std::string(caller) + ": invalid format");
    // Each chroma plane must come out whole: with subSamplingW 1, a width of 1919 leaves 1919 % 2
    // = 1 and is refused.
    if (width <= 0 || height <= 0 || width % (1 << format.subSamplingW) != 0 ||
        height % (1 << format.subSamplingH) != 0)
        fatal(std::string(caller) + ": invalid frame size " + std::to_string(width) + "x" + std::to_string(height) +
              " for " + formatName(format));
    auto* f = new Frame;
    f->core = &core;
    f->format = format;
    f->width = width;
    f->height = height;
    for (int i = 0; i < format.numPlanes(); ++i) {
        int ssW = i == 0 ? 0 : format.subSamplingW;
        int ssH = i == 0 ? 0 : format.subSamplingH;
        f->planes[i] = allocatePlane(core, width >> ssW, height >> ssH, format.bytesPerSample());
    }
    const WorkerContext& context = workerContext();
    f->maker = context.filter ? "'" + *context.filter + "'" : "the client";
    f->makerFrame = context.filter ? context.frame : -1;
    registerFrame(core, f);
    return f;
}

Frame* copyFrame(Core& core, const Frame& source) {
    Frame* f = newFrame(core, source.format, source.width, source.height, "copyFrame");
    for (int i = 0; i < source.format.numPlanes(); ++i) copyPlaneRows(source.planes[i], f->planes[i]);
    // Copying the map takes new references to the nodes, frames and functions in it, so both
    // frames own their properties independently. The delivered flag is not copied, which leaves
    // the copy writable.
    f->props = source.props;
    return f;
}

Frame* newFrameFromPlanes(Core& core, const Format& format, int width, int height, const Frame* const* planeSrc,
                          const int* planes, const Frame* propSrc) {
    Frame* f = newFrame(core, format, width, height, "newVideoFrame2");
    for (int i = 0; i < format.numPlanes(); ++i) {
        if (!planeSrc || !planeSrc[i]) continue;
        const Frame& src = *planeSrc[i];
        checkPlane(src, planes[i], "newVideoFrame2");
        const Plane& from = src.planes[planes[i]];
        const Plane& to = f->planes[i];
        // Comparing rowBytes as well catches differing sample sizes: 640 samples take 640 bytes at
        // 8 bits but 1280 at 16.
        if (from.width != to.width || from.height != to.height || from.rowBytes != to.rowBytes)
            fatal("newVideoFrame2: plane " + std::to_string(planes[i]) + " of the source (" + describeFrame(src) +
                  ") does not fit plane " + std::to_string(i) + " of a " + formatName(format) + " " +
                  std::to_string(width) + "x" + std::to_string(height) + " frame");
        copyPlaneRows(from, to);
    }
    if (propSrc) f->props = propSrc->props;
    return f;
}

Frame* addFrameRef(const Frame* frame) {
    auto* f = const_cast<Frame*>(frame);
    // fetch_add returns the count before the addition, so zero or less means the last owner had
    // already let go.
    if (f->refs.fetch_add(1, std::memory_order_relaxed) <= 0)
        fatal("a frame was used after its last reference was freed");
    return f;
}

void releaseFrame(const Frame* frame) {
    if (!frame) return;
    auto* f = const_cast<Frame*>(frame);
    // The acquire and release ordering makes other threads' writes to the frame visible to
    // whichever thread drops the last reference and destroys it.
    int before = f->refs.fetch_sub(1, std::memory_order_acq_rel);
    if (before <= 0) fatal("freeFrame: the frame has no references left (freed twice?)");
    if (before == 1) destroyFrame(f);
}

void destroyFrame(Frame* f) {
    Core& core = *f->core;
    // The guards were filled only under the same option, so without it their bytes mean nothing
    // and the loop does not run. Damage is recorded, not fatal, and the frame is still freed.
    for (int i = 0; core.options.checkFrames && i < f->format.numPlanes(); ++i) {
        std::string damage = findGuardDamage(f->planes[i]);
        if (!damage.empty())
            recordGuardViolation(core, describeFrame(*f) + ", plane " + std::to_string(i) +
                                               ": written outside its rows (" + damage + ")");
    }
    unregisterFrame(core, f);
    for (int i = 0; i < f->format.numPlanes(); ++i)
        core.planeMemory.release(f->planes[i].allocation, planeAllocationSize(f->planes[i]));
    // Also destroys props, which releases what the map holds and can in turn destroy further
    // frames.
    delete f;
}

void checkPlane(const Frame& frame, int plane, const char* caller) {
    if (plane < 0 || plane >= frame.format.numPlanes())
        fatal(std::string(caller) + ": plane " + std::to_string(plane) + " requested of a frame with " +
              std::to_string(frame.format.numPlanes()) + " planes");
}

void checkWritable(const Frame& frame, const char* caller) {
    if (frame.delivered.load(std::memory_order_acquire))
        fatal(std::string(caller) + ": " + describeFrame(frame) +
              " is read-only: it was already returned by a frame call (write to a copy or a new frame)");
}

std::string describeFrame(const Frame& f) {
    std::string text = formatName(f.format) + " " + std::to_string(f.width) + "x" + std::to_string(f.height) +
                       " frame made by " + f.maker;
    if (f.makerFrame >= 0) text += " for frame " + std::to_string(f.makerFrame);
    return text;
}

}  // namespace ehost
