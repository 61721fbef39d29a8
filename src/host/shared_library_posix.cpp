/*
 * Wraps the POSIX loader calls; a library opened here is given back through closeSharedLibrary.
 */
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include "shared_library.h"

namespace ehost {

void* openSharedLibrary(const std::string& path, std::string* error) {
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library && error) *error = dlerror();
    return library;
}

void* findSharedLibrarySymbol(void* library, const char* name) { return dlsym(library, name); }

void closeSharedLibrary(void* library) { dlclose(library); }

std::string absoluteLibraryPath(const std::string& path) {
    char resolved[PATH_MAX];
    // realpath needs the file to exist and writes at most PATH_MAX bytes, terminator included.
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

}  // namespace ehost
