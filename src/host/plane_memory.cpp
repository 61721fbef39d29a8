/*
 * Hands out aligned plane blocks and, with reuse on, keeps released ones in a list per byte size
 * until the destructor frees them.
 */
#include "plane_memory.h"

#include <new>

namespace ehost {

namespace {

constexpr std::align_val_t PLANE_ALIGNMENT{64};

}  // namespace

PlaneMemory::~PlaneMemory() {
    for (auto& [bytes, blocks] : kept_)
        for (uint8_t* block : blocks) ::operator delete(block, PLANE_ALIGNMENT);
}

uint8_t* PlaneMemory::allocate(size_t bytes) {
    if (reuse_) {
        const std::lock_guard lock(mutex_);
        const auto found = kept_.find(bytes);
        if (found != kept_.end() && !found->second.empty()) {
            // The block released last goes out first, with its old contents still in it.
            uint8_t* block = found->second.back();
            found->second.pop_back();
            return block;
        }
    }
    return static_cast<uint8_t*>(::operator new(bytes, PLANE_ALIGNMENT));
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
