#include "platform/shell/answer_handover.h"

#include <cstdint>
#include <random>
#include <utility>

namespace kavri::platform {

std::string one_time_token() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device source;
  std::string token;
  for (int word = 0; word < 4; ++word) {
    std::uint32_t bits = source();
    for (int digit = 0; digit < 8; ++digit, bits >>= 4) token += kHex[bits & 0xF];
  }
  return token;
}

std::string AnswerHandover::put(std::string text) {
  std::string path = std::string(kAnswerPath) + one_time_token();
  while (answers_.contains(path)) path = std::string(kAnswerPath) + one_time_token();
  answers_.emplace(path, std::move(text));
  return path;
}

std::optional<std::string> AnswerHandover::take(std::string_view path) {
  auto found = answers_.find(path);
  if (found == answers_.end()) return std::nullopt;
  std::string text = std::move(found->second);
  answers_.erase(found);
  return text;
}

}  // namespace kavri::platform
