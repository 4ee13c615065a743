/*
 * Checks how a served HTML page and its Content-Security-Policy header are made to match. The
 * small steps are tested on their own: adding sources to a directive, drawing a nonce and finding
 * the inline scripts of a page. The serving tests build a context from the fixture assets, request
 * a page and read the nonces back out of the body, then look for the same nonces and the script
 * hashes in the header. Header and body come from one response, since each serve draws new nonces.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/content_policy.h"
#include "app/page_embedder/inline_scripts.h"
#include "app/tests/page_test_support.h"

namespace kavri::app {
namespace {

using namespace testing_support;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

GeneratedContext fixture_context() {
  Result<GeneratedContext> context = build_generated_context(fixture_page_assets());
  // EXPECT_TRUE, since the bare return inside ASSERT_TRUE does not compile in a function that
  // returns a value.
  EXPECT_TRUE(context.ok());
  return std::move(context).value();
}

// The value of the attribute nonce="..." at the Nth occurrence in PAGE.
std::vector<std::string> nonces_in(const std::string& page) {
  std::vector<std::string> nonces;
  std::size_t at = 0;
  while ((at = page.find("nonce=\"", at)) != std::string::npos) {
    // Skips the 7 characters of nonce=" so that AT stands on the value; the next search starts
    // from there and cannot find the same attribute again.
    at += 7;
    nonces.push_back(page.substr(at, page.find('"', at) - at));
  }
  return nonces;
}

// New sources go behind those the directive already has, in the order given; a directive that is
// not there yet is added at the end. With no sources nothing is added, but empty parts and stray
// spaces are still tidied away.
TEST(PagePolicy, AddingSourcesToADirective) {
  const std::string_view two[] = {"'a'", "'b'"};
  const struct {
    std::string_view policy;
    std::string_view directive;
    std::span<const std::string_view> sources;
    std::string_view expected;
  } cases[] = {
      {"default-src 'self'; script-src 'self'", "script-src", two,
       "default-src 'self'; script-src 'self' 'a' 'b'"},
      {"script-src 'self'; style-src 'self'", "script-src", two,
       "script-src 'self' 'a' 'b'; style-src 'self'"},
      // A directive whose name only begins like the one asked for is another directive.
      {"script-src-elem 'self'", "script-src", two, "script-src-elem 'self'; script-src 'a' 'b'"},
      {"default-src 'self'", "style-src", two, "default-src 'self'; style-src 'a' 'b'"},
      {"default-src 'self';  ; script-src 'self' ",
       "script-src",
       {},
       "default-src 'self'; script-src 'self'"},
      {"default-src 'self'", "script-src", {}, "default-src 'self'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(add_policy_sources(c.policy, c.directive, c.sources), c.expected) << c.policy;
  }
}

TEST(PagePolicy, NonceIsBase64Of128RandomBits) {
  Result<std::string> first = fresh_nonce();
  Result<std::string> second = fresh_nonce();
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_NE(first.value(), second.value());
  unsigned char decoded[24];
  // 16 bytes make 6 groups of up to 3 bytes, and each group becomes 4 characters: 24.
  ASSERT_EQ(first.value().size(), 24u);
  // EVP_DecodeBlock counts padding as zero bytes, so 24 characters give 6 * 3 = 18 and not 16; a
  // character outside the base64 alphabet would give -1.
  EXPECT_EQ(
      EVP_DecodeBlock(decoded, reinterpret_cast<const unsigned char*>(first.value().data()), 24),
      18);
  EXPECT_TRUE(first.value().ends_with("=="));  // 16 bytes, so two bytes of padding
}

TEST(PagePolicy, HtmlPageCarriesItsCompletedPolicyAndFreshNonces) {
  const GeneratedContext context = fixture_context();
  const PageResponse first = serve_page_request(context, "/");
  const PageResponse second = serve_page_request(context, "/index.html");
  ASSERT_EQ(first.status, 200);

  for (const PageResponse* response : {&first, &second}) {
    EXPECT_THAT(response->body, Not(HasSubstr(kStyleNoncePlaceholder)));
    EXPECT_THAT(response->body, Not(HasSubstr(kScriptNoncePlaceholder)));
    const std::vector<std::string> nonces = nonces_in(response->body);
    // The fixture page holds its nonces in this order: two on styles, then one on a script. The
    // indexes 0, 1 and 2 below depend on it.
    ASSERT_EQ(nonces.size(), 3u);
    EXPECT_EQ(nonces[0], nonces[1]);  // both boot styles share the serve's style nonce
    const auto policy = directives(header(response->headers, "Content-Security-Policy"));
    ASSERT_TRUE(policy.count("style-src") && policy.count("script-src"));
    EXPECT_THAT(policy.at("style-src"), Contains("'nonce-" + nonces[0] + "'"));
    EXPECT_THAT(policy.at("style-src"), Not(Contains("'unsafe-inline'")));
    // Browsers do not fall back to default-src for base-uri, form-action and frame-ancestors, so
    // these have to be spelled out in the policy.
    for (const char* directive : {"base-uri", "form-action", "object-src", "frame-ancestors"}) {
      ASSERT_TRUE(policy.count(directive)) << directive;
      // Compares the whole list, because 'none' has its meaning only when it stands alone.
      EXPECT_EQ(policy.at(directive), std::vector<std::string>{"'none'"}) << directive;
    }
    EXPECT_THAT(policy.at("script-src"), Contains("'nonce-" + nonces[2] + "'"));
    // The style nonce must not also admit scripts, so the two kinds are drawn separately within
    // one serve.
    EXPECT_THAT(policy.at("script-src"), Not(Contains("'nonce-" + nonces[0] + "'")));
    for (const auto hash : context.assets->script_hashes())
      EXPECT_THAT(policy.at("script-src"), Contains(std::string(hash)));
    // The page's inline script, hashed over its text as served.
    EXPECT_THAT(policy.at("script-src"), Contains(sha256_source("window.fixture = \"<b>\";")));
    EXPECT_EQ(header(response->headers, "Cache-Control"), "no-cache, no-store");
  }
  // Both requests reach the same file, so a nonce that was kept from the first serve would be
  // caught here.
  EXPECT_NE(nonces_in(first.body)[0], nonces_in(second.body)[0]);
  EXPECT_NE(nonces_in(first.body)[2], nonces_in(second.body)[2]);

  // Apart from the nonces the page is the file as built.
  std::string restored = first.body;
  for (const std::string& nonce : nonces_in(first.body)) {
    // Each pass finds the first place still holding the nonce. The style nonce comes up twice in
    // the list: the first pass puts back one placeholder, and the second pass therefore lands on
    // the other style.
    const auto at = restored.find(nonce);
    restored.replace(
        at, nonce.size(),
        nonce == nonces_in(first.body)[2] ? kScriptNoncePlaceholder : kStyleNoncePlaceholder);
  }
  EXPECT_EQ(restored, read_bytes(fixture_folder() / "index.html"));
}

TEST(PagePolicy, PageWithoutPlaceholdersGetsNoNonce) {
  const PageResponse response = serve_page_request(fixture_context(), "/about");
  const std::string policy = header(response.headers, "Content-Security-Policy");
  EXPECT_THAT(policy, Not(HasSubstr("'nonce-")));
  EXPECT_THAT(policy, Not(HasSubstr(sha256_source("window.fixture = \"<b>\";"))));
  // A page without placeholders or inline scripts gets the context's policy unchanged; nothing
  // from another page's serve is left in it.
  EXPECT_EQ(policy, fixture_context().policy);
}

// Tag names match in either case and must match whole, so scripts and noscript do not count. A src
// attribute rules a script out while data-src does not, and a > inside a quoted value does not end
// the tag. A script without an end tag is skipped, whereas an empty one still yields an empty
// text.
TEST(PagePolicy, InlineScriptsOfAPage) {
  const struct {
    std::string_view html;
    std::vector<std::string_view> scripts;
  } cases[] = {
      {"<script>a()</script>", {"a()"}},
      {"<SCRIPT type=module>b()</Script >", {"b()"}},
      {"<script src=/x.js></script><script>c()</script>", {"c()"}},
      {"<script type=\"module\" crossorigin src=\"/x.js\"></script>", {}},
      {"<script data-src=\"y\">d()</script>", {"d()"}},
      {"<script nonce=\"a>b\">e()</script>", {"e()"}},
      {"<scripts>no</scripts><noscript>x</noscript>", {}},
      {"<script>unterminated", {}},
      {"<script></script>", {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(inline_scripts(c.html), c.scripts) << c.html;
}

}  // namespace
}  // namespace kavri::app
