// Loaded plugins, their identity and their registered functions.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "map.h"
#include "signature.h"

namespace ehost {

struct Core;
struct Plugin;

struct PluginFunction {
    Plugin* plugin = nullptr;
    std::string name;
    std::string arguments;   // the signature string as registered
    std::string returnType;  // version 4 only
    Signature signature;
    std::function<void(const Map& in, Map& out)> call;  // set by the face that registered it
};

struct Plugin {
    Core* core = nullptr;
    std::string path;
    void* library = nullptr;
    ApiVersion api = ApiVersion::V3;  // the entry point it was loaded through
    std::string identifier;
    std::string ns;
    std::string name;
    int pluginVersion = 0;
    bool readonly = true;
    bool configured = false;
    bool loaded = false;  // its entry point has returned
    std::map<std::string, PluginFunction, std::less<>> functions;
    std::vector<std::string> loadErrors;  // faults of the entry point, which refuse the load
};

// The API version a face provides, (major << 16) | minor.
struct HostApiVersion {
    int major;
    int minor;
};

// What the entry point's configPlugin and registerFunction do; faults go to
// loadErrors (or are fatal once the plugin is loaded). A plugin may ask for the
// face's major version and any minor version up to the face's.
void configurePlugin(Plugin& plugin, const char* identifier, const char* ns, const char* name, int pluginVersion,
                     int apiVersion, HostApiVersion host, bool readonly);
bool registerPluginFunction(Plugin& plugin, const char* name, const char* arguments, const char* returnType,
                            std::function<void(const Map&, Map&)> call);

const PluginFunction* findFunction(const Plugin& plugin, std::string_view name);
// A new map (the caller's) with the function's outputs, or the error of the
// argument check or of the function.
Map* invokeFunction(Plugin& plugin, std::string_view name, const Map& args);
std::string qualifiedName(const PluginFunction& function);

Plugin* findPluginById(Core& core, std::string_view identifier);
Plugin* findPluginByNamespace(Core& core, std::string_view ns);
std::vector<Plugin*> listPlugins(Core& core);

// Loads the library at path through the entry the core's options choose.
bool loadPluginLibrary(Core& core, const std::string& path, std::string* error);

}  // namespace ehost
