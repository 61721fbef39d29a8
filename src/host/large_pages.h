// Large pages for the host's long-lived blocks, the one place the host asks the
// system for them: transparent huge pages on Linux (large_pages_posix.cpp); none
// on Windows, where they need a privilege (large_pages_windows.cpp).
#pragma once

#include <cstddef>

namespace ehost {

// The size of a large page the system backs on request, or 0 when there is none.
size_t largePageBytes();

// Whether the system gives large pages only where they are asked for, not to
// every mapping of its own accord.
bool largePagesOnlyOnRequest();

// Asks for whole large pages behind [start, start + bytes): start on a large page,
// bytes a multiple of them.
void adviseLargePages(void* start, size_t bytes);

}  // namespace ehost
