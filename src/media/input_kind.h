// What an input holds, told by its first bytes rather than by its name, so that
// standard input works as well as a file.
#pragma once

#include <string_view>

namespace hushlet::tool {

enum class InputKind { Y4M, PNG, JPEG, UNKNOWN };

constexpr size_t INPUT_SIGNATURE_BYTES = 9;

InputKind detectInputKind(std::string_view firstBytes);

}  // namespace hushlet::tool
