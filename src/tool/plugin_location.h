// Where the tool looks for the filter library when not told.
#pragma once

#include <string>

namespace hushlet::tool {

// Beside the executable (the build tree), else where the install rules put it,
// <prefix>/<libdir>/vapoursynth for an executable in <prefix>/bin. The first candidate when neither exists, so that
// the failure names a path.
std::string findInstalledPlugin();

}  // namespace hushlet::tool
