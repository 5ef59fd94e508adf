# Cross build of the x86_64 DLL with Debian's mingw-w64 (see mingw-w64-common.cmake).
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(VL_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
