// The shipped library exports its entry points and nothing else.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace {

// Reads the library's defined dynamic symbols through nm and compares them as a set, so a missing
// entry point fails just as an extra symbol does.
const std::set<std::string> ALLOWED_EXPORTS = {"VapourSynthPluginInit", "VapourSynthPluginInit2"};

std::set<std::string> definedDynamicSymbols(const std::string& library) {
    const std::string command = "nm -D --defined-only --format=posix '" + library + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    EXPECT_NE(pipe, nullptr);
    std::set<std::string> symbols;
    char line[4096];
    while (pipe && std::fgets(line, sizeof line, pipe.get())) {
        std::istringstream fields(line);
        std::string name;
        // The posix format puts the symbol name first on each line, so the type and value after it
        // are ignored.
        fields >> name;
        symbols.insert(name);
    }
    return symbols;
}

TEST(PluginExports, OnlyTheEntryPoints) {
    EXPECT_EQ(definedDynamicSymbols(HUSHLET_PLUGIN_PATH), ALLOWED_EXPORTS);
}

}  // namespace
