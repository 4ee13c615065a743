# The program: its start-up (kavri_program) over the platform shell, the dispatcher and the
# generated context, and the entry that runs it. The test build's program has an entry of its
# own that hands run() the doors the end-to-end checks use; it keeps the program's name, so that
# the checks start build/test/src/app/kavri. The shell benchmark adds its own entry (bench/shell).
kavri_module(program SOURCES run.cpp DEPS kavri_platform kavri_dispatch kavri_app_context)
if(KAVRI_TEST_HOOKS)
  kavri_module(test_doors SOURCES test_doors.cpp test_public_server.cpp
    DEPS kavri_program kavri_url_testing)
  add_executable(kavri test_main.cpp)
  target_link_libraries(kavri PRIVATE kavri_test_doors)
  kavri_test(test_doors_tests
    SOURCES tests/test_public_server_test.cpp
    DEPS kavri_test_doors kavri_rss_testing kavri_url_testing kavri_site_proxy_wire)
else()
  add_executable(kavri main.cpp)
endif()
target_link_libraries(kavri PRIVATE kavri_program)
# The article browser's request filter, loaded by WebKit from kavri-web-extensions/ beside it.
add_dependencies(kavri kavri_article_filter)
