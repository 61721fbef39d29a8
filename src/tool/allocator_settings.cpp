#include "allocator_settings.h"

#include <cstdlib>  // defines __GLIBC__ with the GNU C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace hushlet::tool {

#if defined(__GLIBC__)
namespace {

// A worker thread's arena grows in heaps of at most this size; a heap left empty
// is unmapped unless the arena's padding is at least as large.
constexpr int THREAD_HEAP_BYTES = 64 << 20;

}  // namespace
#endif

void keepLargeBlocksInHeap() {
#if defined(__GLIBC__)
    // No block is served by a mapping of its own (a block larger than a thread's
    // heap still is), and freed memory stays in the heaps: the process keeps what
    // its frames in flight at most need.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, -1);
    mallopt(M_TOP_PAD, THREAD_HEAP_BYTES);
#endif
}

}  // namespace hushlet::tool
