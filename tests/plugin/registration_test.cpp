// What the host knows of the plugin once it has loaded the library, through each
// entry point: the same identity and the same two functions, each in its version's
// terms.
#include <gtest/gtest.h>

#include <string>

#include "plugin_host.h"

namespace hushlet_test {
namespace {

// A missing key gives a visible marker, so the comparison fails with a readable message and no
// string is built from a null pointer.
std::string dataOf(const vs3::VSAPI* api, const vs3::VSMap* map, const char* key) {
    int error = 0;
    const char* data = api->propGetData(map, key, 0, &error);
    return error ? "<absent>" : std::string(data);
}

TEST(PluginRegistration, Version3ListsBothFunctionsWithTheirSignaturesUnderItsIdentifier) {
    PluginHost host(Entry::Version3);
    ASSERT_NE(host.plugin, nullptr) << host.loadError;
    const vs3::VSAPI* api = host.api;
    // Looking the plugin up by identifier must give the same handle that the host found by
    // namespace.
    EXPECT_EQ(api->getPluginById("org.hushlet.denoise", host.core), host.plugin);

    vs3::VSMap* functions = api->getFunctions(host.plugin);
    // The count comes first, so that an extra function can't go unnoticed by the two lookups
    // below.
    EXPECT_EQ(api->propNumKeys(functions), 2);
    // Version 3 lists each function as its name followed by its arguments, with the clip typed as
    // clip where version 4 has vnode.
    EXPECT_EQ(dataOf(api, functions, "Hushlet"),
              "Hushlet;clip:clip;threshold:float:opt;method:int:opt;nsteps:int:opt;percent:float:opt;planes:int[]:opt;");
    EXPECT_EQ(dataOf(api, functions, "HushletTI"),
              "HushletTI;clip:clip;threshold:float:opt;method:int:opt;nsteps:int:opt;percent:float:opt;"
              "planes:int[]:opt;shifts:int:opt;factor:float:opt;");
    // The map belongs to the caller and has to be freed before finish(), whose report must be
    // empty.
    api->freeMap(functions);
    EXPECT_EQ(host.finish(), "");
}

// A host that knows version 4 takes VapourSynthPluginInit2 when the library has it.
TEST(PluginRegistration, Version4ListsBothFunctionsWithTheirSignaturesAndReturnTypesUnderItsIdentifierAndVersion) {
    PluginHost host(Entry::Version4);
    ASSERT_NE(host.plugin, nullptr) << host.loadError;
    // The host object holds version 3 handles, so core and plugin are converted with asV4 before
    // the version 4 calls use them.
    const vs4::VSAPI* api = ehost::apiV4();
    vs4::VSPlugin* plugin = api->getPluginByID("org.hushlet.denoise", ehost::asV4(host.core));
    ASSERT_EQ(plugin, ehost::asV4(host.plugin));
    EXPECT_STREQ(api->getPluginNamespace(plugin), "hl");
    EXPECT_STREQ(api->getPluginName(plugin), "A wavelet based denoiser");
    // The major number fills the bits above the low 16: 2.1 would be 2 * 65536 + 1 = 131073.
    EXPECT_EQ(api->getPluginVersion(plugin), (HUSHLET_VERSION_MAJOR << 16) | HUSHLET_VERSION_MINOR);

    const char* const expected[][2] = {
        {"Hushlet", "clip:vnode;threshold:float:opt;method:int:opt;nsteps:int:opt;percent:float:opt;planes:int[]:opt;"},
        {"HushletTI", "clip:vnode;threshold:float:opt;method:int:opt;nsteps:int:opt;percent:float:opt;"
                      "planes:int[]:opt;shifts:int:opt;factor:float:opt;"}};
    // Null asks for the first function, and each result is passed back to get the next. The
    // functions must therefore come in the order of the table above.
    vs4::VSPluginFunction* function = nullptr;
    for (const auto& [name, arguments] : expected) {
        function = api->getNextPluginFunction(function, plugin);
        // Stops the test here, as the calls below need a real function and passing null on would
        // start the walk again.
        ASSERT_NE(function, nullptr);
        EXPECT_STREQ(api->getPluginFunctionName(function), name);
        EXPECT_STREQ(api->getPluginFunctionArguments(function), arguments);
        EXPECT_STREQ(api->getPluginFunctionReturnType(function), "clip:vnode;");
    }
    // Null after the second function shows that there is no third.
    EXPECT_EQ(api->getNextPluginFunction(function, plugin), nullptr);
    EXPECT_EQ(host.finish(), "");
}

}  // namespace
}  // namespace hushlet_test
