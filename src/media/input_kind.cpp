/*
 * Compares the start of the input with each known signature in turn; input shorter than a
 * signature does not match it, and input matching none is UNKNOWN.
 */
#include "input_kind.h"

#include "y4m_header.h"

namespace hushlet::tool {

namespace {

constexpr std::string_view PNG_SIGNATURE = "\x89PNG\r\n\x1a\n";
constexpr std::string_view JPEG_SIGNATURE = "\xff\xd8\xff";

}  // namespace

InputKind detectInputKind(std::string_view firstBytes) {
    if (firstBytes.starts_with(Y4M_MAGIC))
        return InputKind::Y4M;
    if (firstBytes.starts_with(PNG_SIGNATURE))
        return InputKind::PNG;
    if (firstBytes.starts_with(JPEG_SIGNATURE))
        return InputKind::JPEG;
    return InputKind::UNKNOWN;
}

}  // namespace hushlet::tool
