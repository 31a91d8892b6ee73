# The Debian package, built by scripts/package.sh through `cpack -G DEB`:
# what `cmake --install` puts in place (the stripped program, its desktop
# entry and icons, its manual page), under /usr, with the copyright file and
# changelog Debian asks for, and Depends computed by dpkg-shlibdeps from the
# libraries the program links.
set(OSTRANE_MAINTAINER "Ostrane developers <ostrane@example.org>"
    CACHE STRING "Maintainer field of the Debian package: name <address>")

set(doc_dir share/doc/ostrane)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${doc_dir})
# A native package's changelog, compressed as Debian wants it (no name or
# time stamp in the gzip header, so the same sources give the same bytes).
# Its date is the build's, or SOURCE_DATE_EPOCH's when that is set.
string(TIMESTAMP OSTRANE_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/packaging/changelog
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(ostrane_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${doc_dir})
set(man_page ${CMAKE_BINARY_DIR}/packaging/ostrane.1)
add_custom_command(OUTPUT ${man_page}.gz
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:ostrane> -DVERSION=${PROJECT_VERSION} -DOUTPUT=${man_page}
          -P ${CMAKE_CURRENT_LIST_DIR}/ManPage.cmake
  DEPENDS ostrane ${CMAKE_CURRENT_LIST_DIR}/ManPage.cmake
  VERBATIM)
add_custom_target(ostrane_man_page ALL DEPENDS ${man_page}.gz)
install(FILES ${man_page}.gz DESTINATION share/man/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ostrane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Ostrane developers")
set(CPACK_PACKAGE_CONTACT "${OSTRANE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "capture the image of a window or of one control")
# CPack puts the summary first and indents each line of the description.
string(JOIN "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Ostrane captures the image of another window, of one control inside it"
  "or of the whole screen: press the mouse button on its capture button,"
  "drag over the target and release. The image can be copied to the"
  "clipboard, pasted from it, saved as PNG, JPEG or BMP and opened from"
  "image files. The same program captures, saves and copies from the"
  "command line, for scripts and hotkeys.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the program uses without linking it: the narrow face its forms were
# laid out for, and the accessibility bus that finds controls of GTK and Qt
# programs.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2, at-spi2-core")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
