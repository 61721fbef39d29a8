// Every message a filter reports begins with its name, a colon and a blank; the
// checks and the frame's work give only what follows.
#pragma once

#include <cstdio>

namespace hushlet {

struct FilterMessage {
    char text[256];
};

inline FilterMessage filterMessage(const char* filterName, const char* detail) {
    FilterMessage message;
    std::snprintf(message.text, sizeof message.text, "%s: %s", filterName, detail);
    return message;
}

}  // namespace hushlet
