// The clean-up every fetched item's body gets before it is stored as an article's body: trailing
// "read more" phrases with their marks removed (up to three times), blanks around line breaks
// dropped and three or more breaks made two. The page does the same to the bodies it stores
// (cleanArticleText in ui/src/library/textCleanup.ts); the host does it to the bodies a refresh
// leaves out of its answers, which it then stores itself, so both must give the same text to
// the byte. One table of cases (src/rss/tests/article_text_cases.json) is read by the tests of
// both.
//
// The page's rules are written over JavaScript strings, and so are these: "white space" is what
// JavaScript's \s and trim() take, letters are matched as its case-insensitive regular expressions
// match them.
#pragma once

#include <string>
#include <string_view>

namespace kavri::rss {

std::string clean_article_text(std::string_view text);

}  // namespace kavri::rss
