# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the POSIX thread model, whose
# libstdc++ has std::thread and friends).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(LUMIDREA_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${LUMIDREA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LUMIDREA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${LUMIDREA_MINGW_PREFIX}-windres)

# Libraries and headers come from the mingw sysroot and the folders named in CMAKE_PREFIX_PATH,
# never from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${LUMIDREA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
