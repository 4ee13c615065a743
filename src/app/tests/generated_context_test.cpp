/*
 * Checks the application context the program is built with: package and window values, content
 * policy, icon and embedded page. Most tests call build_generated_context() and inspect the result
 * directly, while the last one also serves a request through it and compares the embedded files
 * with the page build on disk. The expected policy and start address depend on whether this is a
 * development server build.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/app_context.h"
#include "app/content_policy.h"
#include "app/default_icon.h"
#include "app/page_assets.h"
#include "app/tests/page_test_support.h"

namespace kavri::app {
namespace {

using namespace testing_support;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(GeneratedContext, PackageAndWindow) {
  Result<GeneratedContext> built = build_generated_context();
  ASSERT_TRUE(built.ok());
  const GeneratedContext& context = built.value();
  EXPECT_EQ(context.product_name, "_kavri");
  EXPECT_EQ(context.version, "3.0.4");
  EXPECT_EQ(context.identifier, "ru.kavri.app");
  EXPECT_THAT(context.description, HasSubstr("RSS"));
  const WindowConfig& w = context.window;
  EXPECT_EQ(std::tie(w.label, w.page, w.title), std::tie("main", "index.html", "_kavri.exe"));
  EXPECT_EQ(std::tie(w.width, w.height, w.min_width, w.min_height),
            std::make_tuple(1380, 860, 900, 620));
  EXPECT_TRUE(w.centred);
  EXPECT_FALSE(w.visible);
  EXPECT_FALSE(w.decorations);
  // Compares addresses: the context must point at the one embedded set and not at a copy.
  EXPECT_EQ(context.assets, &embedded_page_assets());
}

TEST(GeneratedContext, DevelopmentServerOnlyInADevelopmentBuild) {
  const std::string policy = build_generated_context().value().policy;
  // The build kind is read at run time, so the same test is valid for both: the built policy must
  // contain each address exactly when this is true. The two policy constants are checked in either
  // build.
  const bool dev = dev_server_build();
  for (const std::string_view source : {"http://127.0.0.1:1420", "ws://127.0.0.1:1420"}) {
    EXPECT_EQ(policy.find(source) != std::string::npos, dev) << source;
    EXPECT_THAT(std::string(kDevServerPagePolicy), HasSubstr(source));
    EXPECT_THAT(std::string(kPagePolicy), Not(HasSubstr(source)));
  }
  EXPECT_EQ(page_start_address(build_generated_context().value()),
            dev ? "http://127.0.0.1:1420/" : "kavri://app/index.html");
}

TEST(GeneratedContext, PolicyAdmitsOwnOriginDataAndMediaImagesOnly) {
  const auto policy = directives(build_generated_context().value().policy);
  EXPECT_EQ(policy.at("default-src"), std::vector<std::string>{"'self'"});
  // Compares the whole list in order, so one additional image source fails. For scripts only the
  // first source is compared, which leaves room for others behind it.
  EXPECT_EQ(policy.at("img-src"),
            (std::vector<std::string>{"'self'", "data:", "kavri-media://localhost"}));
  EXPECT_EQ(policy.at("script-src").front(), "'self'");
}

TEST(GeneratedContext, PolicyClosesWhatDefaultSrcDoesNotCover) {
  const auto policy = directives(kPagePolicy);
  EXPECT_EQ(policy.at("style-src"), std::vector<std::string>{"'self'"});
  // base-uri, form-action and frame-ancestors do not fall back to default-src, so leaving one out
  // would lift the restriction. object-src does fall back, and would then admit 'self' instead of
  // nothing.
  for (const char* directive : {"base-uri", "form-action", "object-src", "frame-ancestors"}) {
    ASSERT_TRUE(policy.count(directive)) << directive;
    EXPECT_EQ(policy.at(directive), std::vector<std::string>{"'none'"}) << directive;
    EXPECT_EQ(directives(kDevServerPagePolicy).at(directive), std::vector<std::string>{"'none'"})
        << directive;
  }
}

// The context is refused while it is being built, before a window could ask for a page that is not
// there.
TEST(GeneratedContext, AssetsWithoutTheWindowPageAreRefused) {
  const PageAsset only[] = {{"/other.html", "text/html; charset=utf-8", "", 0, {}}};
  const PageAssets assets(only, {});
  Result<GeneratedContext> built = build_generated_context(assets);
  ASSERT_FALSE(built.ok());
  EXPECT_EQ(built.error().message, "The embedded page has no index.html");
}

TEST(GeneratedContext, DefaultIcon) {
  const std::vector<std::uint8_t> icon = build_generated_context().value().icon_rgba;
  // 4096 bytes are 1024 pixels of four bytes each. The test stops on any other size because the
  // lookups below index without a bounds check.
  ASSERT_EQ(icon.size(), 4096u);
  auto pixel = [&](int x, int y) {
    // Rows follow one another from the top. With a side of 32, pixel (25, 8) starts at (8 * 32 +
    // 25) * 4 = 1124.
    const std::size_t at =
        (static_cast<std::size_t>(y) * kIconSize + static_cast<std::size_t>(x)) * 4;
    return std::vector<int>{icon[at], icon[at + 1], icon[at + 2], icon[at + 3]};
  };
  // Collects the colours so that the grey can be looked for anywhere, without tying the test to
  // one position.
  std::set<std::vector<int>> colours;
  for (int y = 0; y < kIconSize; ++y) {
    for (int x = 0; x < kIconSize; ++x) {
      EXPECT_EQ(pixel(x, y)[3], 255);
      colours.insert(pixel(x, y));
    }
  }
  EXPECT_EQ(pixel(0, 0), (std::vector<int>{0x00, 0x80, 0x80, 255}));        // teal ground
  EXPECT_EQ(pixel(25, 8), (std::vector<int>{0x00, 0x00, 0x80, 255}));       // navy caption
  EXPECT_EQ(pixel(6, 6), (std::vector<int>{0xff, 0xff, 0xff, 255}));        // its white label
  EXPECT_EQ(pixel(5, 20), (std::vector<int>{0xff, 0xff, 0xff, 255}));       // white pane
  EXPECT_EQ(pixel(20, 14), (std::vector<int>{0xf2, 0x83, 0x1e, 255}));      // orange symbol
  EXPECT_EQ(pixel(11, 23), (std::vector<int>{0xff, 0xe6, 0x00, 255}));      // its yellow dot
  EXPECT_THAT(colours, Contains(std::vector<int>{0xc0, 0xc0, 0xc0, 255}));  // grey window
}

// The page built into this program: its index is served with a policy that names the hash of
// every script file of the page build.
TEST(GeneratedContext, EmbeddedPageIndexNamesEveryScriptHash) {
  // Read when the test runs, whereas the embedded copy was fixed at build time, so a page rebuilt
  // without rebuilding the program shows up as a difference.
  const auto on_disk = files_on_disk(std::filesystem::path(KAVRI_SOURCE_DIR) / "desktop-dist");
  const GeneratedContext context = build_generated_context().value();
  const PageResponse response = serve_page_request(context, "/");
  ASSERT_EQ(response.status, 200);
  EXPECT_EQ(header(response.headers, "Content-Type"), "text/html; charset=utf-8");
  // The placeholder must have been replaced in the body, and the matching nonce is expected in the
  // style-src of the same response below.
  EXPECT_THAT(response.body, Not(HasSubstr(kStyleNoncePlaceholder)));
  const auto policy = directives(header(response.headers, "Content-Security-Policy"));
  std::size_t scripts = 0;
  for (const auto& [path, bytes] : on_disk) {
    if (!path.ends_with(".js")) continue;
    ++scripts;
    EXPECT_THAT(policy.at("script-src"), Contains(sha256_source(bytes))) << path;
  }
  // Without this, a page build with no scripts would pass the loop without checking a single hash.
  EXPECT_GE(scripts, 1u);
  // The loop shows that no hash is absent from the policy; the equal count shows that the embedded
  // set has no surplus ones.
  EXPECT_EQ(context.assets->script_hashes().size(), scripts);
  EXPECT_EQ(context.assets->files().size(), on_disk.size());
  EXPECT_THAT(policy.at("style-src"), Contains(::testing::StartsWith("'nonce-")));
}

}  // namespace
}  // namespace kavri::app
