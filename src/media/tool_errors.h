// The tool's failures, by what the user must do about them; each becomes one
// line on standard error and an exit status.
#pragma once

#include <stdexcept>

namespace hushlet::tool {

// A bad command line: exit status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The filter refused its arguments; the message is the filter's own, shown as it
// stands: exit status 2.
struct FilterRefusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Unreadable or malformed input, a failed write, a failed frame: exit status 1.
struct ToolError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace hushlet::tool
