// A core of the embedded host with one build of the plugin loaded, and the few
// calls the end-to-end tests make through it.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "embedded_host.h"

namespace hushlet_test {

inline constexpr const char* SHIPPED_PLUGIN = HUSHLET_PLUGIN_PATH;
inline constexpr const char* INSTRUMENTED_PLUGIN = HUSHLET_INSTRUMENTED_PLUGIN_PATH;

// The entry point the host loads the plugin through: hosts that know version 4
// call VapourSynthPluginInit2, older ones VapourSynthPluginInit. Every behaviour
// of the filter is tested through both.
enum class Entry { Version3, Version4 };
inline constexpr Entry ENTRIES[] = {Entry::Version3, Entry::Version4};

// Names each test's instance (Version3, Version4); PrintTo shows the entry point.
std::string entryTestName(const testing::TestParamInfo<Entry>& info);
void PrintTo(Entry entry, std::ostream* os);

// The filter's arguments; an empty optional is an absent argument.
struct Arguments {
    std::optional<double> threshold = std::nullopt;
    std::optional<std::int64_t> method = std::nullopt;
    std::optional<std::int64_t> nsteps = std::nullopt;
    std::optional<double> percent = std::nullopt;
    std::vector<std::int64_t> planes = {};  // absent when empty
    // The shifted average's own.
    std::optional<std::int64_t> shifts = std::nullopt;
    std::optional<double> factor = std::nullopt;
};

inline constexpr const char* SINGLE_PASS = "Hushlet";
inline constexpr const char* SHIFTED_AVERAGE = "HushletTI";

// Either the filter's node or the error the call set.
struct Created {
    vs3::VSNodeRef* node = nullptr;
    std::string error;
};

class PluginHost {
public:
    explicit PluginHost(Entry entry, const char* pluginPath = SHIPPED_PLUGIN, int threads = 1);
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;
    ~PluginHost();

    // Frees the core and returns the host's report of leaks and guard violations.
    std::string finish();

    // Calls hl.Hushlet or hl.HushletTI; clip is borrowed (the arguments map holds
    // its own reference).
    Created create(vs3::VSNodeRef* clip, const Arguments& arguments, const char* function = SINGLE_PASS) const;

    const vs3::VSAPI* api;
    vs3::VSCore* core;
    vs3::VSPlugin* plugin = nullptr;
    std::string loadError;
};

}  // namespace hushlet_test
