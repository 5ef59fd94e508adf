# Debian packages with CPack, one per install component:
#   velmora-pdf2rtf        pdf2rtf, its manual page, the shared library
#   libvelmorapdf2rtf-dev  header, static library, CMake package, pkg-config file
# Made with `cpack -G DEB` in a build folder; runtime dependencies are found
# by dpkg-shlibdeps, the development package names what the static library
# links.
set(CPACK_PACKAGE_NAME velmora-pdf2rtf)
set(CPACK_PACKAGE_VENDOR "velmora")
set(CPACK_PACKAGE_CONTACT "velmora pdf2rtf developers <pdf2rtf@velmora.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Converts PDF files to editable RTF documents")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME velmora-pdf2rtf)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION text)
# Text is measured with metric-compatible fonts when they are there; fonts
# that name Adobe's CMaps are read through poppler-data's CMap files.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS "fonts-liberation2 | fonts-liberation, poppler-data")
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
  "Converts PDF files to editable RTF documents\n pdf2rtf rebuilds flowing text, lists, columns, tables and pictures of\n PDF pages as RTF. Includes the shared library libvelmorapdf2rtf.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libvelmorapdf2rtf-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
  "zlib1g-dev, libjpeg62-turbo-dev | libjpeg-dev, libjbig2dec0-dev, libopenjp2-7-dev, libfreetype-dev, libfontconfig-dev")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SUGGESTS "pkg-config, cmake")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
  "Development files of the velmora PDF to RTF converter\n The header of VelmoraPDFtoRTF, the static library, a CMake package\n (find_package(velmora)) and a pkg-config file (velmorapdf2rtf).")

include(CPack)
cpack_add_component(runtime DISPLAY_NAME "pdf2rtf and the shared library")
cpack_add_component(development DISPLAY_NAME "Development files" DEPENDS runtime)
