# Cross build for 64-bit Windows with mingw-w64 (Debian packages
# g++-mingw-w64-x86-64-posix and mingw-w64-tools), statically linked so that
# lirabell-conv.exe needs no DLL beside it.
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(LIRABELL_MINGW_PREFIX x86_64-w64-mingw32)

# The POSIX thread model: std::thread and std::mutex of the C++ library.
set(CMAKE_C_COMPILER ${LIRABELL_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LIRABELL_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${LIRABELL_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${LIRABELL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ runtimes and winpthread linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
