# Client code of the Wayland protocols the desktop backends use, made by
# wayland-scanner. Debian 12 packages the stable and staging ones as XML
# (wayland-protocols); the wlroots ones only inside wlroots' source package,
# fetched once per build folder.
#   ostrane_wayland_protocols(TARGET NAME...) adds the generated code of
#   each protocol to TARGET and puts its headers on TARGET's include path.
include_guard(GLOBAL)
find_package(PkgConfig REQUIRED)
pkg_check_modules(WAYLAND_CLIENT REQUIRED IMPORTED_TARGET GLOBAL wayland-client)
find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)
pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)

set(OSTRANE_WLROOTS_SOURCE ${CMAKE_BINARY_DIR}/debian-source/src-wlroots)
# Protocol files by name, seen by every folder that includes this once more.
if(NOT EXISTS ${OSTRANE_WLROOTS_SOURCE}/protocol/wlr-screencopy-unstable-v1.xml)
  message(STATUS "Fetching Debian's wlroots source for its protocol descriptions")
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/fetch-debian-source.sh wlroots
                          ${CMAKE_BINARY_DIR}/debian-source
                  RESULT_VARIABLE fetched)
  if(NOT fetched EQUAL 0)
    message(FATAL_ERROR "The wlroots protocol descriptions could not be fetched (apt-get source wlroots)")
  endif()
endif()

set(OSTRANE_WAYLAND_XML_wlr-screencopy-unstable-v1 ${OSTRANE_WLROOTS_SOURCE}/protocol/wlr-screencopy-unstable-v1.xml CACHE INTERNAL "")
set(OSTRANE_WAYLAND_XML_wlr-layer-shell-unstable-v1 ${OSTRANE_WLROOTS_SOURCE}/protocol/wlr-layer-shell-unstable-v1.xml CACHE INTERNAL "")
set(OSTRANE_WAYLAND_XML_wlr-virtual-pointer-unstable-v1 ${OSTRANE_WLROOTS_SOURCE}/protocol/wlr-virtual-pointer-unstable-v1.xml CACHE INTERNAL "")
# KDE's, for the tests' fake input (a test package, so optional).
find_package(PlasmaWaylandProtocols QUIET)
if(PlasmaWaylandProtocols_FOUND)
  set(OSTRANE_WAYLAND_XML_fake-input ${PLASMA_WAYLAND_PROTOCOLS_DIR}/fake-input.xml CACHE INTERNAL "")
endif()
set(OSTRANE_WAYLAND_XML_xdg-shell ${WAYLAND_PROTOCOLS_DIR}/stable/xdg-shell/xdg-shell.xml CACHE INTERNAL "")
set(OSTRANE_WAYLAND_XML_xdg-output-unstable-v1 ${WAYLAND_PROTOCOLS_DIR}/unstable/xdg-output/xdg-output-unstable-v1.xml CACHE INTERNAL "")

function(ostrane_wayland_protocols target)
  set(out ${CMAKE_BINARY_DIR}/wayland-protocols)
  file(MAKE_DIRECTORY ${out})
  foreach(name ${ARGN})
    set(xml ${OSTRANE_WAYLAND_XML_${name}})
    if(NOT xml)
      message(FATAL_ERROR "Unknown Wayland protocol ${name}")
    endif()
    if(NOT TARGET ostrane_wayland_${name})
      add_custom_command(OUTPUT ${out}/${name}-client.h ${out}/${name}.c
                         COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${out}/${name}-client.h
                         # A C parameter named namespace (layer shell's) is no C++.
                         COMMAND sed -i "s/\\bnamespace\\b/name_space/g" ${out}/${name}-client.h
                         COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${out}/${name}.c
                         DEPENDS ${xml} VERBATIM)
      # The generated code is C and outside our warnings.
      add_library(ostrane_wayland_${name} STATIC ${out}/${name}.c ${out}/${name}-client.h)
      target_include_directories(ostrane_wayland_${name} PUBLIC ${out})
      target_link_libraries(ostrane_wayland_${name} PUBLIC PkgConfig::WAYLAND_CLIENT)
      set_target_properties(ostrane_wayland_${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    endif()
    target_link_libraries(${target} PRIVATE ostrane_wayland_${name})
  endforeach()
endfunction()
