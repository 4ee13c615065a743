# The program: its start-up (kavri_program) over the platform shell, the dispatcher and the
# generated context, and the entry that runs it. The test build's program has an entry of its
# own that hands run() the doors the end-to-end checks use; it keeps the program's name, so that
# the checks start build/test/src/app/kavri. The shell benchmark adds its own entry (bench/shell).
kavri_module(program SOURCES run.cpp DEPS kavri_platform kavri_dispatch kavri_app_context)
if(KAVRI_TEST_HOOKS)
  add_executable(kavri test_main.cpp test_doors.cpp)
else()
  add_executable(kavri main.cpp)
endif()
target_link_libraries(kavri PRIVATE kavri_program)
# The article browser's request filter, loaded by WebKit from kavri-web-extensions/ beside it.
add_dependencies(kavri kavri_article_filter)
