# The main window's geometry, the application's exit and the file dialogs (src/platform/window).
target_link_libraries(kavri_platform PUBLIC kavri_window_state kavri_close_flow)

kavri_test(platform_window_tests
  SOURCES window/tests/window_state_path_test.cpp window/tests/application_exit_test.cpp
  DEPS kavri_platform)

# Checks against a real X display run on a display of their own, with no window manager, so that
# windows go exactly where they are asked to. GTK's one-time allocations (fonts, themes, type
# system) stay to the end and are no leaks of ours; the choosers' settings stay in memory.
if(KAVRI_TESTS AND NOT KAVRI_FUZZ)
  find_program(XVFB_RUN xvfb-run)
  if(XVFB_RUN)
    add_executable(platform_window_display_tests
      window/tests/gtk_window_display_test.cpp window/tests/gtk_dialogs_display_test.cpp)
    target_link_libraries(platform_window_display_tests PRIVATE kavri_platform GTest::gtest
                          GTest::gmock GTest::gtest_main)
    add_test(NAME platform_window_display_tests
             COMMAND ${XVFB_RUN} -a -s "-screen 0 1600x1000x24"
                     $<TARGET_FILE:platform_window_display_tests>)
    set_tests_properties(platform_window_display_tests PROPERTIES
      LABELS display ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0;NO_AT_BRIDGE=1;GSETTINGS_BACKEND=memory")
  else()
    message(WARNING "xvfb-run not found: the window checks on a real display are not built")
  endif()
endif()
