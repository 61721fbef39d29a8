// The allocator's settings for the tool's process, which owns it: the plugin
// allocates its working set at the start of each frame and frees it at the end,
// as a filter must, and with the C library's defaults buffers that large are
// fresh mappings each time, cleared and faulted in page by page. Kept in the
// heap instead, the next frame reuses the same pages.
#pragma once

namespace hushlet::tool {

void keepLargeBlocksInHeap();

}  // namespace hushlet::tool
