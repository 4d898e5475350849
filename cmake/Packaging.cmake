# The Debian package: `cpack -G DEB` in a build directory packs what the
# install rules put under /usr. Library dependencies are read off the
# installed programs by dpkg-shlibdeps; only what the program loads at run
# time by name (which no linker records) is listed here.
set(VB_PACKAGE_MAINTAINER "Vellumbox developers <vellumbox@users.noreply.github.com>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME vellumbox)
set(CPACK_PACKAGE_VENDOR "Vellumbox developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "clipboard manager for the X11 desktop")
set(CPACK_PACKAGE_DESCRIPTION
    "Vellumbox hears every copy made anywhere on the desktop and files it as a\n"
    "clip (plain text, rich text, web pages with their address, pictures and\n"
    "file lists) with its source window and time in a local database. Clips are\n"
    "sorted into categories by rules and given back through hotkeys, a paste\n"
    "picker, a tray menu and a main window with search, export and printing.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VB_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Started, not linked: xdg-open, which opens addresses and files.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)

include(CPack)
