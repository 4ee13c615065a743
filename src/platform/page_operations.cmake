# The shell's page operations, the close request and the opener's link-click script
# (src/platform/page_ops).
target_link_libraries(kavri_platform PUBLIC kavri_json kavri_url)

# The link-click script is kept as a script file of its own (the page's tests run it too) and
# compiled into the host as text.
set(link_click_source ${CMAKE_CURRENT_SOURCE_DIR}/page_ops/link_click.js)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${link_click_source})
file(READ ${link_click_source} KAVRI_LINK_CLICK_SCRIPT)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/page_ops/link_click_script.cpp.in
               ${CMAKE_CURRENT_BINARY_DIR}/page_ops/link_click_script.cpp @ONLY)
target_sources(kavri_platform PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/page_ops/link_click_script.cpp)

kavri_test(platform_page_operations_tests
  SOURCES page_ops/tests/capability_test.cpp page_ops/tests/colour_test.cpp
          page_ops/tests/opener_scope_test.cpp page_ops/tests/pointer_tracking_test.cpp
  DEPS kavri_platform)

# The operations on a real window and view run on a display of their own; GTK's and WebKit's
# one-time allocations stay to the end and are no leaks of ours.
if(KAVRI_TESTS AND NOT KAVRI_FUZZ)
  find_program(XVFB_RUN xvfb-run)
  if(XVFB_RUN)
    add_executable(platform_page_operations_display_tests
      page_ops/tests/page_operations_display_test.cpp)
    target_link_libraries(platform_page_operations_display_tests PRIVATE kavri_platform GTest::gtest
                          GTest::gmock GTest::gtest_main)
    add_test(NAME platform_page_operations_display_tests
             COMMAND ${XVFB_RUN} -a -s "-screen 0 1600x1000x24"
                     $<TARGET_FILE:platform_page_operations_display_tests>)
    set_tests_properties(platform_page_operations_display_tests PROPERTIES
      LABELS display ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0;NO_AT_BRIDGE=1")
  else()
    message(WARNING "xvfb-run not found: the page operations on a real display are not built")
  endif()
endif()
