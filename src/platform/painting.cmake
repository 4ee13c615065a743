# The page painting's choice: EGL lists the graphics devices before any web process starts.
pkg_check_modules(KAVRI_PAINTING_EGL REQUIRED IMPORTED_TARGET egl)
target_link_libraries(kavri_platform PRIVATE PkgConfig::KAVRI_PAINTING_EGL)
kavri_test(platform_painting_tests SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/painting/tests/page_painting_test.cpp
  DEPS kavri_platform)
