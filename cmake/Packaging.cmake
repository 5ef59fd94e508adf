# Debian packages with CPack, one per install component:
#   libvelmorapdf2rtf0     the shared library, with its shlibs file
#   velmora-pdf2rtf        pdf2rtf and its manual page
#   libvelmorapdf2rtf-dev  header, static library, CMake package, pkg-config file
# Made with `cpack -G DEB` in a build folder; runtime dependencies are found
# by dpkg-shlibdeps, the development package names what the static library
# links. The library's package is named after its SONAME, as Debian's policy
# asks, so a new SONAME can be installed beside the old one.
set(CPACK_PACKAGE_NAME velmora-pdf2rtf)
set(CPACK_PACKAGE_VENDOR "velmora")
set(CPACK_PACKAGE_CONTACT "velmora pdf2rtf developers <pdf2rtf@velmora.invalid>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL library runtime development)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)

# Each component's Description is its own synopsis line and extended
# description. No CPACK_PACKAGE_DESCRIPTION_SUMMARY: CPack would put it in
# front of every one, a second synopsis line.
set(VL_LIBRARY_PACKAGE libvelmorapdf2rtf${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME ${VL_LIBRARY_PACKAGE})
# The library reads Adobe's CMaps from poppler-data when a font names one.
set(CPACK_DEBIAN_LIBRARY_PACKAGE_RECOMMENDS "poppler-data")
# A shlibs file so that dpkg-shlibdeps gives programs linked with the
# library a dependency on this package (CPack adds the ldconfig calls).
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION
  "PDF to RTF conversion library\nThe shared library libvelmorapdf2rtf exports one C function,\nVelmoraPDFtoRTF, that rebuilds the flowing text, lists, columns, tables\nand pictures of PDF pages as an editable RTF document. Conversions may\nrun from several threads at once.")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME velmora-pdf2rtf)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION text)
# Text is measured with metric-compatible fonts when they are there; fonts
# that name Adobe's CMaps are read through poppler-data's CMap files.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS "fonts-liberation2 | fonts-liberation, poppler-data")
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
  "Converts PDF files to editable RTF documents\npdf2rtf rebuilds the flowing text, lists, columns, tables and pictures\nof PDF pages as RTF, one file or many at a time, and reports what it\nrepaired in damaged files.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libvelmorapdf2rtf-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
  "zlib1g-dev, libjpeg62-turbo-dev | libjpeg-dev, libjbig2dec0-dev, libopenjp2-7-dev, libfreetype-dev, libfontconfig-dev")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SUGGESTS "pkg-config, cmake")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
  "Development files of the PDF to RTF conversion library\nThe C header of VelmoraPDFtoRTF, the static library, a CMake package\n(find_package(velmora)) and a pkg-config file (velmorapdf2rtf).")

include(CPack)
cpack_add_component(library DISPLAY_NAME "The shared library")
# pdf2rtf links the converter statically; depending on the library of the
# same version keeps one converter on the system for programs and scripts.
cpack_add_component(runtime DISPLAY_NAME "pdf2rtf" DEPENDS library)
cpack_add_component(development DISPLAY_NAME "Development files" DEPENDS library)
