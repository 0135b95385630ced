# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 toolchain (the
# "posix" thread model, whose libstdc++ has std::thread and std::mutex).
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake ...
#
# Libraries built for Windows outside the system root (the MariaDB client,
# GoogleTest) are found through FEEDBRIDGE_WINDOWS_PREFIXES, a list of
# install prefixes, or the environment variable of the same name with the
# prefixes separated by ";".
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(kMingwTriple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${kMingwTriple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${kMingwTriple}-g++-posix)
set(CMAKE_RC_COMPILER ${kMingwTriple}-windres)
set(CMAKE_AR ${kMingwTriple}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${kMingwTriple}-ranlib CACHE FILEPATH "")

if(NOT FEEDBRIDGE_WINDOWS_PREFIXES AND DEFINED ENV{FEEDBRIDGE_WINDOWS_PREFIXES})
  set(FEEDBRIDGE_WINDOWS_PREFIXES "$ENV{FEEDBRIDGE_WINDOWS_PREFIXES}")
endif()
# try_compile projects read this file again; hand the prefixes on to them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES FEEDBRIDGE_WINDOWS_PREFIXES)

set(CMAKE_FIND_ROOT_PATH /usr/${kMingwTriple} ${FEEDBRIDGE_WINDOWS_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A self-contained executable: libstdc++, libgcc and winpthread are linked
# in, so nothing beyond the system's own DLLs is needed on the farm's PC.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
