// The allocator's settings for the tool's process, which owns it: the plugin
// allocates its working set at the start of each frame and frees it at the end,
// as a filter must, and with the C library's defaults buffers that large are
// fresh mappings each time, cleared and faulted in page by page. Kept in the
// heap instead, the next frame reuses the same pages; and on large pages, a
// run's first frames fault in a few hundred pages instead of thousands.
#pragma once

#include <optional>
#include <string>

namespace hushlet::tool {

void keepLargeBlocksInHeap();

// The GNU C library puts its heaps on large pages only where its tunables,
// read as the process starts, ask for it; where the system gives large pages
// only on request, the process starts itself once more with them asking,
// unless they say something of it already. Returns where it does not restart.
void restartWithLargePageHeaps(char** argv);

// GLIBC_TUNABLES (current, or null where unset) asking for the heaps on large
// pages, or none where it names that tunable already, whatever its value.
std::optional<std::string> tunablesAskingForLargePages(const char* current);

}  // namespace hushlet::tool
