// A scratch directory per test, removed with everything in it, and the file
// helpers the tool's tests share.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace hushlet::tool::testing {

class TempDir {
public:
    TempDir() {
        // mkdtemp replaces the X letters in place, so the pattern has to be a writable string and
        // afterwards holds the real path.
        std::string pattern = (std::filesystem::temp_directory_path() / "hushlet-test-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data()) ? pattern : "";
        if (path_.empty())
            ADD_FAILURE() << "cannot make a scratch directory";
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    // A copy would remove the directory while the other object still used it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Gives the top level alone, in no particular order; sort before comparing several names.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            names.push_back(entry.path().filename().string());
        return names;
    }

private:
    std::string path_;
};

inline void writeFile(const std::string& path, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes can be read back as
    // soon as this returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string readFile(const std::string& path) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string toString(const std::vector<uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

}  // namespace hushlet::tool::testing
