# The shell core: the main window and view, the page and media schemes, the bridge, the
# single-instance hand-over. Its pure parts are tested without a display.
target_link_libraries(kavri_platform PUBLIC kavri_json)
kavri_test(platform_shell_tests SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/shell/tests/bridge_message_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/shell/tests/single_instance_test.cpp
  DEPS kavri_platform)
