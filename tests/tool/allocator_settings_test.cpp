#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "allocator_settings.h"

namespace hushlet::tool {
namespace {

// The restart asks once, keeps what the user set, and never overrides a choice
// of the user's about large pages (the check that also ends the restarts).
TEST(AllocatorSettings, TunablesAskForLargePageHeapsOnlyWhereNothingSaysOtherwise) {
    const struct {
        const char* current;
        std::optional<std::string> asking;
    } cases[] = {
        {nullptr, "glibc.malloc.hugetlb=1"},
        {"", "glibc.malloc.hugetlb=1"},
        {"glibc.malloc.arena_max=2", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
        {"glibc.malloc.hugetlb=1", std::nullopt},
        {"glibc.malloc.hugetlb=0", std::nullopt},
        {"glibc.malloc.arena_max=2:glibc.malloc.hugetlb=2", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tunablesAskingForLargePages(c.current), c.asking) << (c.current ? c.current : "(unset)");
    }
}

}  // namespace
}  // namespace hushlet::tool
