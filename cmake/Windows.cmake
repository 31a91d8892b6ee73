# The Windows edition (cross-built by scripts/build-windows.sh): the
# Unicode API, and its tests run under Wine with a prefix of the build's own.
set(OSTRANE_WINE "" CACHE FILEPATH "Runs a Windows program: OSTRANE_WINE PREFIX PROGRAM ARGS...")
enable_language(RC)
add_compile_definitions(_USE_MATH_DEFINES UNICODE _UNICODE _WIN32_WINNT=0x0601 WINVER=0x0601)
if(CMAKE_CROSSCOMPILING AND OSTRANE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${OSTRANE_WINE} ${CMAKE_BINARY_DIR}/wine)
endif()

# A test program that drives windows, run under Wine on a virtual display of
# its own with a window manager, in a Wine prefix kept apart from the one of
# the tests without a display.
function(ostrane_wine_gui_test target)
  add_test(NAME ${target}
           COMMAND ${PROJECT_SOURCE_DIR}/tests/gui/with-wine-display.sh ${CMAKE_BINARY_DIR}/wine-gui
                   $<TARGET_FILE:${target}> --gtest_color=no
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  set_tests_properties(${target} PROPERTIES LABELS gui TIMEOUT 600)
endfunction()
