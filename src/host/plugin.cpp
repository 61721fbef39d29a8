/*
 * Records what a plugin declares about itself and its functions, and later finds and calls those
 * functions. While the entry point runs, faults gather in loadErrors for the loader to judge;
 * after loading, a bad registration is fatal. Lookups take the core's mutex for the search alone
 * and return plain pointers, so a plugin function runs without that lock held.
 */
#include "plugin.h"

#include <mutex>

#include "core.h"
#include "fatal.h"
#include "map_registry.h"

namespace ehost {

void configurePlugin(Plugin& plugin, const char* identifier, const char* ns, const char* name, int pluginVersion,
                     int apiVersion, HostApiVersion host, bool readonly) {
    // A second call leaves the first identity in place and only adds a load error.
    if (plugin.configured) {
        plugin.loadErrors.push_back("configPlugin was called twice");
        return;
    }
    // Set before the checks, so a faulty call still counts as made; the checks below do not stop
    // at the first fault, and the user sees them all.
    plugin.configured = true;
    plugin.identifier = identifier ? identifier : "";
    plugin.ns = ns ? ns : "";
    plugin.name = name ? name : "";
    plugin.pluginVersion = pluginVersion;
    plugin.readonly = readonly;
    if (plugin.identifier.empty()) plugin.loadErrors.push_back("configPlugin: the identifier is empty");
    if (!isValidKey(plugin.ns))
        plugin.loadErrors.push_back("configPlugin: '" + plugin.ns + "' is not a valid namespace");
    // The major version sits above the low 16 bits: 0x30006 gives major 3 and minor 6. A host at
    // 3.6 takes that, but refuses 3.7 and 4.0.
    int major = apiVersion >> 16;
    int minor = apiVersion & 0xffff;
    if (major != host.major || minor > host.minor)
        plugin.loadErrors.push_back("configPlugin: plugin '" + plugin.ns + "' needs API version " +
                                    std::to_string(major) + "." + std::to_string(minor) +
                                    ", but the embedded host provides " + std::to_string(host.major) + "." +
                                    std::to_string(host.minor));
}

bool registerPluginFunction(Plugin& plugin, const char* name, const char* arguments, const char* returnType,
                            std::function<void(const Map&, Map&)> call) {
    std::string fname = name ? name : "";
    // Returns false so that a check can refuse and leave in one statement.
    auto refuse = [&](const std::string& why) {
        std::string message = "registerFunction: function '" + fname + "': " + why;
        if (plugin.loaded) fatal(message);
        plugin.loadErrors.push_back(message);
        return false;
    };
    if (plugin.loaded && plugin.readonly) fatal("registerFunction: plugin '" + plugin.ns + "' is read-only");
    // The namespace and identifier come from configPlugin, so it has to run first.
    if (!plugin.configured) return refuse("called before configPlugin");
    if (!isValidKey(fname)) return refuse("not a valid function name");
    if (!arguments) return refuse("no signature");
    std::string fault;
    std::optional<Signature> signature = parseSignature(arguments, plugin.api, &fault);
    if (!signature) return refuse(fault);
    if (plugin.api == ApiVersion::V4) {
        if (!returnType) return refuse("no return type");
        // The return type is parsed just to validate it; the string itself is what gets stored.
        // The word any stands for an open result and skips the parser.
        if (std::string_view(returnType) != "any" && !parseSignature(returnType, ApiVersion::V4, &fault))
            return refuse("return type: " + fault);
    }
    PluginFunction function;
    // This back pointer needs the Plugin to stay at one address for as long as its functions
    // exist.
    function.plugin = &plugin;
    function.name = fname;
    function.arguments = arguments;
    function.returnType = returnType ? returnType : "";
    function.signature = std::move(*signature);
    function.call = std::move(call);
    bool added;
    {
        std::lock_guard lock(plugin.core->mutex);
        // emplace leaves an existing function of that name untouched and reports false. The lock
        // ends with this block, before refuse can run.
        added = plugin.functions.emplace(fname, std::move(function)).second;
    }
    return added || refuse("registered twice");
}

const PluginFunction* findFunction(const Plugin& plugin, std::string_view name) {
    std::lock_guard lock(plugin.core->mutex);
    auto it = plugin.functions.find(name);
    // Entries of a std::map do not move when others are added, so the pointer outlasts the lock.
    return it == plugin.functions.end() ? nullptr : &it->second;
}

std::string qualifiedName(const PluginFunction& function) { return function.plugin->ns + "." + function.name; }

Map* invokeFunction(Plugin& plugin, std::string_view name, const Map& args) {
    // Every outcome comes back in this map, failures included, and the caller has to free it.
    Map* out = createRegisteredMap();
    const PluginFunction* function = findFunction(plugin, name);
    if (!function) {
        out->setError("no function named '" + std::string(name) + "' in plugin '" + plugin.ns + "'");
        return out;
    }
    // The arguments are checked against the signature first, so the function is never entered with
    // arguments the check refused.
    std::string fault = checkArguments(function->signature, args, qualifiedName(*function));
    if (!fault.empty()) {
        out->setError(fault);
        return out;
    }
    function->call(args, *out);
    return out;
}

Plugin* findPluginById(Core& core, std::string_view identifier) {
    std::lock_guard lock(core.mutex);
    for (auto& plugin : core.plugins)
        if (plugin->identifier == identifier) return plugin.get();
    return nullptr;
}

Plugin* findPluginByNamespace(Core& core, std::string_view ns) {
    std::lock_guard lock(core.mutex);
    for (auto& plugin : core.plugins)
        if (plugin->ns == ns) return plugin.get();
    return nullptr;
}

// A snapshot of the pointers, which callers can walk without holding the mutex.
std::vector<Plugin*> listPlugins(Core& core) {
    std::lock_guard lock(core.mutex);
    std::vector<Plugin*> plugins;
    for (auto& plugin : core.plugins) plugins.push_back(plugin.get());
    return plugins;
}

}  // namespace ehost
