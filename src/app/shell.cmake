# The program: its entry and start-up over the platform shell, the dispatcher and the generated
# context. Test builds add the doors the end-to-end checks use.
set(kavri_program_sources ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp ${CMAKE_CURRENT_SOURCE_DIR}/run.cpp)
if(KAVRI_TEST_HOOKS)
  list(APPEND kavri_program_sources ${CMAKE_CURRENT_SOURCE_DIR}/test_doors.cpp)
endif()
add_executable(kavri ${kavri_program_sources})
target_link_libraries(kavri PRIVATE kavri_platform kavri_dispatch kavri_app_context)
