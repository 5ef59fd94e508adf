# Cross build for Windows with Debian's mingw-w64 (the POSIX threads flavour,
# which std::thread and std::mutex need); the target's toolchain file sets
# CMAKE_SYSTEM_PROCESSOR and VL_MINGW_TRIPLET first.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${VL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VL_MINGW_TRIPLET}-windres)
set(CMAKE_DLLTOOL ${VL_MINGW_TRIPLET}-dlltool)

# Headers and libraries come from the toolchain's own root and from the
# prefixes of the cross-built decoders (CMAKE_PREFIX_PATH); programs from the
# build machine.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${VL_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
