# `cpack -G DEB` in the build folder makes a Debian package of what `install` puts in place:
# the two programs, the help pages, the icon and the desktop entry, under /usr.
set(CPACK_PACKAGE_NAME tolvane-desk)
set(CPACK_PACKAGE_VENDOR Fenwarde)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Fenwarde <tolvane@fenwarde.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "search plain-text price lists and edit the matching records")
set(CPACK_PACKAGE_DESCRIPTION [=[
Tolvane Desk searches plain-text catalogs (price lists with one item per
line) for up to three keywords with wildcards and synonyms, and puts every
matching record into an editable results grid that can be printed, saved
and appended to files, and whose prices can be changed in one step.
tolvane-search runs the same search from the command line.]=])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries the programs link are found by dpkg-shlibdeps (Debian package dpkg-dev);
# what Qt loads at run time it cannot see: the window-system plugins.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")

include(CPack)
