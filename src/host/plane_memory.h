// The memory behind frame planes. With CoreOptions::reuseFrameMemory the blocks
// of freed planes are kept, by size, for the next planes of that size: a run of
// same-sized frames then touches the same pages frame after frame instead of
// mapping and clearing fresh ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace ehost {

class PlaneMemory {
public:
    PlaneMemory() = default;
    ~PlaneMemory();
    PlaneMemory(const PlaneMemory&) = delete;
    PlaneMemory& operator=(const PlaneMemory&) = delete;

    void setReuse(bool reuse) { reuse_ = reuse; }
    // A block of bytes, aligned for SIMD rows.
    uint8_t* allocate(size_t bytes);
    void release(uint8_t* block, size_t bytes);

private:
    bool reuse_ = false;
    std::mutex mutex_;
    std::unordered_map<size_t, std::vector<uint8_t*>> kept_;
};

}  // namespace ehost
