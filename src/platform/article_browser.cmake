# The article browser (src/platform/article_browser): its view and profile over the address rules,
# the page-message reader and the storage walks; its web-process extension is a module of its own
# (article_browser/web_extension), which the program's folder carries beside it in a build folder
# and the installed library folder holds once installed (KAVRI_EXTENSION_INSTALL_DIR).
target_link_libraries(kavri_platform PUBLIC kavri_cache kavri_content_blocker kavri_url)
file(RELATIVE_PATH extensions_from_program ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${KAVRI_EXTENSION_INSTALL_DIR})
target_compile_definitions(kavri_platform PRIVATE
  KAVRI_EXTENSIONS_FROM_PROGRAM="${extensions_from_program}")
kavri_test(platform_article_browser_tests SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/article_browser/tests/extension_folder_test.cpp
  DEPS kavri_platform kavri_base_testing)
