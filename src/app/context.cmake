# The generated application context: the page build (desktop-dist) embedded by the build step
# kavri_embed_page, the policy, the window and its icon.
option(KAVRI_DEV_SERVER "Load the page from the development server at http://127.0.0.1:1420/" OFF)

pkg_check_modules(KAVRI_BROTLI_ENC REQUIRED IMPORTED_TARGET libbrotlienc)
pkg_check_modules(KAVRI_BROTLI_DEC REQUIRED IMPORTED_TARGET libbrotlidec)
find_package(OpenSSL REQUIRED)

add_executable(kavri_embed_page
  page_embedder/embed_page.cpp
  page_embedder/inline_scripts.cpp
  page_embedder/page_file_kind.cpp)
target_include_directories(kavri_embed_page PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(kavri_embed_page PRIVATE PkgConfig::KAVRI_BROTLI_ENC OpenSSL::Crypto)

# kavri_embed_page_folder(FUNCTION FOLDER OUTPUT): OUTPUT.cpp defines `const PageAssets& FUNCTION()`
# over the files of FOLDER, written again whenever a file there changes, appears or goes.
function(kavri_embed_page_folder function folder output)
  file(GLOB_RECURSE page_files CONFIGURE_DEPENDS LIST_DIRECTORIES false ${folder}/*)
  add_custom_command(
    OUTPUT ${output}
    COMMAND kavri_embed_page ${folder} ${output} ${function}
    DEPENDS kavri_embed_page ${page_files}
    COMMENT "Embedding the page files of ${folder}"
    VERBATIM)
endfunction()

set(KAVRI_PAGE_DIR ${PROJECT_SOURCE_DIR}/desktop-dist)
if(NOT EXISTS ${KAVRI_PAGE_DIR}/index.html)
  message(FATAL_ERROR
    "The page is not built: ${KAVRI_PAGE_DIR}/index.html is missing. "
    "Build the page first (cd ui && npm ci && npm run build), then configure again; "
    "scripts/test does both in that order.")
endif()
kavri_embed_page_folder(embedded_page_assets ${KAVRI_PAGE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/embedded_page.cpp)

kavri_module(app_context
  SOURCES
    content_policy.cpp
    default_icon.cpp
    generated_context.cpp
    page_assets.cpp
    page_server.cpp
    ${CMAKE_CURRENT_BINARY_DIR}/embedded_page.cpp
  DEPS kavri_base PkgConfig::KAVRI_BROTLI_DEC)
target_compile_definitions(kavri_app_context PRIVATE KAVRI_DEV_SERVER=$<BOOL:${KAVRI_DEV_SERVER}>)

if(KAVRI_TESTS AND NOT KAVRI_FUZZ)
  kavri_embed_page_folder(fixture_page_assets ${CMAKE_CURRENT_SOURCE_DIR}/tests/page_fixture
    ${CMAKE_CURRENT_BINARY_DIR}/fixture_page.cpp)
  kavri_test(app_context_tests
    SOURCES
      tests/embed_page_test.cpp
      tests/page_assets_test.cpp
      tests/page_policy_test.cpp
      tests/generated_context_test.cpp
      page_embedder/inline_scripts.cpp
      ${CMAKE_CURRENT_BINARY_DIR}/fixture_page.cpp
    DEPS kavri_app_context OpenSSL::Crypto)
  target_compile_definitions(app_context_tests PRIVATE KAVRI_EMBED_PAGE="$<TARGET_FILE:kavri_embed_page>")
endif()
