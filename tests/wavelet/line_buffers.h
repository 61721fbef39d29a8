// Three padded line buffers of exactly the size a line of n samples needs, so that
// the sanitizers catch any step that reaches past them. They start out as NaN, so a
// step that reads an element it did not write, or forgets to clear one, shows.
#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <span>
#include <vector>

#include "line_buffer.h"

namespace hushlet {

inline constexpr float QUIET_NAN = std::numeric_limits<float>::quiet_NaN();

struct LineBuffers {
    explicit LineBuffers(int n)
        : size(n),
          tempIn(bufferLength(n), QUIET_NAN),
          tempOut(bufferLength(n), QUIET_NAN),
          temp2(bufferLength(n), QUIET_NAN) {}

    static std::size_t bufferLength(int n) { return static_cast<std::size_t>(n + 2 * LINE_PAD); }

    void load(std::span<const float> line) { std::copy(line.begin(), line.end(), tempIn.begin() + LINE_PAD); }
    std::vector<float> line(const std::vector<float>& buffer) const {
        return {buffer.begin() + LINE_PAD, buffer.begin() + LINE_PAD + size};
    }

    int size;
    std::vector<float> tempIn;
    std::vector<float> tempOut;
    std::vector<float> temp2;
};

}  // namespace hushlet
