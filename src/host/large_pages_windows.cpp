#include "large_pages.h"

namespace ehost {

size_t largePageBytes() { return 0; }

void adviseLargePages(void*, size_t) {}

}  // namespace ehost
