// What both programs of the shell benchmark print and answer, so the driver reads them alike:
// "mark NAME NS" (NS on CLOCK_MONOTONIC, the clock the driver starts its programs by) and
// "report JSON", each on a line of its own on standard output.
#pragma once

#include <time.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace kavri::bench_shell {

inline std::uint64_t monotonic_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u +
         static_cast<std::uint64_t>(now.tv_nsec);
}

inline void print_mark(std::string_view name) {
  std::printf("mark %.*s %llu\n", static_cast<int>(name.size()), name.data(),
              static_cast<unsigned long long>(monotonic_ns()));
  std::fflush(stdout);
}

inline void print_report(std::string_view json) {
  std::printf("report %.*s\n", static_cast<int>(json.size()), json.data());
  std::fflush(stdout);
}

// The JSON text of a string of BYTES letters: the answer that is carried.
inline std::string blob_json(std::size_t bytes) {
  std::string out;
  out.reserve(bytes + 2);
  out.push_back('"');
  out.append(bytes, 'x');
  out.push_back('"');
  return out;
}

}  // namespace kavri::bench_shell
