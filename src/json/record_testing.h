// Helpers for tests of records built on this framework: a deterministic sample source and the
// round-trip check every record must pass (written, then read back by both sources, it equals
// itself).
#pragma once

#include <cstdint>
#include <string>

#include "json/json.h"

namespace kavri::json::testing {

// SplitMix64: a small deterministic stream of arbitrary numbers.
class SeededSource final : public SampleSource {
 public:
  explicit SeededSource(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() override {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }

 private:
  std::uint64_t state_;
};

template <typename R>
R sample(std::uint64_t seed) {
  SeededSource source(seed);
  R record{};
  kind::Record<R>::sample(record, source);
  return record;
}

// Empty when RECORD survives writing (compact and pretty) and reading back from the parsed value
// and from the text; otherwise what went wrong.
template <typename R>
std::string round_trip_failure(const R& record) {
  for (const Layout layout : {Layout::kCompact, Layout::kPretty}) {
    const std::string text = record_to_json(record, layout);
    auto parsed = parse_value(text);
    if (!parsed.ok()) return "written text does not parse: " + parsed.error().message + "\n" + text;
    auto from_value = record_from_value<R>(*parsed);
    if (!from_value.ok())
      return "value reader refused: " + from_value.error().message + "\n" + text;
    if (!(*from_value == record)) return "value reader changed the record\n" + text;
    auto moved = record_from_value<R>(Value(*parsed));
    if (!moved.ok()) return "moving value reader refused: " + moved.error().message + "\n" + text;
    if (!(*moved == record)) return "moving value reader changed the record\n" + text;
    auto from_text = record_from_text<R>(text);
    if (!from_text.ok()) return "text reader refused: " + from_text.error().message + "\n" + text;
    if (!(*from_text == record)) return "text reader changed the record\n" + text;
    if (record_to_json(*from_text, layout) != text) return "rewritten text differs\n" + text;
  }
  return {};
}

}  // namespace kavri::json::testing
