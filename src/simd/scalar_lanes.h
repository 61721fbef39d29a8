// One lane: the lane kernels run on it for the last columns of a strip pass. Each
// instruction-set file includes it and gets its own copy (internal linkage), so
// that no function compiled for one instruction set is ever linked into another.
#pragma once

namespace hushlet {
namespace {

struct ScalarLanes {
    using Reg = float;
    static constexpr int COUNT = 1;

    static Reg load(const float* p) { return *p; }
    static void store(float* p, Reg v) { *p = v; }
    static Reg broadcast(float v) { return v; }
    static Reg zero() { return 0.0f; }
    static Reg add(Reg a, Reg b) { return a + b; }
    static Reg mul(Reg a, Reg b) { return a * b; }
};

}  // namespace
}  // namespace hushlet
