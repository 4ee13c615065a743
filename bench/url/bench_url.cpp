// Our parser on the benchmark inputs: Url::parse(input, base) and its href, the same work as
// node_url.mjs does with Node's URL. Prints the nanoseconds per address of the best round.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "url/url.h"

// Exits with 2 when no input path is given and with 1 when a parse failed or no output was
// measured, so a number on standard output means that every parse in every round succeeded.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_url INPUTS.json [ROUNDS]\n");
    return 2;
  }
  std::ifstream file(argv[1]);
  auto json = nlohmann::json::parse(file);
  std::vector<std::pair<std::string, std::optional<std::string>>> inputs;
  for (const auto& pair : json) {
    // Copying the strings out of the JSON tree here keeps lookups and conversions out of the timed
    // rounds. A null second element becomes an empty optional, which selects the parse without a
    // base.
    inputs.emplace_back(
        pair[0].get<std::string>(),
        pair[1].is_null() ? std::nullopt : std::optional<std::string>(pair[1].get<std::string>()));
  }
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 30;
  // Summing the href sizes and testing the sum at the end gives the results a use, so the
  // optimiser cannot drop the work.
  std::size_t sink = 0;
  std::size_t failures = 0;
  auto round = [&] {
    for (const auto& [input, base] : inputs) {
      auto url = base ? kavri::url::Url::parse(input, *base) : kavri::url::Url::parse(input);
      if (url) {
        sink += url->href().size();
      } else {
        ++failures;
      }
    }
  };
  // Untimed rounds warm the caches and the allocator first.
  for (int i = 0; i < 5; ++i) round();
  double best = std::numeric_limits<double>::infinity();
  for (int i = 0; i < rounds; ++i) {
    auto start = std::chrono::steady_clock::now();
    round();
    std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    // The minimum is the round least disturbed by other activity on the machine.
    best = std::min(best, elapsed.count());
  }
  if (sink == 0 || failures != 0) {
    std::fprintf(stderr, "bench_url: %zu inputs failed to parse\n", failures);
    return 1;
  }
  std::printf("%.1f\n", best / static_cast<double>(inputs.size()));
  return 0;
}
