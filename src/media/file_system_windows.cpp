/*
 * Carries out the same file operations through the C runtime's descriptors, with Win32 for
 * renaming and for seeding unique names. Files and standard streams are put in binary mode, since
 * text mode would translate newlines and corrupt picture data. Scattered transfers are loops over
 * single reads or writes, and positioned reads are refused. Failures reach callers through errno,
 * also where Win32 reports them its own way.
 */
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "file_system.h"

namespace hushlet::tool {

namespace {

// The C runtime moves at most this many bytes in one call.
constexpr std::size_t MAX_CALL_BYTES = std::size_t{1} << 30;

}  // namespace

int standardInput() {
    _setmode(0, _O_BINARY);
    return 0;
}

int standardOutput() {
    _setmode(1, _O_BINARY);
    return 1;
}

int openForReading(const std::string& path) {
    return _open(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

int openForWritingInPlace(const std::string& path) {
    return _open(path.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
}

// The pattern must have at least six characters, which are overwritten in place on each attempt,
// so after a failure it holds the last name tried.
int createUniqueFile(std::string& pattern) {
    static constexpr char LETTERS[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    const std::size_t at = pattern.size() - 6;
    unsigned long long seed = GetTickCount64() * 2654435761u + GetCurrentProcessId();
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned long long bits = seed + static_cast<unsigned long long>(attempt) * 0x9E3779B97F4A7C15ull;
        // Writes bits in base 36, lowest digit first: 37 gives 1, then 1, then zeros, so the name
        // ends in "bbaaaa".
        for (std::size_t i = 0; i < 6; ++i) {
            pattern[at + i] = LETTERS[bits % 36];
            bits /= 36;
        }
        const int fd = _open(pattern.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                             _S_IREAD | _S_IWRITE);
        // _O_EXCL makes opening fail with EEXIST where the name is taken, and only then is another
        // name worth trying. Any other error, such as a missing folder, would repeat, so it is
        // returned at once.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

std::ptrdiff_t readSome(int fd, void* data, std::size_t size) {
    // The cap keeps the size within unsigned and the result within the int that _read returns. A
    // larger request comes back short, and the caller asks again for the rest.
    return _read(fd, data, static_cast<unsigned>(size < MAX_CALL_BYTES ? size : MAX_CALL_BYTES));
}

std::ptrdiff_t writeSome(int fd, const void* data, std::size_t size) {
    return _write(fd, data, static_cast<unsigned>(size < MAX_CALL_BYTES ? size : MAX_CALL_BYTES));
}

namespace {

// The C runtime has no scattered transfers: piece by piece, stopping where one
// comes up short.
template <class Transfer>
std::ptrdiff_t transferPieces(const IoPiece* pieces, int count, const Transfer& transfer) {
    std::ptrdiff_t total = 0;
    for (int i = 0; i < count; ++i) {
        const std::ptrdiff_t moved = transfer(pieces[i]);
        // Bytes already moved must be reported, or the caller would repeat them: if 100 bytes went
        // through before a piece fails, the result is 100, and a lasting error shows on the next
        // call.
        if (moved < 0)
            return total > 0 ? total : -1;
        total += moved;
        // Going on to the next piece would leave a gap in this one. With two pieces of 100 bytes
        // and 60 moved, the result is 60.
        if (static_cast<std::size_t>(moved) < pieces[i].size)
            break;
    }
    return total;
}

}  // namespace

std::ptrdiff_t readPieces(int fd, const IoPiece* pieces, int count) {
    return transferPieces(pieces, count, [&](const IoPiece& piece) { return readSome(fd, piece.data, piece.size); });
}

std::ptrdiff_t writePieces(int fd, const IoPiece* pieces, int count) {
    return transferPieces(pieces, count, [&](const IoPiece& piece) { return writeSome(fd, piece.data, piece.size); });
}

bool readsAtPositions() {
    return false;
}

std::ptrdiff_t readPiecesAt(int, const IoPiece*, int, std::uint64_t) {
    errno = ENOSYS;
    return -1;
}

bool closeFile(int fd) {
    return _close(fd) == 0;
}

std::int64_t regularFileSize(int fd) {
    // The i64 forms keep sizes in 64 bits, so files beyond 4 GiB are measured correctly.
    struct _stati64 st {};
    return _fstati64(fd, &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFREG ? static_cast<std::int64_t>(st.st_size)
                                                                          : -1;
}

std::int64_t filePosition(int fd) {
    return _lseeki64(fd, 0, SEEK_CUR);
}

bool seekForward(int fd, std::uint64_t bytes) {
    return _lseeki64(fd, static_cast<__int64>(bytes), SEEK_CUR) >= 0;
}

PathKind pathKind(const std::string& path) {
    struct _stati64 st {};
    if (_stati64(path.c_str(), &st) != 0)
        return PathKind::Missing;
    return (st.st_mode & _S_IFMT) == _S_IFREG ? PathKind::RegularFile : PathKind::Other;
}

// Links are rare on Windows and replacing one replaces the link itself.
std::string resolveLinks(const std::string& path) {
    return path;
}

bool replaceFile(const std::string& from, const std::string& to) {
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    // MoveFileExA leaves its reason in GetLastError, while OutputFile::commit builds its message
    // from errno, so the common causes are translated and the rest become EIO.
    switch (GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            errno = ENOENT;
            break;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            errno = EACCES;
            break;
        default:
            errno = EIO;
            break;
    }
    return false;
}

void removeFileNow(const char* path) {
    _unlink(path);
}

const char PATH_SEPARATORS[] = "/\\";

const int INTERRUPT_SIGNALS[] = {SIGINT, SIGTERM, 0};

}  // namespace hushlet::tool
