/*
 * Compares the block-wise searches with answers that are worked out by a plain loop or written in
 * a table. The expected position is always counted from the start of the text, not from where the
 * search began, and npos stands for no match.
 */
#include "base/byte_scan.h"

#include <gtest/gtest.h>

#include <string>

namespace kavri {
namespace {

// Each search against the plain byte-by-byte answer, for a mark at every offset of a text long
// enough to span several blocks, searched from every start.
TEST(ByteScan, FindsEveryByteAtEveryOffset) {
  // Tab, line feed and carriage return are control bytes that XML allows, so they must not be
  // found. The bytes from 0x80 up would look smaller than 0x20 if they were compared as signed.
  const std::string filler = "abcdefghijklmnopqrstuvwxyz\t\n\r\xD0\xB6\xF0\x9F\x98\x80 ABCDEFGHIJ";
  // The first two marks concern only the first search, the other four only the second.
  const char marks[] = {'<', '&', '\x01', '\x1F', '\0', '\x0B'};
  for (const char mark : marks) {
    for (std::size_t at = 0; at <= filler.size(); ++at) {
      std::string text = filler;
      text.insert(at, 1, mark);
      const std::string_view view(text);
      // The last start is the end of the text, where both searches must answer npos.
      for (std::size_t from = 0; from <= text.size(); ++from) {
        std::size_t either = std::string_view::npos, control = std::string_view::npos;
        for (std::size_t i = from; i < text.size(); ++i) {
          if (either == std::string_view::npos && (text[i] == '<' || text[i] == '&')) either = i;
          const auto b = static_cast<unsigned char>(text[i]);
          if (control == std::string_view::npos && b < 0x20 && b != '\t' && b != '\n' &&
              b != '\r') {
            control = i;
          }
        }
        ASSERT_EQ(find_either_byte(view, from, '<', '&'), either) << at << " " << from;
        ASSERT_EQ(find_xml_forbidden_control(view, from), control) << at << " " << from;
      }
    }
  }
}

TEST(ByteScan, FindsAsciiWithoutRegardToCase) {
  struct Case {
    std::string_view text, needle;
    std::size_t from, found;
  };
  // In "<rs<rss" the match begun at 0 breaks off at 3, and the search must still find the one that
  // starts there. From 1, "<rss <rss" gives 5, since the match at 0 lies before the start.
  const Case cases[] = {
      {"<?xml?><RSS version", "<rss", 0, 7},
      {"<?xml?><Rss", "<rss", 0, 7},
      {"<?xml?><Rs", "<rss", 0, std::string_view::npos},
      {"<rs<rss", "<rss", 0, 3},
      {"<rss <rss", "<rss", 1, 5},
      {"xmlns:Content=", "xmlns:content", 0, 0},
      {"\xD0\xB6<FEED", "<feed", 0, 2},
      {"", "<feed", 0, std::string_view::npos},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(find_ascii_ci(c.text, c.needle, c.from), c.found) << c.text;
  }
}

}  // namespace
}  // namespace kavri
