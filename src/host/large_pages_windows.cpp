/*
 * Stubs that leave every plane block on ordinary pages.
 */
#include "large_pages.h"

namespace ehost {

// Zero keeps PlaneMemory at 64-byte alignment, without advice.
size_t largePageBytes() { return 0; }

bool largePagesOnlyOnRequest() { return false; }

void adviseLargePages(void*, size_t) {}

}  // namespace ehost
