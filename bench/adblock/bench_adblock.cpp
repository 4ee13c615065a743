// Builds the content blocker's engine from EasyList and EasyPrivacy and matches the shared
// request cases six times over. Prints one "measure" line per figure; bench/adblock/run sets
// them beside the reference engines' figures.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "content_blocker/filter_engine.h"
#include "json/parse.h"
#include "json/value.h"

using namespace kavri::content_blocker;

namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

const std::string& text_of(const kavri::json::Value& object, std::string_view key) {
  return object.find(key)->as_string();
}

double now_ns() {
  return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count());
}

// Takes a copy, so the caller's samples keep their order. An even count gives the upper of the two
// middle values (six values give index 3), and the list must not be empty.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Case {
  std::string url;
  std::string source;
  RequestType type;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: bench_adblock EASYLIST EASYPRIVACY REQUESTS\n");
    return 2;
  }
  std::vector<Case> cases;
  {
    auto parsed = kavri::json::parse_value(read_file(argv[3]));
    if (!parsed.ok()) {
      std::fprintf(stderr, "%s\n", parsed.error().message.c_str());
      return 1;
    }
    for (const kavri::json::Value& request : parsed->as_array()) {
      // A type name the blocker does not know becomes kOther, so the request is still matched.
      // text_of dereferences what find returns, so each request needs its type, url and sourceUrl.
      auto type = request_type_from_name(text_of(request, "type"));
      cases.push_back({text_of(request, "url"), text_of(request, "sourceUrl"),
                       type.value_or(RequestType::kOther)});
    }
  }

  std::vector<double> builds;
  size_t memory = 0;
  std::shared_ptr<const FilterEngine> engine;
  for (int round = 0; round < 5; ++round) {
    // The engine of the round before goes first; otherwise its heap would be counted in the
    // baseline and the difference below would come out too small.
    engine.reset();
    malloc_trim(0);
    size_t before = mallinfo2().uordblks;
    std::string easylist = read_file(argv[1]);
    std::string easyprivacy = read_file(argv[2]);
    std::string_view lists[] = {easylist, easyprivacy};
    double start = now_ns();
    engine = FilterEngine::build(lists);
    builds.push_back(now_ns() - start);
    // The list texts must be gone before the heap is read again, so that the difference holds the
    // engine and not its input. clear alone would keep the capacity; shrink_to_fit asks for it
    // back.
    easylist.clear();
    easylist.shrink_to_fit();
    easyprivacy.clear();
    easyprivacy.shrink_to_fit();
    memory = mallinfo2().uordblks - before;
  }

  std::vector<double> timer;
  // Times the clock itself: back-to-back readings with nothing between them, whose median is taken
  // off each match below, since a match may be short enough for the clock's cost to show.
  for (int i = 0; i < 10000; ++i) {
    double a = now_ns();
    timer.push_back(now_ns() - a);
  }
  double overhead = median(timer);

  std::vector<double> per_request;
  per_request.reserve(cases.size() * 6);
  size_t blocked = 0;
  for (int round = 0; round < 6; ++round) {
    for (const Case& c : cases) {
      double start = now_ns();
      bool block = engine->should_block(c.url, c.source, c.type);
      per_request.push_back(now_ns() - start - overhead);
      // Counted in the first round alone, so the figure is a number of cases and not six times
      // that.
      if (round == 0 && block) ++blocked;
    }
  }
  const FilterEngineStats& stats = engine->stats();
  std::printf("measure build_ms %.3f\n", median(builds) / 1e6);
  std::printf("measure match_ns %.1f\n", median(per_request));
  std::printf("measure memory_bytes %zu\n", memory);
  std::printf("measure blocked %zu\n", blocked);
  std::printf("info rules network=%zu cosmetic=%zu inert=%zu skipped=%zu engine_bytes=%zu\n",
              stats.network_rules, stats.cosmetic_rules, stats.inert_rules, stats.skipped_rules,
              stats.memory_bytes);
  return 0;
}
