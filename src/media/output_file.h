// Where the result goes: standard output, or a file written under a temporary
// name beside its destination and renamed over it only once complete, so that a
// failed run never leaves a truncated file under the name asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "plane_rows.h"

namespace hushlet::tool {

class OutputFile {
public:
    // "-" is standard output. Throws ToolError when the temporary file cannot be made.
    explicit OutputFile(const std::string& path);
    // Removes the temporary file unless commit() succeeded.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::string& name() const { return name_; }
    // Throws ToolError naming the byte offset where writing failed.
    void write(const void* data, size_t size);
    // The planes' rows in turn, straight from where they are.
    void writeRows(std::span<const ConstPlaneRows> planes);
    // Closes the file and gives it its name. Throws ToolError.
    void commit();

private:
    void discard();
    [[noreturn]] void failWrite() const;

    int fd_ = -1;
    bool ownsFd_ = false;
    std::string name_;
    std::string finalPath_;
    std::string tempPath_;  // empty when writing in place (standard output, a device, a pipe)
    uint64_t written_ = 0;
    bool committed_ = false;
};

}  // namespace hushlet::tool
