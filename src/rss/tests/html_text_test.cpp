#include "rss/html_text.h"

#include <gtest/gtest.h>

#include "base/utf8.h"
#include "rss/html_fast_reader.h"
#include "rss/html_tree.h"

namespace kavri::rss {
namespace {

TEST(HtmlToText, JoinsTheWordsOfTextNodes) {
  struct Case {
    const char* html;
    const char* text;
  };
  const Case cases[] = {
      {"", ""},
      {" \n\t ", ""},
      {"a\xC2\xA0"
       "b",
       "a b"},
      {"<p>one</p><p>two</p>", "one two"},
      {"a<b>b</b>", "a b"},
      {"<script>var x = 1;</script>after", "var x = 1; after"},
      {"<style>p{}</style>x", "p{} x"},
      {"x<!-- hidden -->y", "x y"},
      {"AT&amp;T &lt;3 &nbsp;&mdash;&#x41;&#66;",
       "AT&T <3 \xE2\x80\x94"
       "AB"},
      {"a</span>b", "ab"},  // an end tag that closes nothing leaves one text node
      {"<table><tr><td>cell</td></tr>before</table>", "before cell"},
      {"<p>a<p>b<ul><li>c<li>d</ul>", "a b c d"},
      {"<title>&amp; t</title>", "& t"},
      {"Q&A &unknown; &amp", "Q&A &unknown; &"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(html_to_text(c.html), c.text) << c.html;
  }
}

TEST(HtmlToText, UndoesUpToThreeLevelsOfEscaping) {
  EXPECT_EQ(html_to_text("&lt;p&gt;Hello&lt;/p&gt;"), "Hello");
  EXPECT_EQ(html_to_text("&amp;lt;p&amp;gt;Hello&amp;lt;/p&amp;gt;"), "Hello");
  // Escaped three times: the third pass's output keeps one level, a fourth is never made.
  EXPECT_EQ(html_to_text("&amp;amp;amp;lt;b&amp;amp;amp;gt;x"), "&lt;b&gt;x");
  EXPECT_EQ(html_to_text("one &lt;b&gt; two"), "one two");
}

// Gumbo writes a numeric reference far beyond U+10FFFF as ill-formed bytes (here the one lead byte
// 0xEE): the text is read within its end, and the ill-formed sequence becomes U+FFFD.
TEST(HtmlToText, ReadsIllFormedTextFromTheTreeAsReplacementCharacters) {
  const std::string replacement = "\xEF\xBF\xBD";
  for (const std::string& html : {std::string("&#x80EEEEEE"), std::string("&amp;#x80EEEEEE"),
                                  std::string("a &#x80EEEEEE b")}) {
    SCOPED_TRACE(html);
    const std::string text = html_to_text(html);
    EXPECT_TRUE(is_valid_utf8(text));
    EXPECT_NE(text.find(replacement), std::string::npos) << text;
    EXPECT_TRUE(is_valid_utf8(html_fragment_text_by_tree(html)));
  }
  EXPECT_EQ(html_to_text("&#x80EEEEEE"), replacement);
  // Ill-formed input itself is left to the tree, which reads it the same way.
  EXPECT_EQ(fast_fragment_text("<b>a\xEE</b>"), std::nullopt);
  EXPECT_EQ(html_to_text("<b>a\xEE</b>"), "a" + replacement);
  EXPECT_EQ(strip_read_more_suffix("\xE2\x80 read more"), "\xE2\x80");
}

TEST(HtmlFastReader, AgreesWithTheTreeWhereItAnswers) {
  const char* fragments[] = {
      "<div>a<span>b</span>c</div>d",
      "<p>x<b>y</b><i>z</i></p><p>w",
      "<h1>t</h1><h2>u</h2>",
      "<ul><li>a<ul><li>b</li></ul></li></ul>",
      "<dl><dt>a<dd>b<dt>c</dl>",
      "text<br>more<br/>end<img src=x>",
      "<a href='x'>link</a> &copy; 2024",
      "<pre>\ncode</pre>",
      "<custom-tag>inner</custom-tag>tail",
      "<!---->x<!-- a -- b -->y",
      "<textarea>a<b>c</textarea>d",
      "<p>a</div>b",
      // Code points the tree's input stream replaces with U+FFFD.
      "<\x01<ul><li>0<lhttps://x",
      "a\x0b b\x7f c",
      "a\xc2\x85"
      "b",
      "a\xef\xb7\x90"
      "b\xef\xbf\xbf"
      "c",
      "a\xf0\x9f\xbf\xbe"
      "b",
  };
  for (const char* html : fragments) {
    auto fast = fast_fragment_text(html);
    if (fast) {
      EXPECT_EQ(*fast, html_fragment_text_by_tree(html)) << html;
    }
  }
  // White space beyond ASCII, beside characters that share its lead bytes.
  const char* spaces =
      "<p>a\xC2\xA0"
      "b\xE3\x80\x80"
      "c\xE2\x80\x83"
      "d\xC2\xA9"
      "e\xE1\x9A\x80"
      "f\xE2\x80\x94"
      "g\xD0\xB6\xE2\x80\xA8"
      "h</p>";
  ASSERT_TRUE(fast_fragment_text(spaces).has_value());
  EXPECT_EQ(*fast_fragment_text(spaces),
            "a b c d\xC2\xA9"
            "e f\xE2\x80\x94"
            "g\xD0\xB6 h");
  EXPECT_EQ(*fast_fragment_text(spaces), html_fragment_text_by_tree(spaces));
  EXPECT_TRUE(fast_fragment_text("<div>a<span>b</span>c</div>d").has_value());
  EXPECT_FALSE(fast_fragment_text("<table><td>x</table>").has_value());
  EXPECT_TRUE(fast_fragment_text("<p>Привет … 😀 ©</p>").has_value());
}

// Long runs are scanned many bytes at a time: each kind of break, at every offset of a run long
// enough to span several such blocks, reads as the tree reads it.
TEST(HtmlFastReader, ReadsLongRunsLikeTheTree) {
  const char* breaks[] = {" ",
                          "  ",
                          "\t",
                          "\n",
                          " \n",
                          "\r\n",
                          "\xC2\xA0",
                          "\xC2\xA9",
                          " \xC2\xA0 ",
                          "\xE3\x80\x80",
                          "\xE2\x80\x94",
                          "\xE1\x9A\x80",
                          "\xE2\x80\xA8",
                          "\xD0\xB6 ",
                          " \xE2\x80\x83x"};
  const std::string run = "abcdefgh ijklmnop qrstuvwx yz0123456789 ABCDEFGHIJKLMNOP";
  for (const char* b : breaks) {
    for (std::size_t at = 0; at <= run.size(); ++at) {
      const std::string html =
          "<p>" + run.substr(0, at) + b + run.substr(at) + "</p>" + run.substr(0, at) + b;
      auto fast = fast_fragment_text(html);
      ASSERT_TRUE(fast.has_value()) << html;
      EXPECT_EQ(*fast, html_fragment_text_by_tree(html)) << html;
    }
  }
  // Bytes that the tree reads as U+FFFD (ill-formed, controls, C1 controls, noncharacters) leave
  // the fragment to it, wherever they stand.
  const char* replaced[] = {
      "\x01",     "\x7F",         "\x0B",         "\xC2\x85",     "\xC2\x9F",
      "\x80",     "\xBF\xBF",     "\xC3",         "\xC3 ",        "\xC0\x80",
      "\xE2\x80", "\xED\xA0\x80", "\xEF\xBF\xBE", "\xEF\xB7\x90", "\xF0\x9F\xBF\xBE",
      "\xF8"};
  for (const char* b : replaced) {
    for (std::size_t at = 0; at <= run.size(); ++at) {
      const std::string html = "<p>" + run.substr(0, at) + b + run.substr(at) + "</p>";
      EXPECT_FALSE(fast_fragment_text(html).has_value()) << html;
      EXPECT_EQ(html_to_text(html), html_fragment_text_by_tree(html)) << html;
    }
  }
  // Two-byte sequences at every alignment, and one split by a bad byte.
  for (std::size_t shift = 0; shift <= 17; ++shift) {
    const std::string text = std::string(shift, 'a') + "Новости дня: число людей растёт, история";
    const std::string html = "<p>" + text + "</p>";
    ASSERT_TRUE(fast_fragment_text(html).has_value()) << html;
    EXPECT_EQ(*fast_fragment_text(html), html_fragment_text_by_tree(html)) << html;
    const std::string split = "<p>" + text.substr(0, shift + 5) + "\x41" + text.substr(shift + 5);
    EXPECT_FALSE(fast_fragment_text(split).has_value()) << split;
  }
}

TEST(HtmlTree, SurvivesDeepNesting) {
  std::string deep;
  while (deep.size() < 10'000'000) deep += "<div>";
  deep += "x";
  EXPECT_EQ(html_to_text(deep), "x");
  bool changed = false;
  const std::string flat = flatten_deep_nesting(deep, kMaxHtmlDepth, changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(flat.size(), kMaxHtmlDepth * 5 + 1);
}

TEST(StripReadMore, RemovesTrailingPhrases) {
  struct Case {
    const char* text;
    const char* stripped;
  };
  const Case cases[] = {
      {"Начало. Читать далее →", "Начало."},
      {"ПОДРОБНЕЕ...", ""},
      {"word - Read More\xC2\xBB", "word"},
      {"Continue reading → read more", ""},
      {"x read more read more read more read more", "x read more"},
      {"Wow!", "Wow!"},
      {"Ends with a stop.", "Ends with a stop."},
      {"  spread more  ", "sp"},
      // Far longer than the phrase: only the end of the text decides.
      {"Очень длинный анонс, в котором куда больше тридцати двух символов. ЧИТАТЬ ДАЛЕЕ...",
       "Очень длинный анонс, в котором куда больше тридцати двух символов."},
      {"Ä°Ä°Ä° Read more", "Ä°Ä°Ä°"},  // İ lowers to two
      {"Read more about the long history of this town and its people",
       "Read more about the "
       "long history of this town and its people"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(strip_read_more_suffix(c.text), c.stripped) << c.text;
  }
}

// A start tag that repeats an attribute: the fast reader leaves it to gumbo, so both readers give
// one answer (the first input is what the HTML fuzz target found them disagreeing on).
TEST(HtmlFastReader, LeavesARepeatedAttributeToTheTree) {
  const ImageAddressResolver resolve = [](std::string_view v) -> std::optional<std::string> {
    if (v.size() > 2 && v[0] == 'h') return std::string(v);
    return std::nullopt;
  };
  for (const char* html : {"<img ; ; src=hp\">", "<img alt=a alt=b src='https://a/r.png'>",
                           "<p title=a title=b>text <b>bold</b></p>"}) {
    EXPECT_EQ(html_first_image(html, resolve), html_first_image_by_tree(html, resolve)) << html;
    EXPECT_FALSE(fast_fragment_text(html).has_value()) << html;
  }
}

// The image found in the walk for a text is the first image of that text and of any text that
// starts with it; where the walk cannot tell, it leaves the image unset.
TEST(HtmlFirstImage, TheWalkForTheTextFindsTheFirstImage) {
  const ImageAddressResolver resolve = [](std::string_view v) -> std::optional<std::string> {
    if (v.rfind("https://", 0) == 0) return std::string(v);
    return std::nullopt;
  };
  const char* fragments[] = {
      "<p>a <img src='https://a/1.png'> b</p>",
      "<p>a <img src=x><img data-src=https://a/2.png></p><table><td>t</table>",
      "<table><td><img src=https://a/3.png></table>",  // left to the tree
      "<p>a</p><img src='https://a/4.png",             // a tag cut off by the end
      "<p>a</p><img src=https://a/5.png",
      "<img src=\"https://a/&bogus\"><img src=https://a/6.png>",
      "<img src=\"https://a/&amp\">",
      "plain text",
      "<p>no image</p><!-- <img src=https://a/7.png> -->",
      "<script><img src=https://a/8.png></script><img src=https://a/9.png>",
      "<p>\xC2\x85<img src=https://a/10.png></p>",
  };
  const char* tails[] = {"", "<img src=https://b/1.png>", ">tail <img src=https://b/2.png>",
                         "<table><td><img src=https://b/3.png></table>"};
  for (const char* html : fragments) {
    std::optional<std::string> image;
    EXPECT_EQ(html_to_text_and_image(html, resolve, image), html_to_text(html)) << html;
    if (!image) continue;
    for (const char* tail : tails) {
      const std::string joined = std::string(html) + "\n" + tail;
      EXPECT_EQ(image, html_first_image(joined, resolve)) << joined;
      EXPECT_EQ(image, html_first_image_by_tree(joined, resolve)) << joined;
    }
  }
  std::optional<std::string> image;
  html_to_text_and_image("<p>a <img src='https://a/1.png'> b</p>", resolve, image);
  EXPECT_EQ(image, "https://a/1.png");
  image.reset();
  html_to_text_and_image("<p>a</p><img src=https://a/5.png", resolve, image);
  EXPECT_EQ(image, std::nullopt);
}

TEST(HtmlFirstImage, FollowsTheAttributeOrder) {
  const ImageAddressResolver resolve = [](std::string_view v) -> std::optional<std::string> {
    if (v.rfind("https://", 0) == 0) return std::string(v);
    return std::nullopt;
  };
  struct Case {
    const char* html;
    const char* image;  // nullptr: none
  };
  const Case cases[] = {
      {"<img src='data:x' data-src='https://a/1.png'>", "https://a/1.png"},
      {"<img srcset='https://a/s.png 1x, https://a/l.png 2x'>", "https://a/s.png"},
      {"<img data-srcset='https://a/d.png'>", nullptr},
      {"<img srcset='bad' data-srcset='https://a/d.png 2x'>", "https://a/d.png"},
      // A source set with no first word moves on to the next element, its data-srcset unread.
      {"<img srcset=' , https://a/l.png 2x' data-srcset='https://a/d.png'>", nullptr},
      {"<img srcset='' data-srcset='https://a/d.png'><img src='https://a/n.png'>",
       "https://a/n.png"},
      {"<p>text</p><img src=\"https://a/x.jpg?a=1&amp;b=2\">", "https://a/x.jpg?a=1&b=2"},
      {"<table><tr><td><img src='https://a/in.png'></td></tr><img src='https://a/out.png'>",
       "https://a/out.png"},
      {"<img src='no'><img data-original='https://a/o.gif'>", "https://a/o.gif"},
      {"<img src=\"https://a/x\r\ny\rz.png\">", "https://a/x\ny\nz.png"},  // as the input stream
      {"no images", nullptr},
  };
  for (const auto& c : cases) {
    auto image = html_first_image(c.html, resolve);
    auto by_tree = html_first_image_by_tree(c.html, resolve);
    EXPECT_EQ(image, by_tree) << c.html;
    if (c.image == nullptr) {
      EXPECT_FALSE(image.has_value()) << c.html;
    } else {
      EXPECT_EQ(image.value_or(""), c.image) << c.html;
    }
  }
}

}  // namespace
}  // namespace kavri::rss
