# `cpack -G DEB` in the build folder makes a Debian package of what `install` puts in place:
# the two programs, the help pages, the icon and the desktop entry, under /usr.
set(CPACK_PACKAGE_NAME tolvane-desk)

# What Debian asks of a package's documents: the manual pages and the changelog compressed with
# gzip -9n (no name or time stored, so the bytes depend on the text alone), the changelog and the
# copyright file in /usr/share/doc/<package>.
set(TOLVANE_PACKAGE_DOCS ${PROJECT_BINARY_DIR}/package-docs)
configure_file(${PROJECT_SOURCE_DIR}/data/changelog.in ${TOLVANE_PACKAGE_DOCS}/changelog @ONLY)
set(tolvane_compressed_docs)
foreach(source IN ITEMS ${PROJECT_SOURCE_DIR}/data/man/tolvane-desk.1 ${PROJECT_SOURCE_DIR}/data/man/tolvane-search.1
                        ${TOLVANE_PACKAGE_DOCS}/changelog)
  get_filename_component(name ${source} NAME)
  set(compressed ${TOLVANE_PACKAGE_DOCS}/compressed/${name}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TOLVANE_PACKAGE_DOCS}/compressed
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${TOLVANE_PACKAGE_DOCS}/compressed/${name}
    COMMAND gzip -9nf ${TOLVANE_PACKAGE_DOCS}/compressed/${name}
    DEPENDS ${source} VERBATIM)
  list(APPEND tolvane_compressed_docs ${compressed})
endforeach()
add_custom_target(tolvane_package_docs ALL DEPENDS ${tolvane_compressed_docs})
install(FILES ${TOLVANE_PACKAGE_DOCS}/compressed/tolvane-desk.1.gz ${TOLVANE_PACKAGE_DOCS}/compressed/tolvane-search.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/data/copyright ${TOLVANE_PACKAGE_DOCS}/compressed/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tolvane-desk)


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
# The libraries in lib/tolvane-desk are the programs' own, loaded by path, never found through the
# linker's cache: the package must not run ldconfig for them. CPack writes a postinst and a postrm
# calling it for any shared object under /usr/lib unless control files of those names are given;
# naming them (there are none to add, so the names lead nowhere) keeps the scripts out.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/no-maintainer-scripts/postinst
  ${PROJECT_SOURCE_DIR}/cmake/no-maintainer-scripts/postrm)

include(CPack)
