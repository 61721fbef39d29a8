# Windows x64 with Debian's MinGW-w64 cross compiler, in its POSIX-threads flavour
# (g++-mingw-w64-x86-64-posix), for std::thread. The C++ runtime, libgcc and
# winpthread are linked statically, so that the plugin and the programs depend on
# no DLL but those every Windows has. Programs built with it run here under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -static)

# Debian has no libpng, libjpeg or Google Benchmark built for MinGW: the tool
# takes Y4M only and the benchmarks are left out. GoogleTest is built from
# Debian's sources (tests/CMakeLists.txt).
set(HUSHLET_PICTURES OFF CACHE BOOL "")
set(HUSHLET_BENCH OFF CACHE BOOL "")
