// What the host knows of the plugin once it has loaded the library, through each
// entry point: the same identity and the same function, each in its version's terms.
#include <gtest/gtest.h>

#include <string>

#include "plugin_host.h"

namespace hushlet_test {
namespace {

std::string dataOf(const vs3::VSAPI* api, const vs3::VSMap* map, const char* key) {
    int error = 0;
    const char* data = api->propGetData(map, key, 0, &error);
    return error ? "<absent>" : std::string(data);
}

TEST(PluginRegistration, Version3ListsOneFunctionWithItsSignatureUnderItsIdentifier) {
    PluginHost host(Entry::Version3);
    ASSERT_NE(host.plugin, nullptr) << host.loadError;
    const vs3::VSAPI* api = host.api;
    EXPECT_EQ(api->getPluginById("org.hushlet.denoise", host.core), host.plugin);

    vs3::VSMap* functions = api->getFunctions(host.plugin);
    EXPECT_EQ(api->propNumKeys(functions), 1);
    EXPECT_EQ(dataOf(api, functions, "Hushlet"),
              "Hushlet;clip:clip;threshold:float:opt;method:int:opt;nsteps:int:opt;percent:float:opt;planes:int[]:opt;");
    api->freeMap(functions);
    EXPECT_EQ(host.finish(), "");
}

// A host that knows version 4 takes VapourSynthPluginInit2 when the library has it.
TEST(PluginRegistration, Version4ListsOneFunctionWithItsSignatureAndReturnTypeUnderItsIdentifierAndVersion) {
    PluginHost host(Entry::Version4);
    ASSERT_NE(host.plugin, nullptr) << host.loadError;
    const vs4::VSAPI* api = ehost::apiV4();
    vs4::VSPlugin* plugin = api->getPluginByID("org.hushlet.denoise", ehost::asV4(host.core));
    ASSERT_EQ(plugin, ehost::asV4(host.plugin));
    EXPECT_STREQ(api->getPluginNamespace(plugin), "hl");
    EXPECT_STREQ(api->getPluginName(plugin), "A wavelet based denoiser");
    EXPECT_EQ(api->getPluginVersion(plugin), (HUSHLET_VERSION_MAJOR << 16) | HUSHLET_VERSION_MINOR);

    vs4::VSPluginFunction* function = api->getNextPluginFunction(nullptr, plugin);
    ASSERT_NE(function, nullptr);
    EXPECT_STREQ(api->getPluginFunctionName(function), "Hushlet");
    EXPECT_STREQ(api->getPluginFunctionArguments(function),
                 "clip:vnode;threshold:float:opt;method:int:opt;nsteps:int:opt;percent:float:opt;planes:int[]:opt;");
    EXPECT_STREQ(api->getPluginFunctionReturnType(function), "clip:vnode;");
    EXPECT_EQ(api->getNextPluginFunction(function, plugin), nullptr);
    EXPECT_EQ(host.finish(), "");
}

}  // namespace
}  // namespace hushlet_test
