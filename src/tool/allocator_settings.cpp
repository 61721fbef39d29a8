#include "allocator_settings.h"

#include <cstdlib>  // defines __GLIBC__ with the GNU C library
#include <string_view>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/auxv.h>
#include <unistd.h>

#include "large_pages.h"
#include "tool_system.h"
#endif

namespace hushlet::tool {

namespace {

constexpr std::string_view LARGE_PAGE_HEAPS = "glibc.malloc.hugetlb";

#if defined(__GLIBC__)
// A worker thread's arena grows in heaps of at most this size; a heap left empty
// is unmapped unless the arena's padding is at least as large.
constexpr int THREAD_HEAP_BYTES = 64 << 20;
#endif

}  // namespace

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

std::optional<std::string> tunablesAskingForLargePages(const char* current) {
    const std::string asking = std::string(LARGE_PAGE_HEAPS) + "=1";
    if (current == nullptr || *current == '\0') {
        return asking;
    }
    const std::string_view tunables(current);
    if (tunables.find(LARGE_PAGE_HEAPS) != std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(tunables) + ":" + asking;
}

void restartWithLargePageHeaps([[maybe_unused]] char** argv) {
#if defined(__GLIBC__)
    // A privileged start drops the tunables, which would restart it for ever.
    if (getauxval(AT_SECURE) != 0 || !ehost::largePagesOnlyOnRequest()) {
        return;
    }
    const char* current = std::getenv("GLIBC_TUNABLES");
    const std::optional<std::string> tunables = tunablesAskingForLargePages(current);
    const std::string path = executablePath();
    if (!tunables || path.empty()) {
        return;
    }
    const std::optional<std::string> before = current ? std::optional<std::string>(current) : std::nullopt;
    if (setenv("GLIBC_TUNABLES", tunables->c_str(), 1) != 0) {
        return;
    }
    execv(path.c_str(), argv);
    // Not restarted: on as it is, its environment as it was.
    if (before) {
        setenv("GLIBC_TUNABLES", before->c_str(), 1);
    } else {
        unsetenv("GLIBC_TUNABLES");
    }
#endif
}

}  // namespace hushlet::tool
