# ostrane_gui_test(NAME SOURCES ... LIBS ... [ENVIRONMENT VAR=value ...] [WM_ONLY] [NO_WM_ONLY] [XFWM4] [A11Y])
# A GoogleTest executable that drives the desktop, run as a whole on a
# virtual display of its own (tests/gui/with-display.sh): once with the
# openbox window manager (NAME.wm) and once without one (NAME.nowm); with
# XFWM4 also under xfwm4 and its compositor (NAME.xfwm4).
# A11Y runs a session and an accessibility bus beside the display.
# Screenshots go to the build's screenshots folder.
function(ostrane_gui_test name)
  cmake_parse_arguments(T "WM_ONLY;NO_WM_ONLY;XFWM4;A11Y" "" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} ostrane_gui_support ostrane_test_support GTest::gtest
                                        GTest::gtest_main)
  set(env OSTRANE_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots ${T_ENVIRONMENT})
  set(modes)
  if(NOT T_NO_WM_ONLY)
    list(APPEND modes wm)
  endif()
  if(NOT T_WM_ONLY)
    list(APPEND modes nowm)
  endif()
  if(T_XFWM4)
    list(APPEND modes xfwm4)
  endif()
  foreach(mode ${modes})
    set(flags)
    if(mode STREQUAL "nowm")
      set(flags --no-wm)
    elseif(mode STREQUAL "xfwm4")
      set(flags --wm xfwm4)
    endif()
    if(T_A11Y)
      list(APPEND flags --a11y)
    endif()
    add_test(NAME ${name}.${mode} COMMAND ${PROJECT_SOURCE_DIR}/tests/gui/with-display.sh ${flags}
                                          $<TARGET_FILE:${name}> --gtest_color=no
             WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    set_tests_properties(${name}.${mode} PROPERTIES LABELS gui TIMEOUT 600
                                                   ENVIRONMENT "${env};OSTRANE_WM_MODE=${mode}")
  endforeach()
endfunction()
