// The memory behind frame planes. With CoreOptions::reuseFrameMemory the blocks
// of freed planes are kept, by size, for the next planes of that size: a run of
// same-sized frames then touches the same pages frame after frame instead of
// mapping and clearing fresh ones, and the larger of them sit on large pages
// where the system has them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

namespace ehost {

class PlaneMemory {
public:
    PlaneMemory() = default;
    ~PlaneMemory();
    PlaneMemory(const PlaneMemory&) = delete;
    PlaneMemory& operator=(const PlaneMemory&) = delete;

    void setReuse(bool reuse);
    // A block of bytes, aligned for SIMD rows.
    uint8_t* allocate(size_t bytes);
    void release(uint8_t* block, size_t bytes);

private:
    // How many large pages a kept block of bytes has, and what it is aligned to.
    size_t largePagesFor(size_t bytes) const;
    std::align_val_t alignmentFor(size_t bytes) const;

    bool reuse_ = false;
    size_t largePage_ = 0;  // with reuse, where the system has them
    std::mutex mutex_;
    std::unordered_map<size_t, std::vector<uint8_t*>> kept_;
};

}  // namespace ehost
