# The program: its entry and start-up over the platform shell, the dispatcher and the generated
# context. Test builds add the doors the end-to-end checks use.
#
# The program needs every part of the application; until each has its folder in the tree it is
# not built, and nothing else depends on it.
foreach(part
    ${CMAKE_CURRENT_SOURCE_DIR}/dispatch.cmake
    ${CMAKE_CURRENT_SOURCE_DIR}/context.cmake
    ${PROJECT_SOURCE_DIR}/src/platform/page_operations.h
    ${PROJECT_SOURCE_DIR}/src/platform/window/window_state_hook.h)
  if(NOT EXISTS ${part})
    return()
  endif()
endforeach()

set(kavri_program_sources ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp ${CMAKE_CURRENT_SOURCE_DIR}/run.cpp)
if(KAVRI_TEST_HOOKS)
  list(APPEND kavri_program_sources ${CMAKE_CURRENT_SOURCE_DIR}/test_doors.cpp)
endif()
add_executable(kavri ${kavri_program_sources})
target_link_libraries(kavri PRIVATE kavri_platform kavri_dispatch kavri_app_context)
