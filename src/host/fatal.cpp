/*
 * Ends the process at a single point: reportUnsupported() only builds a message and hands it to
 * fatal().
 */
#include "fatal.h"

#include <cstdio>
#include <cstdlib>

namespace ehost {

void fatal(const std::string& message) {
    std::fprintf(stderr, "fatal: %s\n", message.c_str());
    std::fflush(stderr);
    std::abort();
}

void reportUnsupported(const char* slot) { fatal(std::string("not supported by the embedded host: ") + slot); }

}  // namespace ehost
