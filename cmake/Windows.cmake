# The Windows edition (cross-built by scripts/build-windows.sh): the
# Unicode API, and its tests run under Wine with a prefix of the build's own.
set(OSTRANE_WINE "" CACHE FILEPATH "Runs a Windows program: OSTRANE_WINE PREFIX PROGRAM ARGS...")
add_compile_definitions(_USE_MATH_DEFINES UNICODE _UNICODE _WIN32_WINNT=0x0601 WINVER=0x0601)
if(CMAKE_CROSSCOMPILING AND OSTRANE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${OSTRANE_WINE} ${CMAKE_BINARY_DIR}/wine)
endif()
