/*
 * Carries out file operations as thin wrappers over POSIX calls, so errno still holds the system's
 * reason when one fails. Interrupted and short transfers are passed on as they come; repeating
 * them is left to callers such as OutputFile::write. Scattered transfers share one helper that
 * turns the pieces into iovecs, and the positioned read leaves the descriptor's own position
 * alone.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <vector>

#include "file_system.h"

namespace hushlet::tool {

int standardInput() {
    return STDIN_FILENO;
}

int standardOutput() {
    return STDOUT_FILENO;
}

int openForReading(const std::string& path) {
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

int openForWritingInPlace(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
}

int createUniqueFile(std::string& pattern) {
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0)
        return -1;
    // Reached only on success, so a failed call leaves the caller's pattern as it was. With a
    // umask of 022 the mode set below is 0644.
    pattern = buffer.data();
    // mkostemp makes the file private; give it the mode a new file would get.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    return fd;
}

std::ptrdiff_t readSome(int fd, void* data, std::size_t size) {
    return ::read(fd, data, size);
}

std::ptrdiff_t writeSome(int fd, const void* data, std::size_t size) {
    return ::write(fd, data, size);
}

namespace {

// Pieces given to one readv or writev, from a buffer on the stack.
constexpr int PIECES_PER_CALL = 256;

// Moves at most the first 256 pieces: given 300, the last 44 wait for another call, which the
// caller makes after advancing by the bytes returned.
template <class Transfer>
std::ptrdiff_t transferPieces(const IoPiece* pieces, int count, const Transfer& transfer) {
    iovec vectors[PIECES_PER_CALL];
    const int used = std::min(count, PIECES_PER_CALL);
    for (int i = 0; i < used; ++i)
        vectors[i] = {pieces[i].data, pieces[i].size};
    return transfer(vectors, used);
}

}  // namespace

std::ptrdiff_t readPieces(int fd, const IoPiece* pieces, int count) {
    return transferPieces(pieces, count, [&](const iovec* vectors, int used) { return ::readv(fd, vectors, used); });
}

std::ptrdiff_t writePieces(int fd, const IoPiece* pieces, int count) {
    return transferPieces(pieces, count, [&](const iovec* vectors, int used) { return ::writev(fd, vectors, used); });
}

bool readsAtPositions() {
    return true;
}

std::ptrdiff_t readPiecesAt(int fd, const IoPiece* pieces, int count, std::uint64_t offset) {
    return transferPieces(pieces, count, [&](const iovec* vectors, int used) {
        return ::preadv(fd, vectors, used, static_cast<off_t>(offset));
    });
}

bool closeFile(int fd) {
    return ::close(fd) == 0;
}

std::int64_t regularFileSize(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : -1;
}

std::int64_t filePosition(int fd) {
    return ::lseek(fd, 0, SEEK_CUR);
}

bool seekForward(int fd, std::uint64_t bytes) {
    // Seeking beyond the end of a regular file succeeds too, so true does not mean that many bytes
    // were there to pass over.
    return ::lseek(fd, static_cast<off_t>(bytes), SEEK_CUR) >= 0;
}

PathKind pathKind(const std::string& path) {
    struct stat st {};
    // stat follows links, so a link to a regular file counts as one and a dangling link as
    // Missing, as does any path stat fails on.
    if (::stat(path.c_str(), &st) != 0)
        return PathKind::Missing;
    return S_ISREG(st.st_mode) ? PathKind::RegularFile : PathKind::Other;
}

std::string resolveLinks(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return path;
    std::string result = resolved;
    std::free(resolved);
    return result;
}

bool replaceFile(const std::string& from, const std::string& to) {
    // Works only within one file system, which OutputFile meets by making its temporary file in
    // the target's folder.
    return ::rename(from.c_str(), to.c_str()) == 0;
}

void removeFileNow(const char* path) {
    ::unlink(path);
}

const char PATH_SEPARATORS[] = "/";

const int INTERRUPT_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, 0};

}  // namespace hushlet::tool
