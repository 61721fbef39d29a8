// Loading plugins: identity and functions listed, and every refusal with its reason.

#include "host_test_support.h"
#include "shared_library.h"

namespace hosttest {
namespace {

using namespace vs3;

using LoadingTest = HostTest;

TEST_F(LoadingTest, ListsPluginIdentityAndFunctions) {
    VSPlugin* tp = load(TP_PLUGIN, "tp");
    ASSERT_NE(tp, nullptr);
    EXPECT_EQ(api->getPluginById("com.hushlet.tests.tp", core), tp);
    // Unknown identifiers and namespaces give null and no failure.
    EXPECT_EQ(api->getPluginById("com.nobody", core), nullptr);
    EXPECT_EQ(api->getPluginByNs("nobody", core), nullptr);
    // The host reports the absolute path, whatever form the plugin was loaded by.
    EXPECT_EQ(api->getPluginPath(tp), ehost::absoluteLibraryPath(TP_PLUGIN));

    int err;
    VSMap* plugins = api->getPlugins(core);
    EXPECT_EQ(api->propNumKeys(plugins), 1);
    // The key is the plugin's identifier; the value joins namespace, identifier and full name with
    // semicolons.
    EXPECT_STREQ(api->propGetData(plugins, "com.hushlet.tests.tp", 0, &err),
                 "tp;com.hushlet.tests.tp;Test plugin of the embedded host's tests");
    api->freeMap(plugins);
    VSMap* functions = api->getFunctions(tp);
    EXPECT_EQ(api->propNumKeys(functions), 5);
    // Here the key is the function's name, and the value is that name followed by its signature.
    EXPECT_STREQ(api->propGetData(functions, "Invert", 0, &err), "Invert;clip:clip;");
    EXPECT_STREQ(api->propGetData(functions, "Sequence", 0, &err),
                 "Sequence;clip:clip;radius:int:opt;onerror:func:opt;");
    api->freeMap(functions);
}

TEST_F(LoadingTest, RefusesFaultyLibrariesWithTheReason) {
    // Loaded first so that the last case, the same plugin again, is refused for its identifier.
    ASSERT_NE(load(TP_PLUGIN, "tp"), nullptr);
    struct Case {
        std::string path;
        std::string why;
    };
    // Each text need only occur somewhere in the error, which leaves open the system loader's own
    // wording and the path of the plugin loaded earlier. The system library loads but lacks an
    // entry point. Version 3.5 is refused although its major number matches, because its minor
    // number is above the host's 2.
    const Case cases[] = {
        {"/nonexistent/libnothing.so", "cannot load /nonexistent/libnothing.so: "},
        {SYSTEM_LIBRARY, std::string("cannot load ") + SYSTEM_LIBRARY +
                             ": it exports neither VapourSynthPluginInit2 nor VapourSynthPluginInit"},
        {LOAD_FAULT_API_MINOR,
         "configPlugin: plugin 'loadfault' needs API version 3.5, but the embedded host provides 3.2"},
        {LOAD_FAULT_API_MAJOR,
         "configPlugin: plugin 'loadfault' needs API version 4.0, but the embedded host provides 3.2"},
        {LOAD_FAULT_SIGNATURE,
         "registerFunction: function 'Thing': malformed signature \"clip:clap;\": unknown type 'clap'"},
        {LOAD_FAULT_NO_CONFIG,
         "registerFunction: function 'Thing': called before configPlugin; its entry point never called configPlugin"},
        {TP_PLUGIN, "a plugin with the identifier 'com.hushlet.tests.tp' is already loaded from "},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ehost::loadPlugin(core, c.path, &error)) << c.path;
        EXPECT_NE(error.find(c.why), std::string::npos) << c.path << ": " << error;
    }
    // A refused plugin must leave no trace: its namespace stays unknown, and the list below still
    // holds only the first plugin.
    EXPECT_EQ(api->getPluginByNs("loadfault", core), nullptr);
    VSMap* plugins = api->getPlugins(core);
    EXPECT_EQ(api->propNumKeys(plugins), 1);
    api->freeMap(plugins);
}

}  // namespace
}  // namespace hosttest
