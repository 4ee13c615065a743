// Reading and writing the library snapshot. Ours, as a save_persisted_state message takes it: the
// arguments object checked by every rule of the value parser and kept as its text, then the
// snapshot read from that text into records, with every type check and error text of the reader
// (a text the record readers stop on is parsed into a value tree for the tree's exact answer);
// and records -> compact text. References, on the same bytes
// and the same records: nlohmann::json (a document tree, then the records from it, and back), and
// for the read also simdjson's DOM (its tape, then the same records filled with every value's type
// checked). Fair because each side turns the same text into the same records (checked equal
// before timing) and keeps the best of the same number of rounds; simdjson is given its padded
// copy of the text and a parser kept across reads, its best case, while ours also reads the
// command's arguments object around the snapshot. Last, the growth of the snapshot read plus its
// checks from a library to one ten times larger in feeds, articles and bodies alike, so that a
// reader linear in its input scores 1: the small library is read ten times in a row within one
// timing, so that both timings last about as long and meet the machine's load alike (a short one
// would more often slip between two disturbances than a long one).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "json/deferred_object.h"
#include "json/json.h"
#include "nlohmann_reference.h"
#include "simdjson_reference.h"
#include "state_store/records_snapshot.h"
#include "state_store/snapshot_checks.h"
#include "synthetic_library.h"

namespace {

using Clock = std::chrono::steady_clock;

// The best of ROUNDS runs of each work, in seconds. The works take turns round by round, so
// that the state of the heap and the load of the machine weigh on each alike (one work's rounds
// all in a row would leave its memory warm for itself, or fragmented for the next).
std::vector<double> best_seconds(int rounds, const std::vector<std::function<void()>>& works) {
  std::vector<double> best(works.size(), 1e30);
  for (int i = 0; i < rounds; ++i) {
    for (std::size_t w = 0; w < works.size(); ++w) {
      const auto start = Clock::now();
      works[w]();
      best[w] = std::min(best[w], std::chrono::duration<double>(Clock::now() - start).count());
    }
  }
  return best;
}

void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "bench_json: %s\n", what);
    std::exit(1);
  }
}

// The command's arguments object around a snapshot text, as the page sends it.
std::string as_arguments(const std::string& state_text) { return "{\"state\":" + state_text + "}"; }

// What the bridge and the command do with a large message's arguments: check the object and
// keep its text, then read the snapshot from it.
kavri::Result<kavri::store::PersistedState> read_state(const std::string& arguments_text) {
  kavri::json::TextReader in(arguments_text);
  // The message's own bytes stay where they are, as the bridge keeps them.
  const std::shared_ptr<const void> owner(&arguments_text, [](const void*) {});
  auto deferred = kavri::json::defer_object(in, owner);
  require(deferred.has_value() && in.end_of_text(), "arguments do not parse");
  return kavri::json::decode_deferred_argument<
      kavri::json::kind::Record<kavri::store::PersistedState>>(
      *deferred, kavri::store::kSaveStateCommand, "state");
}

// Read the snapshot and check it: what save_persisted_state does first.
std::function<void()> read_and_check(const std::string& arguments_text) {
  return [&arguments_text] {
    auto state = read_state(arguments_text);
    require(state.ok(), "snapshot does not read");
    require(kavri::store::validate_state_snapshot(*state).ok(), "snapshot fails its checks");
  };
}

}  // namespace

int main() {
  using kavri::store::PersistedState;
  const PersistedState library = kavri::bench::synthetic_library(10000, 100000, 50);
  const std::string text = kavri::store::persisted_state_to_json(library);
  const double megabytes = static_cast<double>(text.size()) / (1024.0 * 1024.0);
  std::printf("library: %zu feeds, %zu articles, %.1f MB of JSON\n", library.feeds.size(),
              library.articles.size(), megabytes);
  require(kavri::bench::nlohmann_write_state(library) == text, "the two writers differ");
  require(kavri::bench::nlohmann_read_state(text) == library,
          "the reference reads another library");

  const simdjson::padded_string padded(text);
  simdjson::dom::parser parser;
  require(kavri::bench::simdjson_read_state(parser, padded) == library,
          "simdjson reads another library");

  const std::string arguments = as_arguments(text);
  const int rounds = 5;
  {
    auto state = read_state(arguments);
    require(state.ok() && *state == library, "ours reads another library");
  }
  const std::vector<double> reads = best_seconds(
      rounds, {[&] {
                 auto state = read_state(arguments);
                 require(state.ok() && state->articles.size() == library.articles.size(),
                         "read failed");
               },
               [&] {
                 const PersistedState state = kavri::bench::nlohmann_read_state(text);
                 require(state.articles.size() == library.articles.size(), "reference read failed");
               },
               [&] {
                 const auto state = kavri::bench::simdjson_read_state(parser, padded);
                 require(state && state->articles.size() == library.articles.size(),
                         "simdjson read failed");
               }});
  const double ours_read = reads[0];
  const double reference_read = reads[1];
  const double simdjson_read = reads[2];
  const std::vector<double> writes = best_seconds(
      rounds, {[&] {
                 const std::string out = kavri::store::persisted_state_to_json(library);
                 require(out.size() == text.size(), "write failed");
               },
               [&] {
                 const std::string out = kavri::bench::nlohmann_write_state(library);
                 require(out.size() == text.size(), "reference write failed");
               }});
  const double ours_write = writes[0];
  const double reference_write = writes[1];
  std::printf("read:  ours %.0f MB/s, nlohmann::json %.0f MB/s, simdjson DOM %.0f MB/s\n",
              megabytes / ours_read, megabytes / reference_read, megabytes / simdjson_read);
  std::printf("write: ours %.0f MB/s, nlohmann::json %.0f MB/s\n", megabytes / ours_write,
              megabytes / reference_write);

  const PersistedState small = kavri::bench::synthetic_library(1000, 10000, 5);
  const std::string small_arguments = as_arguments(kavri::store::persisted_state_to_json(small));
  std::printf("small library: %zu feeds, %zu articles, %.1f MB (1/%.2f of the large one)\n",
              small.feeds.size(), small.articles.size(),
              static_cast<double>(small_arguments.size()) / (1024.0 * 1024.0),
              static_cast<double>(arguments.size()) / static_cast<double>(small_arguments.size()));
  const auto small_ten_times = [read = read_and_check(small_arguments)] {
    for (int i = 0; i < 10; ++i) read();
  };
  const std::vector<double> checks =
      best_seconds(rounds, {small_ten_times, read_and_check(arguments)});
  const double small_checks = checks[0] / 10.0;
  const double large_checks = checks[1];
  std::printf(
      "read + checks: %.3f s for 1,000 feeds and 10,000 articles, %.3f s for 10,000 and "
      "100,000\n",
      small_checks, large_checks);

  std::printf("goal json_read: %.2f (%.3f s vs %.3f s)\n", reference_read / ours_read, ours_read,
              reference_read);
  std::printf("goal json_read_simdjson: %.2f (%.3f s vs %.3f s)\n", simdjson_read / ours_read,
              ours_read, simdjson_read);
  std::printf("goal json_write: %.2f (%.3f s vs %.3f s)\n", reference_write / ours_write,
              ours_write, reference_write);
  std::printf("goal checks_linear: %.2f (%.3f s vs %.3f s)\n", 10.0 * small_checks / large_checks,
              large_checks, 10.0 * small_checks);
  return 0;
}
