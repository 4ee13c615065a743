// parse_feed_document over a generated corpus of realistic feeds (RSS 2.0, Atom, RDF, JSON Feed;
// items with article-sized HTML bodies), beside libxml2's own parse of the same XML bytes, and
// over an entity-heavy document (6.5 MB with a million HTML named entities, which must stay
// linear). Ends with: goal feed_parse: R (OURS vs REFERENCE), R = libxml2 time / our time on the
// XML documents (JSON Feed has no libxml2 floor and is reported on its own line). Each time is
// the best of seven interleaved rounds, so that a busy machine disturbs both sides alike.
// With `--corpus DIR` it only writes the XML documents to DIR (for the feedparser reference of
// bench/feeds/run) and prints nothing else.
#include <libxml/parser.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "rss/feed_document.h"

namespace {

using kavri::rss::FeedDocument;

std::mt19937 rng(7);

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

std::string rss(int items) {
  std::string d =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\" "
      "xmlns:content=\"http://purl.org/rss/1.0/modules/content/\"><channel>"
      "<title>" +
      words(3) + "</title><link>https://news.example.com/</link>";
  for (int i = 0; i < items; ++i) {
    const std::string body = article_html();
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

}  // namespace

int main(int argc, char** argv) {
  const bool write_corpus = argc == 3 && std::strcmp(argv[1], "--corpus") == 0;
  std::vector<std::string> xml_docs, json_docs;
  std::size_t xml_bytes = 0, json_bytes = 0;
  while (xml_bytes + json_bytes < 24'000'000) {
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
  for (const auto& d : xml_docs) xml_inputs.push_back(document(d));
  for (const auto& d : json_docs) json_inputs.push_back(document(d));
  const auto now = kavri::rss::Clock::now();

  double best_floor = 1e9, best_ours = 1e9, best_json = 1e9;
  std::size_t items = 0;
  for (int round = 0; round < 7; ++round) {
    auto t = std::chrono::steady_clock::now();
    for (const auto& d : xml_docs) {
      xmlDocPtr doc = xmlReadMemory(d.data(), static_cast<int>(d.size()), nullptr, nullptr, 0);
      xmlFreeDoc(doc);
    }
    best_floor = std::min(best_floor, seconds_since(t));
    t = std::chrono::steady_clock::now();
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
    auto r = kavri::rss::parse_feed_document(document(heavy), std::nullopt, now);
    if (!r.ok()) {
      std::fprintf(stderr, "entity-heavy document failed: %s\n", r.error().message.c_str());
      return 1;
    }
    best_heavy = std::min(best_heavy, seconds_since(t));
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
  std::printf("goal feed_parse: %.2f (%.1f MB/s vs %.1f MB/s)\n", best_floor / best_ours,
              mb / best_ours, mb / best_floor);
  return 0;
}
