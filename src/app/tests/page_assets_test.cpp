/*
 * Compares the page files built into the program with the fixture folder they were made from, then
 * checks how a request path finds its file and which headers the answer carries. The expected
 * bytes and hashes are worked out afresh from disk by the helpers in page_test_support.h, so a
 * change in the folder needs a new build before both sides agree again. The first tests ask
 * PageAssets directly; the later ones put the same table into a GeneratedContext and go through
 * serve_page_request.
 */
#include "app/page_assets.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/tests/page_test_support.h"

namespace kavri::app {
namespace {

using namespace testing_support;

TEST(PageAssets, EveryFileOfTheFolderIsEmbeddedWithItsExactBytes) {
  const auto on_disk = files_on_disk(fixture_folder());
  const PageAssets& assets = fixture_page_assets();
  // The loop below walks the disk side, so an embedded file with no counterpart on disk would show
  // up in this count alone.
  ASSERT_EQ(assets.files().size(), on_disk.size());
  for (const auto& [path, bytes] : on_disk) {
    const PageAsset* asset = assets.find(path);
    ASSERT_NE(asset, nullptr) << path;
    EXPECT_EQ(asset->size, bytes.size()) << path;
    Result<std::string> decoded = decompress_page_asset(*asset);
    ASSERT_TRUE(decoded.ok()) << path;
    EXPECT_EQ(decoded.value(), bytes) << path;
  }
}

TEST(PageAssets, DamagedStreamIsAnErrorNotShortData) {
  const PageAsset* original = fixture_page_assets().find("/index.html");
  ASSERT_NE(original, nullptr);
  PageAsset truncated = *original;
  // Shortens the copy's view by three bytes; the fixture's own compressed data stays whole for the
  // other tests.
  truncated.compressed.remove_suffix(3);
  PageAsset longer_than_recorded = *original;
  // Here the stream is intact and just the recorded size is off by one, so decompression has to
  // compare what it produced with that size in both directions.
  longer_than_recorded.size -= 1;
  PageAsset shorter_than_recorded = *original;
  shorter_than_recorded.size += 1;
  for (const PageAsset& asset : {truncated, longer_than_recorded, shorter_than_recorded}) {
    Result<std::string> decoded = decompress_page_asset(asset);
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(decoded.error().message, "The embedded page file /index.html is damaged");
  }
}

// A lost leading slash is put back and a trailing one ignored; a name without a file is tried with
// .html and as a folder's index.html. Matching is case-sensitive, and whatever finds nothing, such
// as the folder /assets without an index, gets the root page.
TEST(PageAssets, PathFallbacks) {
  const struct {
    std::string_view request;
    std::string_view served;
  } cases[] = {
      {"", "/index.html"},
      {"/", "/index.html"},
      {"/index.html", "/index.html"},
      {"/about.html", "/about.html"},
      {"/about", "/about.html"},
      {"/about/", "/about.html"},
      {"about", "/about.html"},
      {"/guide", "/guide/index.html"},
      {"/guide/", "/guide/index.html"},
      {"/assets/app-1.js/", "/assets/app-1.js"},
      {"/assets/APP-1.js", "/index.html"},
      {"/missing", "/index.html"},
      {"/../index.html", "/index.html"},
      {"/assets", "/index.html"},
  };
  for (const auto& c : cases) {
    const PageAsset* asset = fixture_page_assets().resolve(c.request);
    ASSERT_NE(asset, nullptr) << c.request;
    EXPECT_EQ(asset->path, c.served) << "request " << c.request;
  }
}

TEST(PageAssets, WithoutIndexNothingResolves) {
  const PageAsset only[] = {{"/a.js", "text/javascript; charset=utf-8", "", 0, {}}};
  const PageAssets assets(only, {});
  EXPECT_EQ(assets.resolve("/missing"), nullptr);
  // The pointer is into the caller's array, so the table refers to those entries instead of
  // copying them, and the array has to outlive it.
  EXPECT_EQ(assets.resolve("/a.js"), &only[0]);
}

TEST(PageAssets, ScriptHashesAreTheScriptsSha256InPathOrder) {
  std::vector<std::string> expected;
  for (const auto& [path, bytes] : files_on_disk(fixture_folder())) {  // a map: path order
    if (path.ends_with(".js") || path.ends_with(".mjs")) expected.push_back(sha256_source(bytes));
  }
  // Pins the number of scripts, so that two empty lists cannot pass as equal.
  ASSERT_EQ(expected.size(), 2u);
  const auto hashes = fixture_page_assets().script_hashes();
  ASSERT_EQ(std::vector<std::string>(hashes.begin(), hashes.end()), expected);
  // 53 is 8 characters for the opening quote and sha256-, 44 for the base64 of 32 bytes, and 1 for
  // the closing quote.
  for (const auto hash : hashes) EXPECT_EQ(hash.size(), 53u);
}

TEST(PageAssets, ServedWithTheContentTypeOfTheirKind) {
  GeneratedContext context;
  context.assets = &fixture_page_assets();
  const struct {
    std::string_view path;
    std::string_view content_type;
  } cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/app-1.js", "text/javascript; charset=utf-8"},
      {"/assets/worker-2.mjs", "text/javascript; charset=utf-8"},
      {"/assets/index-3.css", "text/css; charset=utf-8"},
      {"/assets/Pixel.PNG", "image/png"},
      {"/fonts/Tiny.ttf", "font/ttf"},
      {"/fonts/OFL.txt", "text/plain; charset=utf-8"},
      {"/logo.svg", "image/svg+xml"},
      {"/data.json", "application/json"},
      {"/code.wasm", "application/wasm"},
      {"/blob.bin", "application/octet-stream"},
  };
  for (const auto& c : cases) {
    const PageResponse response = serve_page_request(context, c.path);
    EXPECT_EQ(response.status, 200) << c.path;
    ASSERT_FALSE(response.headers.empty());
    // Content-Type has to come first in the list, not merely be present.
    EXPECT_EQ(response.headers.front().first, "Content-Type");
    EXPECT_EQ(response.headers.front().second, c.content_type) << c.path;
    EXPECT_EQ(header(response.headers, "X-Content-Type-Options"), "nosniff") << c.path;
    const bool html = c.content_type.starts_with("text/html");
    EXPECT_EQ(header(response.headers, "Content-Security-Policy") != "<none>", html) << c.path;
    EXPECT_EQ(header(response.headers, "Cache-Control") != "<none>", html) << c.path;
  }
}

TEST(PageAssets, NonHtmlFilesAreServedUnchanged) {
  GeneratedContext context;
  context.assets = &fixture_page_assets();
  for (const std::string path : {"/fonts/Tiny.ttf", "/code.wasm", "/assets/app-1.js"}) {
    // substr(1) drops the leading slash, because joining a path with an absolute one would discard
    // the fixture folder.
    EXPECT_EQ(serve_page_request(context, path).body, read_bytes(fixture_folder() / path.substr(1)))
        << path;
  }
}

// With no table set there is no root page to fall back on, so even /index.html is a 404.
TEST(PageAssets, AContextWithoutFilesAnswersNotFound) {
  const PageResponse response = serve_page_request(GeneratedContext{}, "/index.html");
  EXPECT_EQ(response.status, 404);
}

}  // namespace
}  // namespace kavri::app
