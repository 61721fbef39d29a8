// The shifted average's last step, a row at a time: the quotient of the running
// sum in a given type of lanes. Sums and quotients of single floats are
// correctly rounded however many lanes compute them, so every level gives the
// same bits.
//
// Internal linkage, as in lane_samples.h: no copy compiled for one instruction
// set is linked into another.
#pragma once

#include <bit>
#include <cstddef>
#include <cstring>

namespace hushlet {
namespace {

// quotient(sum) divides one register of sums; see addRowAndDivideWith.
template <class V, int BLOCK, class Quotient, class Finish>
[[gnu::always_inline]] inline void quotientBlocks(const float* total, const float* row, int width,
                                                  const Quotient& quotient, const Finish& finish) {
    constexpr int REGISTERS = BLOCK / V::COUNT;
    typename V::Reg q[REGISTERS];
    int x = 0;
    for (; x + BLOCK <= width; x += BLOCK) {
        for (int k = 0; k < REGISTERS; ++k) {
            q[k] = quotient(V::add(V::load(total + x + k * V::COUNT), V::load(row + x + k * V::COUNT)));
        }
        finish(x, q, BLOCK);
    }
    if (x < width) {
        const auto bytes = sizeof(float) * static_cast<std::size_t>(width - x);
        float totals[BLOCK] = {};
        float rows[BLOCK] = {};
        std::memcpy(totals, total + x, bytes);
        std::memcpy(rows, row + x, bytes);
        for (int k = 0; k < REGISTERS; ++k) {
            q[k] = quotient(V::add(V::load(totals + k * V::COUNT), V::load(rows + k * V::COUNT)));
        }
        finish(x, q, width - x);
    }
}

// (total + row) / count, BLOCK samples at a time in V's lanes, each block handed
// as BLOCK / V::COUNT registers to finish(x, registers, n) for samples x .. x + n
// - 1 (n is less than BLOCK only at the row's end, the lanes past it zero).
// Dividing by a power of two is multiplying by its reciprocal, which is exact,
// so both give the same correctly rounded result.
template <class V, int BLOCK, class Finish>
void addRowAndDivideWith(const float* total, const float* row, int width, int count, const Finish& finish) {
    using Reg = typename V::Reg;
    if (std::has_single_bit(static_cast<unsigned>(count))) {
        const Reg reciprocal = V::broadcast(1.0f / static_cast<float>(count));
        quotientBlocks<V, BLOCK>(
            total, row, width, [&](Reg sum) __attribute__((always_inline)) { return V::mul(sum, reciprocal); },
            finish);
        return;
    }
    const Reg divisor = V::broadcast(static_cast<float>(count));
    quotientBlocks<V, BLOCK>(
        total, row, width, [&](Reg sum) __attribute__((always_inline)) { return V::div(sum, divisor); }, finish);
}

}  // namespace
}  // namespace hushlet
