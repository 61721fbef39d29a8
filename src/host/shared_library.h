// The system's dynamic loader, the one place the host talks to it: dlopen on
// POSIX systems (shared_library_posix.cpp), LoadLibrary on Windows
// (shared_library_windows.cpp). Tests that reach into a plugin use it too.
#pragma once

#include <string>

namespace ehost {

// The library at path, loaded with every symbol resolved now, or null with the
// system's reason in *error.
void* openSharedLibrary(const std::string& path, std::string* error);

// The address of the exported symbol name, or null.
void* findSharedLibrarySymbol(void* library, const char* name);

void closeSharedLibrary(void* library);

// path made absolute, with links resolved where the system has them; path
// itself when that fails.
std::string absoluteLibraryPath(const std::string& path);

}  // namespace ehost
