// One lane: the lane kernels run on it for the last columns of a column pass and
// for rows too short for a vector. Each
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
    // Stores past the cache: plain stores here.
    static void stream(float* p, Reg v) { *p = v; }
    static void fenceStreams() {}
    static Reg broadcast(float v) { return v; }
    static Reg zero() { return 0.0f; }
    static Reg add(Reg a, Reg b) { return a + b; }
    static Reg sub(Reg a, Reg b) { return a - b; }
    static Reg mul(Reg a, Reg b) { return a * b; }
    static Reg div(Reg a, Reg b) { return a / b; }
    static Reg abs(Reg v) { return __builtin_fabsf(v); }
    static Reg max(Reg a, Reg b) { return a > b ? a : b; }
    static Reg min(Reg a, Reg b) { return a < b ? a : b; }
    static bool lessEqual(Reg a, Reg b) { return a <= b; }
    static bool less(Reg a, Reg b) { return a < b; }
    static bool greater(Reg a, Reg b) { return a > b; }
    static Reg select(bool mask, Reg ifTrue, Reg ifFalse) { return mask ? ifTrue : ifFalse; }
    static bool allTrue(bool mask) { return mask; }
    static void deinterleave(const float* p, Reg& even, Reg& odd) {
        even = p[0];
        odd = p[1];
    }
    static void unzip(Reg a, Reg b, Reg& even, Reg& odd) {
        even = a;
        odd = b;
    }
    static void zip(Reg even, Reg odd, Reg& first, Reg& second) {
        first = even;
        second = odd;
    }
};

}  // namespace
}  // namespace hushlet
