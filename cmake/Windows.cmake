# The Windows DLL (velmorapdf2rtf.dll), cross-built with mingw-w64: included
# by CMakeLists.txt in place of the Linux targets. The font service measures
# through GDI (vlFontServiceGdi.cpp) instead of fontconfig; the decoders are
# static libraries that scripts/build-windows.sh builds from Debian's source
# packages (CMAKE_FIND_ROOT_PATH and PKG_CONFIG_LIBDIR point at them).

# Static archives only: libz.dll.a would make the DLL need zlib1.dll.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
find_package(PkgConfig REQUIRED)
find_package(ZLIB REQUIRED)

file(GLOB_RECURSE VL_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*.cpp)
list(FILTER VL_SOURCES EXCLUDE REGEX "/platform/vlFontService\\.cpp$")
add_library(velmora STATIC ${VL_SOURCES})
target_include_directories(velmora PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
target_link_libraries(velmora PUBLIC gdi32 user32 shell32)
# _USE_MATH_DEFINES: M_PI, which strict C++ hides in mingw's math.h.
target_compile_definitions(velmora PUBLIC VL_VERSION="${PROJECT_VERSION}" PRIVATE VL_BUILDING_LIBRARY _USE_MATH_DEFINES)

find_package(JPEG REQUIRED)
pkg_check_modules(JBIG2DEC REQUIRED IMPORTED_TARGET jbig2dec)
pkg_check_modules(OPENJPEG REQUIRED IMPORTED_TARGET libopenjp2)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
# zlib last: FreeType's gzip module uses it too.
target_link_libraries(velmora PUBLIC JPEG::JPEG PkgConfig::JBIG2DEC PkgConfig::OPENJPEG PkgConfig::FREETYPE
                      ZLIB::ZLIB)
# openjpeg.h declares its functions for a DLL unless told the library is static.
target_compile_definitions(velmora PRIVATE OPJ_STATIC)

# The DLL exports VelmoraPDFtoRTF and nothing else, undecorated (no @12 on
# 32-bit, as hosts look it up by that name), with an import library beside
# it. The GCC runtime and winpthread are linked in.
add_library(velmorapdf2rtf SHARED ${PROJECT_SOURCE_DIR}/src/entry/vlExportLink.cpp)
target_link_libraries(velmorapdf2rtf PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,velmora>")
target_link_options(velmorapdf2rtf PRIVATE -static -static-libgcc -static-libstdc++ -Wl,--kill-at
                    -Wl,--no-undefined)
set_target_properties(velmorapdf2rtf PROPERTIES PREFIX "" IMPORT_PREFIX "lib" IMPORT_SUFFIX ".dll.a")
target_link_options(velmorapdf2rtf PRIVATE $<$<CONFIG:Release,MinSizeRel>:-s>)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  # ld's import library would name the undecorated export; hosts need the
  # stdcall symbol _VelmoraPDFtoRTF@12 mapped to it, which dlltool makes.
  add_custom_command(TARGET velmorapdf2rtf POST_BUILD
    COMMAND ${CMAKE_DLLTOOL} --kill-at -d ${PROJECT_SOURCE_DIR}/src/entry/velmora.def
            -D velmorapdf2rtf.dll -l $<TARGET_LINKER_FILE_NAME:velmorapdf2rtf>
    WORKING_DIRECTORY $<TARGET_LINKER_FILE_DIR:velmorapdf2rtf>
    VERBATIM)
endif()
install(TARGETS velmorapdf2rtf RUNTIME DESTINATION bin ARCHIVE DESTINATION lib)
install(FILES ${PROJECT_SOURCE_DIR}/src/entry/vlExport.h DESTINATION include/velmora)
