#include <sys/mman.h>

#include <fstream>
#include <iterator>
#include <string>

#include "large_pages.h"

namespace ehost {

namespace {

// The kernel's modes of transparent huge pages, the chosen one in brackets;
// empty where it has none.
std::string largePageModes() {
    std::ifstream enabled("/sys/kernel/mm/transparent_hugepage/enabled");
    return std::string((std::istreambuf_iterator<char>(enabled)), std::istreambuf_iterator<char>());
}

}  // namespace

size_t largePageBytes() {
#if defined(MADV_HUGEPAGE)
    // Absent, or reading "[never]", where the kernel gives none.
    const std::string modes = largePageModes();
    if (modes.empty() || modes.find("[never]") != std::string::npos) return 0;
    std::ifstream size("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size");
    size_t bytes = 0;
    return size >> bytes ? bytes : 0;
#else
    return 0;
#endif
}

bool largePagesOnlyOnRequest() { return largePageModes().find("[madvise]") != std::string::npos; }

void adviseLargePages([[maybe_unused]] void* start, [[maybe_unused]] size_t bytes) {
#if defined(MADV_HUGEPAGE)
    // Only advice: where it is refused the block keeps its small pages.
    madvise(start, bytes, MADV_HUGEPAGE);
#endif
}

}  // namespace ehost
