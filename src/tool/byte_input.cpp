/*
 * Buffers a file or standard input for parsers that look ahead, copy bytes or read lines. The
 * unread bytes lie between begin_ and end_, and offset_ is the stream position of begin_, so
 * consuming methods advance both together. When the unread bytes run short, the methods call fill,
 * which makes room and reads once.
 */
#include "byte_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tool_errors.h"

namespace hushlet::tool {

namespace {

constexpr size_t BUFFER_BYTES = 1 << 16;

}  // namespace

ByteInput::ByteInput(const std::string& path) : buffer_(BUFFER_BYTES) {
    if (path == "-") {
        fd_ = STDIN_FILENO;
        name_ = "standard input";
    } else {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0)
            throw ToolError("cannot open " + path + ": " + std::strerror(errno));
        ownsFd_ = true;
        name_ = path;
    }
    // Standard input redirected from a regular file gets a size too; a pipe does not.
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode))
        fileSize_ = static_cast<uint64_t>(st.st_size);
}

ByteInput::~ByteInput() {
    if (ownsFd_)
        ::close(fd_);
}

// Moves the unread bytes to the front, which invalidates views returned by peek, then appends what
// one read delivers. The buffer must not be full: a read of zero bytes returns 0 and would pass
// for the end of input.
bool ByteInput::fill() {
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    for (;;) {
        const ssize_t got = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
        if (got > 0) {
            end_ += static_cast<size_t>(got);
            return true;
        }
        if (got == 0)
            return false;
        if (errno != EINTR)
            throw ToolError("cannot read " + name_ + " at byte " + std::to_string(offset_ + (end_ - begin_)) + ": " +
                            std::strerror(errno));
    }
}

// Consumes nothing. The view is shorter than asked at the end of input or when count exceeds the
// 65536-byte buffer.
std::string_view ByteInput::peek(size_t count) {
    count = std::min(count, buffer_.size());
    while (end_ - begin_ < count && fill()) {
    }
    return {reinterpret_cast<const char*>(buffer_.data() + begin_), std::min(count, end_ - begin_)};
}

// Appends to out piece by piece, so a huge count from a damaged header takes no more memory than
// the input has bytes.
size_t ByteInput::readInto(std::vector<uint8_t>& out, size_t count) {
    size_t done = 0;
    while (done < count) {
        if (begin_ == end_ && !fill())
            break;
        const size_t take = std::min(count - done, end_ - begin_);
        out.insert(out.end(), buffer_.begin() + static_cast<std::ptrdiff_t>(begin_),
                   buffer_.begin() + static_cast<std::ptrdiff_t>(begin_ + take));
        begin_ += take;
        offset_ += take;
        done += take;
    }
    return done;
}

// An empty line returns LINE with an empty string; END means that no bytes were left. The limit
// excludes the newline.
ByteInput::LineStatus ByteInput::readLine(std::string& line, size_t maxBytes) {
    line.clear();
    for (;;) {
        if (begin_ == end_ && !fill())
            return line.empty() ? LineStatus::END : LineStatus::UNTERMINATED;
        const auto first = buffer_.begin() + static_cast<std::ptrdiff_t>(begin_);
        const auto last = buffer_.begin() + static_cast<std::ptrdiff_t>(end_);
        const auto newline = std::find(first, last, uint8_t{'\n'});
        const size_t take = static_cast<size_t>(newline - first);
        if (line.size() + take > maxBytes)
            return LineStatus::TOO_LONG;
        line.append(reinterpret_cast<const char*>(buffer_.data() + begin_), take);
        begin_ += take;
        offset_ += take;
        // The newline is consumed but not stored; without one, the loop refills and continues the
        // same line.
        if (newline != last) {
            ++begin_;
            ++offset_;
            return LineStatus::LINE;
        }
    }
}

}  // namespace hushlet::tool
