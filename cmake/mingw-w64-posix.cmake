# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 compilers. The posix thread
# model is the one Qt needs (std::thread, std::mutex).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(quorvel_mingw_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${quorvel_mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${quorvel_mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${quorvel_mingw_triplet}-windres)

list(APPEND CMAKE_FIND_ROOT_PATH /usr/${quorvel_mingw_triplet})
# Programs run on the build machine; libraries, headers and packages come from the target.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
