// What the host knows of the plugin once it has loaded the library.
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

}  // namespace
}  // namespace hushlet_test
