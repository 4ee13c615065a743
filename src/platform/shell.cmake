# The shell core: the main window and view, the page and media schemes, the bridge, the
# single-instance hand-over. Its pure parts are tested without a display.
# zlib deflates a handed-over answer's parts ahead of the page's reads (deflated_ahead.h).
pkg_check_modules(KAVRI_SHELL_ZLIB REQUIRED IMPORTED_TARGET zlib)
target_link_libraries(kavri_platform PUBLIC kavri_json PRIVATE PkgConfig::KAVRI_SHELL_ZLIB)
kavri_test(platform_shell_tests SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/shell/tests/answer_handover_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/shell/tests/bridge_message_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/shell/tests/capped_input_stream_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/shell/tests/main_thread_sink_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/shell/tests/message_parts_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/shell/tests/ordered_messages_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/shell/tests/page_restart_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/shell/tests/posted_message_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/shell/tests/single_instance_test.cpp
  DEPS kavri_platform)

# The window, view, schemes and bridge on a real display of their own; GTK's and WebKit's
# one-time allocations stay to the end and are no leaks of ours.
if(KAVRI_TESTS AND NOT KAVRI_FUZZ)
  find_program(XVFB_RUN xvfb-run)
  if(XVFB_RUN)
    add_executable(platform_shell_display_tests shell/tests/main_shell_display_test.cpp)
    target_link_libraries(platform_shell_display_tests PRIVATE kavri_platform GTest::gtest
                          GTest::gmock GTest::gtest_main)
    add_test(NAME platform_shell_display_tests
             COMMAND ${XVFB_RUN} -a -s "-screen 0 1600x1000x24"
                     $<TARGET_FILE:platform_shell_display_tests>)
    set_tests_properties(platform_shell_display_tests PROPERTIES
      LABELS display ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0;NO_AT_BRIDGE=1")
  else()
    message(WARNING "xvfb-run not found: the shell's checks on a real display are not built")
  endif()
endif()
