#include <sys/mman.h>

#include <fstream>
#include <iterator>
#include <string>

#include "large_pages.h"

namespace ehost {

size_t largePageBytes() {
#if defined(MADV_HUGEPAGE)
    // Absent, or reading "[never]", where the kernel gives none.
    std::ifstream enabled("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes((std::istreambuf_iterator<char>(enabled)), std::istreambuf_iterator<char>());
    if (modes.empty() || modes.find("[never]") != std::string::npos) return 0;
    std::ifstream size("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size");
    size_t bytes = 0;
    return size >> bytes ? bytes : 0;
#else
    return 0;
#endif
}

void adviseLargePages([[maybe_unused]] void* start, [[maybe_unused]] size_t bytes) {
#if defined(MADV_HUGEPAGE)
    // Only advice: where it is refused the block keeps its small pages.
    madvise(start, bytes, MADV_HUGEPAGE);
#endif
}

}  // namespace ehost
