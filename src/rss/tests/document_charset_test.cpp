#include "rss/document_charset.h"

#include <gtest/gtest.h>

namespace kavri::rss {
namespace {

TEST(FindCharsetLabel, ReadsTheFirstOccurrenceOnly) {
  struct Case {
    const char* text;
    const char* key;
    const char* expected;  // nullptr: no label
  };
  const Case cases[] = {
      {"text/xml; charset=windows-1251", "charset", "windows-1251"},
      {"text/xml; CHARSET='CP1251'", "charset", "cp1251"},
      {"text/xml; charset=\"Win-1251\"; x=y", "charset", "win-1251"},
      {"text/xml; charset = windows-1251", "charset", nullptr},
      {"text/xml; charset=", "charset", nullptr},
      {"text/xml; charset=\"\"", "charset", nullptr},
      {"<?xml version=\"1.0\" encoding=\"windows-1251\"?>", "encoding", "windows-1251"},
      {"xcharset=utf_8?", "charset", "utf_8"},
      {"charset;charset=koi8-r", "charset", nullptr},
  };
  for (const auto& c : cases) {
    auto label = find_charset_label(c.text, c.key);
    if (c.expected == nullptr) {
      EXPECT_FALSE(label.has_value()) << c.text;
    } else {
      ASSERT_TRUE(label.has_value()) << c.text;
      EXPECT_EQ(*label, c.expected) << c.text;
    }
  }
}

TEST(DecodeWindows1251, MapsEveryBlock) {
  EXPECT_EQ(decode_windows_1251("\xC0\xFF"), "Ая");
  EXPECT_EQ(decode_windows_1251("\x98"), "\xEF\xBF\xBD");
  EXPECT_EQ(decode_windows_1251("\x80\x82\xA8\xB8\xB9"), "Ђ‚Ёё№");
  EXPECT_EQ(decode_windows_1251("abc"), "abc");
}

TEST(DetectDocumentCharset, ChoosesTheDecoding) {
  const std::string cyrillic = "\xCF\xF0\xE8\xE2\xE5\xF2";  // "Привет" in Windows-1251
  EXPECT_EQ(detect_document_charset(cyrillic, "text/xml; charset=windows-1251"), "Привет");
  EXPECT_EQ(detect_document_charset(cyrillic, "text/xml; charset='cp1251'"), "Привет");
  // Spaces around "=" hide the header's label; the body's declaration then decides.
  const std::string declared = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>" + cyrillic;
  EXPECT_EQ(detect_document_charset(declared, "text/xml; charset = windows-1251"),
            "<?xml version=\"1.0\" encoding=\"windows-1251\"?>Привет");
  // A declaration past the first 1024 bytes is not seen.
  const std::string late = std::string(1030, ' ') + "<?xml encoding=\"windows-1251\"?>" + cyrillic;
  std::string replaced;
  for (int i = 0; i < 6; ++i) replaced += "\xEF\xBF\xBD";
  EXPECT_EQ(detect_document_charset(late, ""), "<?xml encoding=\"windows-1251\"?>" + replaced);
  // An HTML meta charset is not looked for.
  EXPECT_EQ(detect_document_charset("<meta charset=windows-1251>\xC0", ""),
            "<meta charset=windows-1251>\xEF\xBF\xBD");
  // Other labels read as UTF-8.
  EXPECT_EQ(detect_document_charset("caf\xE9", "text/html; charset=iso-8859-1"), "caf\xEF\xBF\xBD");
}

TEST(DetectDocumentCharset, TrimsOnlyTheStart) {
  EXPECT_EQ(detect_document_charset("\xEF\xBB\xBF\n\n  \x0c<rss/>  \n", ""), "<rss/>  \n");
  // The UTF-8 byte order mark read as Windows-1251 is three letters, not U+FEFF.
  EXPECT_EQ(detect_document_charset("\xEF\xBB\xBFx", "text/xml; charset=windows-1251"), "п»їx");
  EXPECT_EQ(detect_document_charset("", ""), "");
  EXPECT_EQ(detect_document_charset("\xC2\xA0\xE3\x80\x80x", ""), "x");
}

TEST(DetectDocumentCharset, ReplacesEachMaximalIllFormedSequence) {
  // E0 80: E0 needs A0..BF next, so E0 and 80 are two separate errors; F0 9F 98 is one
  // truncated sequence.
  EXPECT_EQ(detect_document_charset("a\xE0\x80z\xF0\x9F\x98z\xED\xA0\x80", ""),
            "a\xEF\xBF\xBD\xEF\xBF\xBDz\xEF\xBF\xBDz\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
}  // namespace kavri::rss
