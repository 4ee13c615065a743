# Shared build rules of every module.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

include(GNUInstallDirs)
# Where an installed program finds the article browser's web-process extension.
set(KAVRI_EXTENSION_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/kavri/web-extensions)

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
if(KAVRI_TESTS AND NOT KAVRI_FUZZ)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

add_compile_options(-Wall -Wextra -Werror)
# GCC 12 reports overlaps inside std::string concatenation at -O3 that cannot happen (GCC bug
# 105329); release builds would otherwise fail on correct code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-restrict)
endif()
if(KAVRI_SANITIZE)
  # No vptr checks: WebKit and JavaScriptCore are built without RTTI and share libstdc++'s template
  # code with the program, so the check misfires on their own objects inside the GTK loop.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(KAVRI_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Adds every direct subfolder of DIR that has a CMakeLists.txt, in name order.
function(kavri_add_subdirectories dir)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${dir} ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${child}/CMakeLists.txt)
      add_subdirectory(${dir}/${child})
    endif()
  endforeach()
endfunction()

# kavri_module(NAME SOURCES ... DEPS ...): the static library kavri_NAME, its headers found as
# "NAME/header.h" from src/.
function(kavri_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS" ${ARGN})
  add_library(kavri_${name} STATIC ${M_SOURCES})
  target_include_directories(kavri_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(kavri_${name} PUBLIC ${M_DEPS})
endfunction()

# kavri_test(NAME SOURCES ... DEPS ...): a GoogleTest executable registered with CTest.
# Tests run with their working folder in the build tree; what they read lives in the repository
# (testdata/ and the modules' own fixtures), found through KAVRI_SOURCE_DIR.
function(kavri_test name)
  cmake_parse_arguments(T "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  if(NOT KAVRI_TESTS OR KAVRI_FUZZ)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE KAVRI_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${T_LABELS}")
endfunction()

# kavri_fuzz_target(NAME SOURCES ... DEPS ...): a libFuzzer executable (KAVRI_FUZZ builds only);
# its seed corpus is the folder corpus/NAME beside the calling CMakeLists.txt.
function(kavri_fuzz_target name)
  cmake_parse_arguments(F "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT KAVRI_FUZZ)
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  # scripts/fuzz runs every target from the top of the build folder.
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  kavri_register_fuzzer(${name} ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
endfunction()

# Fuzz targets are listed in fuzzers.txt (name and seed-corpus folder) for scripts/fuzz.
if(KAVRI_FUZZ)
  file(WRITE ${CMAKE_BINARY_DIR}/fuzzers.txt "")
  add_custom_target(kavri_fuzzers)
endif()
function(kavri_register_fuzzer name corpus)
  if(KAVRI_FUZZ)
    add_dependencies(kavri_fuzzers ${name})
    file(APPEND ${CMAKE_BINARY_DIR}/fuzzers.txt "${name} ${corpus}\n")
  endif()
endfunction()
