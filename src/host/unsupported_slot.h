// A stub for any table slot the host does not implement: it names the slot and
// aborts, so nothing a plugin asks for fails silently.
//   .setMessageHandler = unsupportedSlot<"setMessageHandler", decltype(vs3::VSAPI::setMessageHandler)>,
#pragma once

#include <algorithm>
#include <cstddef>

#include "fatal.h"

namespace ehost {

template <std::size_t N>
struct SlotName {
    char text[N];
    constexpr SlotName(const char (&name)[N]) { std::copy_n(name, N, text); }
};

template <SlotName NAME, class Slot>
struct UnsupportedSlot;

template <SlotName NAME, class R, class... Args>
struct UnsupportedSlot<NAME, R (*)(Args...)> {
    [[noreturn]] static R call(Args...) { reportUnsupported(NAME.text); }
};

template <SlotName NAME, class Slot>
inline constexpr Slot unsupportedSlot = &UnsupportedSlot<NAME, Slot>::call;

}  // namespace ehost
