# kavri_floor_page(PAGE OUTPUT): builds a benchmark's bare floor page PAGE into the C++ source
# OUTPUT (kavri::bench_list::kFloorPage, which the list benchmark's door serves), with what the
# floor pages share (bench/common/floor.js) put in place of the page's /*@FLOOR_COMMON@*/ mark,
# so that the served page is one document and nothing is read at run time.
set(KAVRI_FLOOR_COMMON ${CMAKE_CURRENT_LIST_DIR}/floor.js)
set(KAVRI_FLOOR_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/../list/floor_page.cpp.in)

function(kavri_floor_page page output)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${page} ${KAVRI_FLOOR_COMMON})
  file(READ ${page} text)
  file(READ ${KAVRI_FLOOR_COMMON} common)
  string(FIND "${text}" "/*@FLOOR_COMMON@*/" mark)
  if(mark EQUAL -1)
    message(FATAL_ERROR "${page} has no /*@FLOOR_COMMON@*/ mark for bench/common/floor.js")
  endif()
  string(REPLACE "/*@FLOOR_COMMON@*/" "${common}" KAVRI_LIST_FLOOR_PAGE "${text}")
  configure_file(${KAVRI_FLOOR_TEMPLATE} ${output} @ONLY)
endfunction()

# kavri_floor_bench_app(TARGET PAGE): the program as it ships with the list benchmark's door
# (WebKitWebDriver may drive its view; a bare page is served beside the real page, on the same
# origin), built as TARGET serving the floor page PAGE.
function(kavri_floor_bench_app target page)
  kavri_floor_page(${page} ${CMAKE_CURRENT_BINARY_DIR}/floor_page.cpp)
  if(TARGET kavri_program)
    add_executable(${target} ${PROJECT_SOURCE_DIR}/bench/list/list_bench_main.cpp
                             ${PROJECT_SOURCE_DIR}/bench/list/list_bench_door.cpp
                             ${CMAKE_CURRENT_BINARY_DIR}/floor_page.cpp)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/bench/list)
    target_link_libraries(${target} PRIVATE kavri_program)
    # The article browser's request filter is loaded from kavri-web-extensions/ beside the program.
    add_dependencies(${target} kavri_article_filter)
  endif()
endfunction()
