/*
 * Checks the two gates before the system's opener: checked_opener_address for addresses and
 * checked_reveal_path for files. Each gives back the value to use or an error that names what was
 * refused.
 */
#include "platform/page_ops/opener_scope.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace kavri::platform {
namespace {

TEST(OpenerScope, PassesWebMailAndPhoneAddressesNormalised) {
  struct Case {
    const char* text;
    const char* address;
  };
  // Scheme and host come back in lower case, an empty path becomes "/", a space in a web path
  // becomes %20 and outer blanks go. The spaces in the tel address stay.
  for (const auto& [text, address] : {
           Case{"https://Example.COM/a b?q=1#top", "https://example.com/a%20b?q=1#top"},
           Case{"http://127.0.0.1:8080", "http://127.0.0.1:8080/"},
           Case{"HTTPS://example.com", "https://example.com/"},
           Case{"mailto:someone@example.com", "mailto:someone@example.com"},
           Case{"tel:+7 495 000-00-00", "tel:+7 495 000-00-00"},
           Case{"  https://example.com/\t", "https://example.com/"},
       }) {
    auto checked = checked_opener_address(text);
    ASSERT_TRUE(checked) << text;
    EXPECT_EQ(*checked, address);
  }
}

TEST(OpenerScope, RefusesOtherSchemesAndNonAddresses) {
  for (const char* text :
       {"file:///etc/passwd", "FILE:///etc/passwd", "javascript:alert(1)", "kavri://app/index.html",
        "data:text/html,x", "ftp://example.com/", "smb://server/share", "/etc/passwd",
        "example.com", "https://", "", "http://[::1"}) {
    auto checked = checked_opener_address(text);
    ASSERT_FALSE(checked) << text;
    EXPECT_EQ(checked.error().message, std::string("Not allowed to open url ") + text);
  }
}

TEST(OpenerScope, RevealsOnlyExistingAbsolutePaths) {
  const auto folder = std::filesystem::temp_directory_path() / "kavri-reveal-test";
  std::filesystem::create_directories(folder);
  const auto file = (folder / "library.sqlite3").string();
  std::ofstream(file) << "x";

  auto shown = checked_reveal_path(file);
  ASSERT_TRUE(shown);
  EXPECT_EQ(*shown, file);
  // A folder may be revealed as well as a file.
  EXPECT_TRUE(checked_reveal_path(folder.string()));

  // The last path is built with its length, 4, so the zero byte stays inside it; without the
  // length the string would end at "/a".
  for (const std::string& path : {std::string(""), std::string("library.sqlite3"),
                                  std::string("./library.sqlite3"), std::string("/a\0b", 4)}) {
    EXPECT_FALSE(checked_reveal_path(path)) << path;
  }
  auto missing = checked_reveal_path(folder.string() + "/missing.sqlite3");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message.find("missing.sqlite3"), std::string::npos);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace kavri::platform
