/*
 * Loads plugin libraries on Windows, translating between the host's UTF-8 strings and the UTF-16
 * that the wide system calls take. Paths go in through wide and come back through narrow, and a
 * failed load is turned into readable text by systemMessage.
 */
#include <windows.h>

#include <string>
#include <vector>

#include "shared_library.h"

namespace ehost {

namespace {

// Paths are UTF-8 inside the host, UTF-16 for the system.
std::wstring wide(const std::string& text) {
    // Length -1 makes the count include the terminator: "abc" gives 4, and the last resize cuts
    // the buffer back to 3. A failed conversion gives 0 and ends as an empty string.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring result(length > 0 ? static_cast<size_t>(length) : 1, L'\0');
    if (length > 0) MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, result.data(), length);
    result.resize(result.size() - 1);
    return result;
}

std::string narrow(const wchar_t* text) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string result(length > 0 ? static_cast<size_t>(length) : 1, '\0');
    if (length > 0) WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), length, nullptr, nullptr);
    result.resize(result.size() - 1);
    return result;
}

std::string systemMessage(DWORD code) {
    wchar_t* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system stores a pointer to its own buffer in text,
    // hence the cast, and LocalFree has to release it.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
        reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = length > 0 ? narrow(text) : "error " + std::to_string(code);
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    return message;
}

}  // namespace

void* openSharedLibrary(const std::string& path, std::string* error) {
    // The folder of the library is searched for the DLLs it needs, as for a
    // plugin dropped into a host's plugin folder; no error dialog is shown.
    const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE library = LoadLibraryExW(wide(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    // Read before SetErrorMode runs again, since a later system call may overwrite the thread's
    // last error.
    const DWORD code = GetLastError();
    SetErrorMode(previous);
    if (!library && error) *error = systemMessage(code);
    return reinterpret_cast<void*>(library);
}

void* findSharedLibrarySymbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void closeSharedLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

std::string absoluteLibraryPath(const std::string& path) {
    const std::wstring in = wide(path);
    // Without a buffer the call returns the size needed, terminator included, which is the size
    // out gets.
    const DWORD length = GetFullPathNameW(in.c_str(), 0, nullptr, nullptr);
    if (length == 0) return path;
    std::vector<wchar_t> out(length);
    if (GetFullPathNameW(in.c_str(), length, out.data(), nullptr) == 0) return path;
    return narrow(out.data());
}

}  // namespace ehost
