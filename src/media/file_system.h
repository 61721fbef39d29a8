// The system calls behind the tool's input and output files, the one place that
// names them: POSIX in file_system_posix.cpp, the C runtime and Win32 in
// file_system_windows.cpp. Descriptors are the C runtime's on both; a failing
// call leaves its reason in errno.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace hushlet::tool {

// Standard input and output, set to carry bytes as they are (no newline
// translation where the system has it).
int standardInput();
int standardOutput();

// -1 on failure.
int openForReading(const std::string& path);
// An existing file that is not replaced but written in place (a device, a pipe).
int openForWritingInPlace(const std::string& path);
// A new file from pattern, whose last six characters (XXXXXX) it replaces with a
// name of its own, with the mode a new file gets; -1 on failure.
int createUniqueFile(std::string& pattern);

// Bytes moved, 0 at the end of input, -1 on failure; may move fewer than asked.
std::ptrdiff_t readSome(int fd, void* data, std::size_t size);
std::ptrdiff_t writeSome(int fd, const void* data, std::size_t size);
// One piece of a scattered read or write.
struct IoPiece {
    std::uint8_t* data;
    std::size_t size;
};
// The pieces in turn, as one read or write moves them: bytes moved, 0 at the end
// of input, -1 on failure; may stop short, even within a piece.
std::ptrdiff_t readPieces(int fd, const IoPiece* pieces, int count);
std::ptrdiff_t writePieces(int fd, const IoPiece* pieces, int count);
// Whether readPiecesAt works here: where it does not (Windows, whose positioned
// reads move the file's position), a file is read in turn.
bool readsAtPositions();
// As readPieces, from the file's byte offset, leaving fd's position where it is, so
// that several threads may read one file at once.
std::ptrdiff_t readPiecesAt(int fd, const IoPiece* pieces, int count, std::uint64_t offset);
// False when the last writes did not reach the file.
bool closeFile(int fd);

// The size of the regular file open as fd, or -1 for anything else (a pipe, a terminal).
std::int64_t regularFileSize(int fd);
// The position of fd in its file, or -1 where it cannot seek.
std::int64_t filePosition(int fd);
// Moves fd bytes further on; false on failure.
bool seekForward(int fd, std::uint64_t bytes);

enum class PathKind { Missing, RegularFile, Other };
PathKind pathKind(const std::string& path);
// The file a path names after following links, or path where there are none.
std::string resolveLinks(const std::string& path);
// Gives from the name to, replacing a file of that name.
bool replaceFile(const std::string& from, const std::string& to);
// Safe in a signal handler.
void removeFileNow(const char* path);

// The characters that end a folder's name in a path.
extern const char PATH_SEPARATORS[];

// The signals that interrupt the tool, ending in 0.
extern const int INTERRUPT_SIGNALS[];

}  // namespace hushlet::tool
