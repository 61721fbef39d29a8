#include "plane_memory.h"

#include <algorithm>

#include "large_pages.h"

namespace ehost {

namespace {

constexpr std::align_val_t PLANE_ALIGNMENT{64};
// No system has smaller pages; where they are larger, some writes are redundant.
constexpr size_t SMALLEST_PAGE = 4096;

// A new block's pages are faulted in by the thread that makes it, at once: the
// first to write it may be a reading thread in its turn, which others wait for.
void touchPages(uint8_t* block, size_t bytes) {
    for (size_t offset = 0; offset < bytes; offset += SMALLEST_PAGE)
        static_cast<volatile uint8_t*>(block)[offset] = 0;
}

}  // namespace

PlaneMemory::~PlaneMemory() {
    for (auto& [bytes, blocks] : kept_)
        for (uint8_t* block : blocks) ::operator delete(block, alignmentFor(bytes));
}

void PlaneMemory::setReuse(bool reuse) {
    // Asked of the system once a process: a run's core is made on its critical path.
    static const size_t LARGE_PAGE = largePageBytes();
    reuse_ = reuse;
    largePage_ = reuse ? LARGE_PAGE : 0;
}

size_t PlaneMemory::largePagesFor(size_t bytes) const { return largePage_ ? (bytes + largePage_ / 2) / largePage_ : 0; }

std::align_val_t PlaneMemory::alignmentFor(size_t bytes) const {
    return largePagesFor(bytes) ? std::align_val_t{largePage_} : PLANE_ALIGNMENT;
}

uint8_t* PlaneMemory::allocate(size_t bytes) {
    if (!reuse_) return static_cast<uint8_t*>(::operator new(bytes, PLANE_ALIGNMENT));
    {
        const std::lock_guard lock(mutex_);
        const auto found = kept_.find(bytes);
        if (found != kept_.end() && !found->second.empty()) {
            uint8_t* block = found->second.back();
            found->second.pop_back();
            return block;
        }
    }
    // A kept block serves the whole run, so it is worth its large pages: the
    // frame's work then sweeps its rows with a fraction of the address
    // translations. A block of about a large page or more starts on one and
    // has its whole ones so backed, the last one rounded to the nearer.
    const size_t advised = largePagesFor(bytes) * largePage_;
    auto* block = static_cast<uint8_t*>(::operator new(std::max(bytes, advised), alignmentFor(bytes)));
    if (advised) adviseLargePages(block, advised);
    touchPages(block, bytes);
    return block;
}

// The size must be the one given to allocate, since it picks the list.
void PlaneMemory::release(uint8_t* block, size_t bytes) {
    if (reuse_) {
        const std::lock_guard lock(mutex_);
        kept_[bytes].push_back(block);
        return;
    }
    ::operator delete(block, PLANE_ALIGNMENT);
}

}  // namespace ehost
