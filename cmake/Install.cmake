# What `cmake --install` puts in place: the shared library (with a versioned
# SONAME) and the static one, the public header, pdf2rtf with its manual
# page, a CMake package (find_package(velmora)) and a pkg-config file.
# Everything is in one of three components: `library` (the shared library
# a program linked with it needs), `runtime` (pdf2rtf and its manual page) and
# `development` (what building such a program needs); the Debian packages
# follow them.

# On Debian libraries go to the multiarch folder (lib/x86_64-linux-gnu) under
# any prefix: GNUInstallDirs picks it only for /usr, and the packages are made
# from a tree configured for /usr/local. The compiler, pkg-config, CMake and
# ld.so search that folder under /usr/local too.
if(NOT DEFINED CMAKE_INSTALL_LIBDIR AND CMAKE_LIBRARY_ARCHITECTURE AND EXISTS /etc/debian_version)
  set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE} CACHE PATH "Object code libraries (lib)")
endif()
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set_target_properties(velmorapdf2rtf PROPERTIES
  VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR} EXPORT_NAME pdf2rtf)
target_include_directories(velmorapdf2rtf INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
# The static library carries the whole converter; installed under the same
# name as the shared one.
set_target_properties(velmora PROPERTIES OUTPUT_NAME velmorapdf2rtf EXPORT_NAME pdf2rtf_static)
target_include_directories(velmora INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
# What the .pc file's Libs.private says: a consumer that links with the C
# compiler (a C-only project) gets the C++ runtime and libm from the target.
target_link_libraries(velmora INTERFACE $<INSTALL_INTERFACE:stdc++> $<INSTALL_INTERFACE:m>)

install(TARGETS velmorapdf2rtf EXPORT velmoraTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library NAMELINK_COMPONENT development)
install(TARGETS velmora EXPORT velmoraStaticTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(FILES ${PROJECT_SOURCE_DIR}/src/entry/vlExport.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/velmora COMPONENT development)
install(TARGETS pdf2rtf RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)

# Manual pages are installed compressed, as Debian has them.
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/pdf2rtf.1.gz
  COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/tools/pdf2rtf.1 > ${PROJECT_BINARY_DIR}/pdf2rtf.1.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/pdf2rtf.1
  COMMENT "Compressing the manual page")
add_custom_target(manpage ALL DEPENDS ${PROJECT_BINARY_DIR}/pdf2rtf.1.gz)
install(FILES ${PROJECT_BINARY_DIR}/pdf2rtf.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)

set(VL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/velmora)
install(EXPORT velmoraTargets NAMESPACE velmora:: DESTINATION ${VL_CMAKE_DIR} COMPONENT development)
install(EXPORT velmoraStaticTargets NAMESPACE velmora:: DESTINATION ${VL_CMAKE_DIR} COMPONENT development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/velmoraConfig.cmake.in
  ${PROJECT_BINARY_DIR}/velmoraConfig.cmake INSTALL_DESTINATION ${VL_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/velmoraConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/velmoraConfig.cmake ${PROJECT_BINARY_DIR}/velmoraConfigVersion.cmake
  DESTINATION ${VL_CMAKE_DIR} COMPONENT development)

# The .pc file names the prefix it is installed under (the --prefix of
# `cmake --install`, /usr in the packages), so it is written at install time:
# a path relative to ${pcfiledir} would print unnormalised -I and -L folders
# (/usr/lib/pkgconfig/../../include) that pkg-config does not recognise as
# the system's own.
set(VL_PC_PREFIX "@CMAKE_INSTALL_PREFIX@")
configure_file(${PROJECT_SOURCE_DIR}/cmake/velmorapdf2rtf.pc.in ${PROJECT_BINARY_DIR}/velmorapdf2rtf.pc.in @ONLY)
install(CODE "
  set(_vl_pc \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig/velmorapdf2rtf.pc\")
  message(STATUS \"Installing: \${_vl_pc}\")
  configure_file(\"${PROJECT_BINARY_DIR}/velmorapdf2rtf.pc.in\" \"\${_vl_pc}\" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${_vl_pc}\")" COMPONENT development)
