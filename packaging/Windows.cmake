# The Windows edition's installer (NSIS) and portable zip, written with
# every build of Ostrane.exe into DIR/package/ (scripts/package-windows.sh
# builds them and says where).
find_program(OSTRANE_MAKENSIS makensis REQUIRED)
find_program(OSTRANE_ZIP zip REQUIRED)
set(package_dir ${CMAKE_BINARY_DIR}/package)
set(OSTRANE_SETUP ${package_dir}/Ostrane-${PROJECT_VERSION}-setup.exe)
set(OSTRANE_ZIP_ARCHIVE ${package_dir}/Ostrane-${PROJECT_VERSION}-windows-x64.zip)
get_filename_component(deps_dir ${OSTRANE_WINDOWS_PREFIX} DIRECTORY)
add_custom_command(OUTPUT ${OSTRANE_SETUP} ${OSTRANE_ZIP_ARCHIVE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${package_dir}
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/windows/package.sh ${package_dir} ${PROJECT_VERSION} $<TARGET_FILE:ostrane>
          ${CMAKE_BINARY_DIR}/platform/resources/ostrane.ico ${deps_dir} ${CMAKE_STRIP}
  DEPENDS ostrane ostrane_resource_file ${CMAKE_CURRENT_LIST_DIR}/windows/package.sh
          ${CMAKE_CURRENT_LIST_DIR}/windows/Ostrane.nsi ${CMAKE_CURRENT_LIST_DIR}/windows/ostrane-notice.txt
  COMMENT "Writing the installer and the zip"
  VERBATIM)
add_custom_target(ostrane_windows_package ALL DEPENDS ${OSTRANE_SETUP} ${OSTRANE_ZIP_ARCHIVE})
