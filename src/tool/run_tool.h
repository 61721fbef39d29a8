// The hushlet tool as a function: parses the command line, runs the job, turns
// failures into one line on standard error, and returns the exit status.
#pragma once

#include <string>
#include <vector>

namespace hushlet::tool {

constexpr int EXIT_USAGE = 2;

// args without the program name.
int runTool(const std::vector<std::string>& args);

}  // namespace hushlet::tool
