/*
 * Reads a file or standard input through a buffer of 65536 bytes for small pieces and lines, and
 * reads picture rows past that buffer directly into their planes. The unread bytes lie between
 * begin_ and end_, and offset_ counts what was consumed before them, so consuming moves both. The
 * descriptor stands just behind the buffered bytes, which is why bulk reads and seeks use up the
 * buffer first. A failed read throws, while a short count means the end of input.
 */
#include "byte_input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "file_system.h"
#include "row_vectors.h"
#include "tool_errors.h"

namespace hushlet::tool {

namespace {

constexpr size_t BUFFER_BYTES = 1 << 16;

}  // namespace

ByteInput::ByteInput(const std::string& path) : buffer_(BUFFER_BYTES) {
    // A file really named - has to be given as ./- instead.
    if (path == "-") {
        fd_ = standardInput();
        name_ = "standard input";
    } else {
        fd_ = openForReading(path);
        if (fd_ < 0)
            throw ToolError("cannot open " + path + ": " + std::strerror(errno));
        // Set only for a descriptor opened here, so the destructor leaves standard input open.
        ownsFd_ = true;
        name_ = path;
    }
    if (const int64_t size = regularFileSize(fd_); size >= 0)
        fileSize_ = static_cast<uint64_t>(size);
}

ByteInput::~ByteInput() {
    if (ownsFd_)
        closeFile(fd_);
}

void ByteInput::failRead() const {
    // The buffered bytes were read successfully, so the failure lies behind them: offset_ 100 with
    // 20 unread bytes gives byte 120.
    failReadAt(offset_ + (end_ - begin_));
}

void ByteInput::failReadAt(uint64_t offset) const {
    throw ToolError("cannot read " + name_ + " at byte " + std::to_string(offset) + ": " + std::strerror(errno));
}

// Moves the unread bytes to the front, which invalidates views from peek, and adds at least one
// byte or returns false at the end. The buffer must not be full of unread bytes, since a read of
// zero bytes would look like the end.
bool ByteInput::fill() {
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    for (;;) {
        const std::ptrdiff_t got = readSome(fd_, buffer_.data() + end_, buffer_.size() - end_);
        if (got > 0) {
            end_ += static_cast<size_t>(got);
            return true;
        }
        if (got == 0)
            return false;
        if (errno != EINTR)
            failRead();
    }
}

// Consumes nothing. The view is shorter than asked at the end of input or when count exceeds the
// buffer.
std::string_view ByteInput::peek(size_t count) {
    count = std::min(count, buffer_.size());
    while (end_ - begin_ < count && fill()) {
    }
    return {reinterpret_cast<const char*>(buffer_.data() + begin_), std::min(count, end_ - begin_)};
}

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

size_t ByteInput::skip(size_t count) {
    size_t done = std::min(count, end_ - begin_);
    begin_ += done;
    offset_ += done;
    // Stays -1 if the buffer was enough. An input without a position or regular size is read and
    // discarded below.
    const int64_t position = done < count ? filePosition(fd_) : -1;
    const int64_t size = position >= 0 ? regularFileSize(fd_) : -1;
    if (size >= 0) {
        // The buffer is spent, so the file's position is the next byte; the file's
        // size now, as it may still be growing, bounds the jump.
        const uint64_t left = size > position ? static_cast<uint64_t>(size - position) : 0;
        // A seek past the end can succeed, so the jump is limited: 100 bytes wanted with 30 left
        // moves and reports 30.
        const uint64_t jump = std::min<uint64_t>(count - done, left);
        if (!seekForward(fd_, jump))
            failRead();
        offset_ += jump;
        return done + static_cast<size_t>(jump);
    }
    while (done < count && (begin_ < end_ || fill())) {
        const size_t take = std::min(count - done, end_ - begin_);
        begin_ += take;
        offset_ += take;
        done += take;
    }
    return done;
}

// May stop inside a row: 1000 buffered bytes fill two rows of 400 and half of a third.
size_t ByteInput::takeBufferedRows(std::span<const PlaneRows> planes) {
    size_t done = 0;
    for (const PlaneRows& plane : planes) {
        for (int y = 0; y < plane.rows && begin_ < end_; ++y) {
            const size_t take = std::min(plane.rowBytes, end_ - begin_);
            std::memcpy(plane.row(y), buffer_.data() + begin_, take);
            begin_ += take;
            done += take;
            if (take < plane.rowBytes)
                break;
        }
    }
    offset_ += done;
    return done;
}

size_t ByteInput::readRows(std::span<const PlaneRows> planes) {
    size_t done = takeBufferedRows(planes);
    // Starts at byte done, so a partly filled row continues where the buffer ran out.
    RowVectors vectors(readOnly(planes), done);
    while (!vectors.done()) {
        const std::ptrdiff_t got = readPieces(fd_, vectors.pending(), vectors.pendingCount());
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            failRead();
        }
        vectors.advance(static_cast<size_t>(got));
        done += static_cast<size_t>(got);
        offset_ += static_cast<uint64_t>(got);
    }
    return done;
}

// Claims the rows and moves the stream past them, leaving the unbuffered part for readRowsLeft. It
// refuses before consuming anything, so the caller can still use readRows.
std::optional<ByteInput::RowsLeft> ByteInput::passOverRows(std::span<const PlaneRows> planes) {
    if (!fileSize_ || !readsAtPositions())
        return std::nullopt;
    const size_t total = rowsBytes(planes);
    const size_t buffered = end_ - begin_;
    const int64_t position = filePosition(fd_);  // of the first byte past the buffer
    const int64_t size = position >= 0 ? regularFileSize(fd_) : -1;
    // Without a position both values are -1 and their difference of 0 fails the last test. size <
    // position is tested before the cast, which would turn a negative difference into a huge
    // number.
    if (buffered >= total || size < position || static_cast<uint64_t>(size - position) < total - buffered)
        return std::nullopt;
    // Must be built before takeBufferedRows moves offset_ and begin_.
    const RowsLeft left{static_cast<uint64_t>(position), offset_ + buffered, buffered};
    const size_t taken = takeBufferedRows(planes);
    if (!seekForward(fd_, total - taken))
        failRead();
    offset_ += total - taken;
    return left;
}

// Reads at explicit positions and leaves the buffer and offset_ alone. With filePosition 5000,
// filled 200 and done 500, the next read starts at 5300.
size_t ByteInput::readRowsLeft(std::span<const PlaneRows> planes, const RowsLeft& left) const {
    size_t done = left.filled;
    RowVectors vectors(readOnly(planes), done);
    while (!vectors.done()) {
        const std::ptrdiff_t got =
            readPiecesAt(fd_, vectors.pending(), vectors.pendingCount(), left.filePosition + (done - left.filled));
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            failReadAt(left.offset + (done - left.filled));
        }
        vectors.advance(static_cast<size_t>(got));
        done += static_cast<size_t>(got);
    }
    return done;
}

ByteInput::LineStatus ByteInput::readLine(std::string& line, size_t maxBytes) {
    line.clear();
    for (;;) {
        if (begin_ == end_ && !fill())
            return line.empty() ? LineStatus::END : LineStatus::UNTERMINATED;
        const auto first = buffer_.begin() + static_cast<std::ptrdiff_t>(begin_);
        const auto last = buffer_.begin() + static_cast<std::ptrdiff_t>(end_);
        const auto newline = std::find(first, last, uint8_t{'\n'});
        const size_t take = static_cast<size_t>(newline - first);
        // Checked before appending, so line never exceeds maxBytes, the newline not counted. The
        // piece that did not fit stays unread.
        if (line.size() + take > maxBytes)
            return LineStatus::TOO_LONG;
        line.append(reinterpret_cast<const char*>(buffer_.data() + begin_), take);
        begin_ += take;
        offset_ += take;
        // The newline is consumed but not stored; without one, the loop refills the buffer and the
        // line goes on.
        if (newline != last) {
            ++begin_;
            ++offset_;
            return LineStatus::LINE;
        }
    }
}

}  // namespace hushlet::tool
