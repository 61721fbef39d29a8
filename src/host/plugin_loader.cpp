// Loading a plugin library: the entry point, and the checks that refuse it.
#include <memory>
#include <mutex>

#include "core.h"
#include "face_v3.h"
#include "face_v4.h"
#include "plugin.h"
#include "shared_library.h"

namespace ehost {

namespace {

// Why plugin clashes with one already loaded, or empty.
std::string findClash(Core& core, const Plugin& plugin) {
    // listPlugins takes core.mutex itself and gives a copy, so this loop runs unlocked.
    for (Plugin* other : listPlugins(core)) {
        if (other->identifier == plugin.identifier)
            return "a plugin with the identifier '" + plugin.identifier + "' is already loaded from " + other->path;
        if (other->ns == plugin.ns) return "the namespace '" + plugin.ns + "' is already taken by " + other->path;
    }
    return {};
}

}  // namespace

bool loadPluginLibrary(Core& core, const std::string& path, std::string* error) {
    // Puts the path before the reason; error may be null when the caller wants only the result.
    auto fail = [&](const std::string& why) {
        if (error) *error = "cannot load " + path + ": " + why;
        return false;
    };
    std::string why;
    void* library = openSharedLibrary(path, &why);
    if (!library) return fail(why);
    // Like real hosts: the version 4 entry when there is one.
    void* entryV4 = core.options.forceVersion3Entry ? nullptr : findSharedLibrarySymbol(library, "VapourSynthPluginInit2");
    // Looked up only when there is no version 4 entry, so one library never runs both.
    void* entryV3 = entryV4 ? nullptr : findSharedLibrarySymbol(library, "VapourSynthPluginInit");
    if (!entryV4 && !entryV3) {
        closeSharedLibrary(library);
        return fail(core.options.forceVersion3Entry
                        ? "it exports no VapourSynthPluginInit (the version 3 entry is forced)"
                        : "it exports neither VapourSynthPluginInit2 nor VapourSynthPluginInit");
    }
    // Held by pointer, because registered functions keep the address of their Plugin; moving the
    // pointer into the core leaves that address as it is.
    auto plugin = std::make_unique<Plugin>();
    plugin->core = &core;
    plugin->path = absoluteLibraryPath(path);
    plugin->library = library;
    if (entryV4)
        runEntryV4(*plugin, entryV4);
    else
        runEntryV3(*plugin, entryV3);
    // An entry point that returns without configuring leaves no identity to compare, so this fault
    // also skips the clash check.
    if (!plugin->configured) plugin->loadErrors.push_back("its entry point never called configPlugin");
    if (plugin->loadErrors.empty()) {
        if (std::string clash = findClash(core, *plugin); !clash.empty()) plugin->loadErrors.push_back(clash);
    }
    if (!plugin->loadErrors.empty()) {
        // Joins all faults into one message, such as "first; second".
        why.clear();
        for (const std::string& e : plugin->loadErrors) why += (why.empty() ? "" : "; ") + e;
        closeSharedLibrary(library);
        return fail(why);
    }
    // Set only after every check has passed; from here on registerPluginFunction treats faults as
    // fatal and refuses additions to a read-only plugin.
    plugin->loaded = true;
    std::lock_guard lock(core.mutex);
    core.plugins.push_back(std::move(plugin));
    return true;
}

}  // namespace ehost
