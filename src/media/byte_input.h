// Reads a file or standard input through a buffer of its own, counting the bytes
// consumed so that a message about malformed input can say where it was found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plane_rows.h"

namespace hushlet::tool {

class ByteInput {
public:
    // "-" is standard input. Throws ToolError when the file cannot be opened.
    explicit ByteInput(const std::string& path);
    ~ByteInput();
    ByteInput(const ByteInput&) = delete;
    ByteInput& operator=(const ByteInput&) = delete;

    // The name messages use: the path, or "standard input".
    const std::string& name() const { return name_; }
    uint64_t offset() const { return offset_; }
    // The size of a regular file, for estimates; none for pipes and terminals.
    std::optional<uint64_t> fileSize() const { return fileSize_; }

    // Up to count bytes ahead without consuming them; fewer only at the end.
    std::string_view peek(size_t count);
    // Appends up to count bytes to out, growing it as the bytes arrive, so that a
    // count taken from a corrupt header costs no more memory than the input holds.
    // Returns the number appended; fewer than count only at the end.
    size_t readInto(std::vector<uint8_t>& out, size_t count);
    // Fills the planes' rows in turn, straight from the file past what is
    // buffered. Returns the number of bytes filled; fewer than the rows hold only
    // at the end.
    size_t readRows(std::span<const PlaneRows> planes);

    // Where the rest of some rows lie in a regular file, for readRowsLeft.
    struct RowsLeft {
        uint64_t filePosition;  // of the first byte left
        uint64_t offset;        // the same byte as offset() counts it, for messages
        size_t filled;          // of the rows' bytes, filled already
    };
    // Fills the planes' rows from what is buffered and passes over the rest of their
    // bytes, returning where those lie. Where the input cannot be read by position
    // or does not hold all of them, consumes nothing and returns none.
    std::optional<RowsLeft> passOverRows(std::span<const PlaneRows> planes);
    // Fills what passOverRows left of the rows, from any thread, while this input
    // reads on. Returns the rows' bytes filled in all; fewer than they hold only
    // where the file has shrunk since.
    size_t readRowsLeft(std::span<const PlaneRows> planes, const RowsLeft& left) const;
    // Passes over up to count bytes, returning how many; fewer only at the end. In a
    // regular file it seeks instead of reading, so that frames before a --frames
    // range cost no reading.
    size_t skip(size_t count);

    enum class LineStatus { LINE, END, TOO_LONG, UNTERMINATED };
    // Reads through the next newline, which is consumed but not stored. END: no
    // byte was left; TOO_LONG: no newline within maxBytes; UNTERMINATED: the input
    // ended inside the line.
    LineStatus readLine(std::string& line, size_t maxBytes);

private:
    bool fill();  // false at the end of the input
    // Copies what is buffered into the rows, returning the bytes copied.
    size_t takeBufferedRows(std::span<const PlaneRows> planes);
    [[noreturn]] void failRead() const;
    [[noreturn]] void failReadAt(uint64_t offset) const;

    int fd_ = -1;
    bool ownsFd_ = false;
    std::string name_;
    std::optional<uint64_t> fileSize_;
    uint64_t offset_ = 0;
    std::vector<uint8_t> buffer_;
    size_t begin_ = 0;  // unread bytes are buffer_[begin_, end_)
    size_t end_ = 0;
};

}  // namespace hushlet::tool
