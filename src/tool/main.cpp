/*
 * Applies the allocator settings before runTool gets the arguments and supplies the exit status.
 */
#include <string>
#include <vector>

#include "allocator_settings.h"
#include "run_tool.h"

int main(int argc, char** argv) {
    hushlet::tool::restartWithLargePageHeaps(argv);
    hushlet::tool::keepLargeBlocksInHeap();
    // Skips argv[0], since runTool takes no program name.
    return hushlet::tool::runTool(std::vector<std::string>(argv + 1, argv + argc));
}
