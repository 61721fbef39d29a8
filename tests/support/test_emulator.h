// The path of the emulator a cross build's tests run under, or empty: a program a
// test starts goes through it, since the emulator runs only the program it was given.
#pragma once

#include <string_view>

namespace hushlet_test {

inline constexpr std::string_view TEST_EMULATOR = HUSHLET_TEST_EMULATOR;

}  // namespace hushlet_test
