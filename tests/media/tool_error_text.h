// The message of the ToolError a call throws, or empty when it throws none.
#pragma once

#include <functional>
#include <string>

#include "tool_errors.h"

namespace hushlet::tool::testing {

inline std::string errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const ToolError& error) {
        return error.what();
    }
    return "";
}

}  // namespace hushlet::tool::testing
