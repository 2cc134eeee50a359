# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 toolchain (the POSIX threads
# flavour, whose C++ runtime has std::thread and std::mutex).
#
# QUIBBET_WINDOWS_PREFIXES: the folders that hold libraries built for Windows (the cross Qt,
# libjpeg-turbo). Only those and the toolchain's own folder are searched for libraries, headers
# and packages; programs, such as Qt's host tools, come from this machine.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(QUIBBET_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUIBBET_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUIBBET_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${QUIBBET_MINGW}-windres)
set(CMAKE_ASM_NASM_OBJECT_FORMAT win64)

# try_compile() projects read this file again: they must see the same prefixes.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUIBBET_WINDOWS_PREFIXES)
set(CMAKE_FIND_ROOT_PATH /usr/${QUIBBET_MINGW} ${QUIBBET_WINDOWS_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
