// What a real host does when its caller breaks the interface's rules: say why on
// standard error and abort.
#pragma once

#include <string>

namespace ehost {

[[noreturn]] void fatal(const std::string& message);

// Every table slot the host does not implement ends here.
[[noreturn]] void reportUnsupported(const char* slot);

}  // namespace ehost
