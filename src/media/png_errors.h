// libpng's errors turned into a jump back to the caller's setjmp, with the message
// kept in the error pointer's `message`, for the reader and the writer.
#pragma once

#include <png.h>

#include <cstdio>

namespace hushlet::tool {

template <class MessageHolder>
void failPng(png_structp png, png_const_charp message) {
    auto* holder = static_cast<MessageHolder*>(png_get_error_ptr(png));
    std::snprintf(holder->message, sizeof holder->message, "%s", message);
    png_longjmp(png, 1);
}

// A warning (a colour profile libpng finds odd, say) stops neither a read nor a write.
inline void ignorePngWarning(png_structp, png_const_charp) {}

}  // namespace hushlet::tool
