// parse_feed_document over a generated corpus of realistic feeds (RSS 2.0, Atom, RDF, JSON Feed;
// items with article-sized HTML bodies), beside libxml2's own parse of the same XML bytes, and
// over an entity-heavy document (6.5 MB with a million HTML named entities, which must stay
// linear). Ends with: goal feed_parse: R (OURS vs REFERENCE), R = libxml2 time / our time on the
// XML documents (JSON Feed has no libxml2 floor and is reported on its own line). Each time is
// the best of seven interleaved rounds, so that a busy machine disturbs both sides alike.
// With `--corpus DIR` it only writes the XML documents to DIR (for the feedparser reference of
// bench/feeds/run) and prints nothing else.
// Hostile shapes near the 10 MB fetch limit (many attributes, many declarations, a million items,
// deep nesting, one huge text node, and tags and scopes just at the parser's bounds) each run in
// a child process, which reports its best time and its peak memory above the document; ends
// with goal feed_hostile_worst: R, R = 1 s / the worst of these times.
#include <libxml/parser.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "rss/feed_document.h"

namespace {

using kavri::rss::FeedDocument;

// The seed is fixed, so each run of the program draws the same corpus. Timed runs and --corpus
// runs take the same draws before they part, so the files written are the documents that get
// timed. An added or moved draw changes everything drawn after it.
std::mt19937 rng(7);

// The index is taken modulo 16, the number of words in the table; the two must change together.
// The Cyrillic words put multi-byte UTF-8 into the texts.
std::string words(int n) {
  static const char* kWords[] = {"the",     "reader", "feed",  "новости", "market", "report",
                                 "climate", "city",   "число", "council", "vote",   "people",
                                 "science", "data",   "open",  "история"};
  std::string out;
  for (int i = 0; i < n; ++i) {
    if (i) out += ' ';
    out += kWords[rng() % 16];
  }
  return out;
}

std::string article_html() {
  std::string html;
  // Gives 6 to 15 paragraphs, so the third one always exists and each article has exactly one
  // figure.
  const int paragraphs = 6 + static_cast<int>(rng() % 10);
  for (int p = 0; p < paragraphs; ++p) {
    html += "<p>" + words(30) + " <a href=\"https://example.com/" + std::to_string(rng() % 999) +
            "?a=1&amp;b=2\">" + words(3) + "</a> <em>" + words(4) + "</em> &mdash; " + words(25) +
            ".</p>\n";
    if (p == 2) {
      html += "<figure><img src=\"https://cdn.example.com/i/" + std::to_string(rng()) +
              ".jpg\" alt=\"x\" width=\"800\"><figcaption>" + words(6) + "</figcaption></figure>\n";
    }
  }
  return html;
}

// Puts HTML inside XML text. The ampersand of an entity is escaped as well: "&mdash;" becomes
// "&amp;mdash;", which an XML parser turns back into "&mdash;". Left bare, it would be an entity
// that XML itself does not define.
std::string escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '&')
      out += "&amp;";
    else
      out += c;
  }
  return out;
}

// Covers quotes, backslashes and line feeds, which is enough for article_html. Other control
// characters would need escapes of their own before this could take other text.
std::string json_escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out;
}

// Each item carries its article twice: the start of it as an escaped description, and the whole as
// CDATA. The CDATA form relies on article_html never producing "]]>".
std::string rss(int items) {
  std::string d =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\" "
      "xmlns:content=\"http://purl.org/rss/1.0/modules/content/\"><channel>"
      "<title>" +
      words(3) + "</title><link>https://news.example.com/</link>";
  for (int i = 0; i < items; ++i) {
    const std::string body = article_html();
    // Moves the cut past UTF-8 continuation bytes (binary 10xxxxxx), so no character is split. If
    // byte 400 is the second byte of a two-byte Cyrillic letter, the cut becomes 401 and the
    // letter stays whole.
    std::size_t cut = 400;
    while (cut < body.size() && (static_cast<unsigned char>(body[cut]) & 0xC0) == 0x80) ++cut;
    d += "<item><title>" + words(8) + "</title><link>https://news.example.com/a/" +
         std::to_string(i) + "</link><guid>n-" + std::to_string(rng()) +
         "</guid><pubDate>Tue, 10 Jun 2003 04:00:00 GMT</pubDate><description>" +
         escape(body.substr(0, cut)) + "</description><content:encoded><![CDATA[" + body +
         "]]></content:encoded></item>\n";
  }
  return d + "</channel></rss>";
}

std::string atom(int entries) {
  std::string d = "<?xml version=\"1.0\"?><feed xmlns=\"http://www.w3.org/2005/Atom\"><title>" +
                  words(3) + "</title><link href=\"https://blog.example.org/\"/>";
  for (int i = 0; i < entries; ++i) {
    d += "<entry><id>tag:blog," + std::to_string(rng()) + "</id><title>" + words(7) +
         "</title><link rel=\"alternate\" href=\"/p/" + std::to_string(i) +
         "\"/><published>2024-01-02T03:04:05+02:00</published><summary>" + words(30) +
         "</summary><content type=\"html\">" + escape(article_html()) + "</content></entry>\n";
  }
  return d + "</feed>";
}

std::string rdf(int items) {
  std::string d =
      "<?xml version=\"1.0\"?><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-"
      "rdf-syntax-ns#\" xmlns=\"http://purl.org/rss/1.0/\" xmlns:dc=\"http://purl.org/"
      "dc/elements/1.1/\"><channel><title>r</title><link>https://rdf.example.com/"
      "</link></channel>";
  for (int i = 0; i < items; ++i) {
    d += "<item rdf:about=\"https://rdf.example.com/" + std::to_string(i) + "\"><title>" +
         words(6) + "</title><link>https://rdf.example.com/" + std::to_string(i) +
         "</link><dc:date>2020-05-06T07:08:09Z</dc:date><description>" + escape(article_html()) +
         "</description></item>\n";
  }
  return d + "</rdf:RDF>";
}

std::string json_feed(int items) {
  std::string d =
      "{\"version\":\"https://jsonfeed.org/version/1.1\",\"title\":\"j\","
      "\"home_page_url\":\"https://j.example.com/\",\"items\":[";
  for (int i = 0; i < items; ++i) {
    if (i) d += ",";
    d += "{\"id\":\"" + std::to_string(rng()) + "\",\"url\":\"/p/" + std::to_string(i) +
         "\",\"title\":\"" + words(6) + "\",\"content_html\":\"" + json_escape(article_html()) +
         "\",\"date_published\":\"2024-05-06T07:08:09+03:00\"}";
  }
  return d + "]}";
}

// An RSS 2.0 document of about 6.5 MB whose texts hold a million HTML named entities.
std::string entity_heavy() {
  std::string d =
      "<rss version=\"2.0\"><channel><title>Entities&nbsp;feed</title>"
      "<link>https://e.example.com/</link>";
  int entities = 0;
  // The entities end this loop, not the items: each item adds 25,000, so it stops after 40 items
  // with exactly a million. Every fifth entity is an mdash, the others are nbsp.
  for (int i = 0; entities < 1'000'000; ++i) {
    std::string text;
    for (int k = 0; k < 25'000; ++k, ++entities) text += k % 5 == 4 ? "a&mdash;" : "x&nbsp;";
    d += "<item><title>Item " + std::to_string(i) + "</title><link>https://e.example.com/" +
         std::to_string(i) + "</link><description>" + text + "</description></item>";
  }
  return d + "</channel></rss>";
}

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// ---- Hostile shapes, each close to the 10 MB fetch limit.

constexpr std::size_t kFetchLimit = 10'000'000;

// The number makes each name unique, as XML allows no attribute twice on one element. The text may
// pass the asked size by less than one attribute; the 100 bytes the callers hold back cover that
// and the markup around it.
std::string numbered_attributes(const char* name, std::size_t bytes) {
  std::string out;
  for (int i = 0; out.size() < bytes; ++i)
    out += " " + std::string(name) + std::to_string(i) + "=\"v\"";
  return out;
}

// Holds a function and not the text, so that a document is built only in the child that parses it
// and the parent never carries it.
struct Shape {
  const char* name;
  std::string (*make)();
};

const Shape kHostileShapes[] = {
    {"one element of many attributes",
     [] {
       return "<rss version=\"2.0\"><channel><item" + numbered_attributes("a", kFetchLimit - 100) +
              "/></channel></rss>";
     }},
    {"a root of many namespace declarations",
     [] {
       return "<rss version=\"2.0\"" + numbered_attributes("xmlns:p", kFetchLimit - 100) +
              "><channel><item/></channel></rss>";
     }},
    {"tags of 256 attributes (the bound)",
     [] {
       std::string tag = "<x";
       for (int i = 0; i < 256; ++i) tag += " a" + std::to_string(i) + "=\"\"";
       tag += "/>";
       std::string d = "<rss version=\"2.0\"><channel><item><title>t</title></item>";
       while (d.size() + tag.size() < kFetchLimit - 100) d += tag;
       return d + "</channel></rss>";
     }},
    {"256 declarations in scope (the bound), prefixed names",
     [] {
       std::string d = "<rss version=\"2.0\" xmlns:q=\"urn:q\"><channel>";
       // These five elements stay open while the rest of the document is filled, so all their
       // declarations are in scope for each q:y and q:a. The prefix q itself is declared on the
       // root, outside all five.
       for (int depth = 0; depth < 5; ++depth) {
         d += "<x";
         for (int i = 0; i < (depth < 4 ? 51 : 50); ++i) {
           d += " xmlns:p" + std::to_string(depth) + "_" + std::to_string(i) +
                "=\"urn:" + std::to_string(depth) + "\"";
         }
         d += ">";
       }
       while (d.size() < kFetchLimit - 100) d += "<q:y q:a=\"\"/>";
       return d + "</x></x></x></x></x><item><title>t</title></item></channel></rss>";
     }},
    {"a million items",
     [] {
       std::string d = "<rss version=\"2.0\"><channel><title>Items</title>";
       // Seven bytes an item make about 7 MB, so here the item count sets the size and not the
       // fetch limit.
       for (int i = 0; i < 1'000'000; ++i) d += "<item/>";
       return d + "</channel></rss>";
     }},
    {"deep nesting",
     [] {
       // The text ends with every div still open. run_hostile takes an error as readily as a
       // result and keeps its message, so the shape is timed either way.
       std::string d =
           "<feed xmlns=\"http://www.w3.org/2005/Atom\"><entry><title>t</title>"
           "<content type=\"xhtml\">";
       while (d.size() < kFetchLimit - 100) d += "<div>";
       return d;
     }},
    {"one huge text node",
     [] {
       std::string d = "<rss version=\"2.0\"><channel><item><title>t</title><description>";
       std::string text;
       while (text.size() < 9'999'000) text += "word &lt;b&gt;bold&lt;/b&gt; and text. ";
       // The repeated piece is 39 bytes, so the cut falls 24 bytes into one, right after "&lt;/b".
       // It does not split an entity; another length or another piece might.
       text.resize(9'999'000);
       return d + text + "</description></item></channel></rss>";
     }},
};

// The key must include its colon, since the number is read from right behind it: atol skips the
// blanks and stops before "kB". Gives -1 when no line starts with the key.
long status_kb(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
  }
  return -1;
}

// Crosses the pipe as raw bytes, so it must stay trivially copyable. That is why the outcome is a
// fixed array, cut to fit by snprintf, and not a std::string.
struct HostileRun {
  double seconds = 0;
  double peak_mb = 0;  // above the document's own size, which is in memory before the parse
  double size_mb = 0;
  char outcome[160] = {};
};

// One shape in a child process of its own, so that its peak memory is its own alone.
HostileRun run_hostile(const Shape& shape, kavri::rss::Clock::time_point now) {
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    HostileRun run;
    const auto base = *kavri::url::Url::parse("https://hostile.example.com/feed");
    FeedDocument document(base);
    document.body = shape.make();
    run.size_mb = static_cast<double>(document.body.size()) / 1e6;
    run.seconds = 1e9;
    for (int round = 0; round < 3; ++round) {
      // Gives the heap freed by the round before back to the system, so that it does not swell the
      // resident size taken as the baseline.
      malloc_trim(0);
      std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
      // Read after the document is built and the peak is reset, so the document's pages are in the
      // baseline and the difference shows what the parse added. The stream above is a temporary,
      // closed by the end of its statement, so the reset has been written by now.
      const long before = status_kb("VmRSS:");
      const auto t = std::chrono::steady_clock::now();
      auto r = kavri::rss::parse_feed_document(document, std::nullopt, now);
      run.seconds = std::min(run.seconds, seconds_since(t));
      // Both figures are in kB, hence the division by a thousand. The highest peak of the three
      // rounds is kept, while the time kept is the lowest.
      run.peak_mb = std::max(run.peak_mb, static_cast<double>(status_kb("VmHWM:") - before) / 1e3);
      std::snprintf(run.outcome, sizeof run.outcome, "%s",
                    r.ok() ? (std::to_string(r->items.size()) + " items").c_str()
                           : r.error().message.c_str());
    }
    if (write(fds[1], &run, sizeof run) != sizeof run) _exit(1);
    // _exit leaves without running exit handlers or flushing stdio buffers copied from the parent,
    // and keeps the child from going on into main's loop.
    _exit(0);
  }
  // The parent's copy of the write end has to be closed before the read: if the child died without
  // writing, an open copy would keep the pipe from reaching its end and the read would wait
  // forever.
  close(fds[1]);
  HostileRun run;
  const bool read_all = read(fds[0], &run, sizeof run) == sizeof run;
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!read_all || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "hostile shape failed: %s\n", shape.name);
    std::exit(1);
  }
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  const bool write_corpus = argc == 3 && std::strcmp(argv[1], "--corpus") == 0;
  std::vector<std::string> xml_docs, json_docs;
  std::size_t xml_bytes = 0, json_bytes = 0;
  while (xml_bytes + json_bytes < 24'000'000) {
    // Between 10 and 40 items, the same number for all four formats of this turn. Turns go on
    // until the XML and JSON texts together reach 24 MB.
    const int items = 10 + static_cast<int>(rng() % 31);
    for (std::string d : {rss(items), atom(items), rdf(items)}) {
      xml_bytes += d.size();
      xml_docs.push_back(std::move(d));
    }
    json_docs.push_back(json_feed(items));
    json_bytes += json_docs.back().size();
  }
  if (write_corpus) {
    for (std::size_t i = 0; i < xml_docs.size(); ++i) {
      std::ofstream out(std::string(argv[2]) + "/" + std::to_string(i) + ".xml", std::ios::binary);
      out << xml_docs[i];
    }
    return 0;
  }
  const auto base = *kavri::url::Url::parse("https://news.example.com/feed");
  auto document = [&](const std::string& body) {
    FeedDocument d(base);
    d.body = body;
    return d;
  };
  std::vector<FeedDocument> xml_inputs, json_inputs;
  // The inputs are built ahead of the rounds, so copying the texts into documents is not part of
  // the corpus times.
  for (const auto& d : xml_docs) xml_inputs.push_back(document(d));
  for (const auto& d : json_docs) json_inputs.push_back(document(d));
  const auto now = kavri::rss::Clock::now();

  double best_floor = 1e9, best_ours = 1e9, best_json = 1e9;
  std::size_t items = 0;
  for (int round = 0; round < 7; ++round) {
    auto t = std::chrono::steady_clock::now();
    for (const auto& d : xml_docs) {
      xmlDocPtr doc = xmlReadMemory(d.data(), static_cast<int>(d.size()), nullptr, nullptr, 0);
      // Freeing the tree is inside the timing, as it is on our side, where each result is
      // destroyed at the end of its loop turn.
      xmlFreeDoc(doc);
    }
    best_floor = std::min(best_floor, seconds_since(t));
    t = std::chrono::steady_clock::now();
    // Starts again each round, so the printed count is that of one pass over the corpus and not of
    // seven.
    items = 0;
    for (const auto& d : xml_inputs) {
      auto r = kavri::rss::parse_feed_document(d, std::nullopt, now);
      if (!r.ok()) {
        std::fprintf(stderr, "parse failed: %s\n", r.error().message.c_str());
        return 1;
      }
      items += r->items.size();
    }
    best_ours = std::min(best_ours, seconds_since(t));
    t = std::chrono::steady_clock::now();
    for (const auto& d : json_inputs) {
      auto r = kavri::rss::parse_feed_document(d, std::nullopt, now);
      if (!r.ok()) return 1;
    }
    best_json = std::min(best_json, seconds_since(t));
  }
  const std::string heavy = entity_heavy();
  double best_heavy = 1e9;
  for (int round = 0; round < 3; ++round) {
    const auto t = std::chrono::steady_clock::now();
    // document(heavy) copies the text within the timed span, so this figure includes the copy.
    auto r = kavri::rss::parse_feed_document(document(heavy), std::nullopt, now);
    if (!r.ok()) {
      std::fprintf(stderr, "entity-heavy document failed: %s\n", r.error().message.c_str());
      return 1;
    }
    best_heavy = std::min(best_heavy, seconds_since(t));
  }
  double worst = 0;
  const char* worst_name = "";
  // The lines are kept and printed at the end. Nothing has gone to stdout before the children are
  // forked, so none of them inherits buffered output.
  std::vector<std::string> hostile_lines;
  for (const auto& shape : kHostileShapes) {
    const HostileRun run = run_hostile(shape, now);
    char line[400];
    std::snprintf(line, sizeof line, "hostile: %-55s %5.1f MB  %.3f s  peak +%.1f MB  (%s)",
                  shape.name, run.size_mb, run.seconds, run.peak_mb, run.outcome);
    hostile_lines.emplace_back(line);
    if (run.seconds > worst) {
      worst = run.seconds;
      worst_name = shape.name;
    }
  }
  const double mb = static_cast<double>(xml_bytes) / 1e6;
  std::printf("corpus: %zu XML documents (%.1f MB, %zu items), %zu JSON Feeds (%.1f MB)\n",
              xml_docs.size(), mb, items, json_docs.size(), static_cast<double>(json_bytes) / 1e6);
  std::printf("libxml2 parse:        %8.1f MB/s\n", mb / best_floor);
  std::printf("parse_feed_document:  %8.1f MB/s (XML), %.6f s per corpus\n", mb / best_ours,
              best_ours);
  std::printf("parse_feed_document:  %8.1f MB/s (JSON Feed)\n",
              static_cast<double>(json_bytes) / 1e6 / best_json);
  std::printf("entity-heavy document: %.1f MB, 1,000,000 named entities, %.3f s (%.1f MB/s)\n",
              static_cast<double>(heavy.size()) / 1e6, best_heavy,
              static_cast<double>(heavy.size()) / 1e6 / best_heavy);
  for (const auto& line : hostile_lines) std::printf("%s\n", line.c_str());
  // The ratio is above 1 when our parse is the faster: 0.10 s for libxml2 against 0.05 s for ours
  // gives 2.00.
  std::printf("goal feed_parse: %.2f (%.1f MB/s vs %.1f MB/s)\n", best_floor / best_ours,
              mb / best_ours, mb / best_floor);
  // One second divided by the slowest shape's best time: 0.25 s gives 4.00, and anything under 1
  // means a shape took longer than a second.
  std::printf("goal feed_hostile_worst: %.2f (%.3f s, %s, vs 1 s)\n", 1.0 / worst, worst,
              worst_name);
  return 0;
}
