#include <string>
#include <vector>

#include "run_tool.h"

int main(int argc, char** argv) {
    return hushlet::tool::runTool(std::vector<std::string>(argv + 1, argv + argc));
}
