# The article browser (src/platform/article_browser): its view and profile over the address rules,
# the page-message reader and the storage walks; its web-process extension is a module of its own
# (article_browser/web_extension), which the program's folder carries beside it.
target_link_libraries(kavri_platform PUBLIC kavri_cache kavri_content_blocker kavri_url)
