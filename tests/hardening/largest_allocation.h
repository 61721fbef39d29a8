// The largest block asked of operator new since the last reset, for tests that
// show an input's header does not decide how much memory is taken. This test
// executable replaces the global operator new to see it.
#pragma once

#include <cstddef>

namespace hushlet_test {

void resetLargestAllocation();
std::size_t largestAllocation();

}  // namespace hushlet_test
