/*
 * Collects messages that arrive in pieces, keyed by a random token: start() opens an entry,
 * append() grows it and finish() adds the last piece and moves the text out. A failed size check
 * in append() ends the message, so its token is unknown afterwards.
 */
#include "platform/shell/message_parts.h"

#include <algorithm>
#include <utility>

#include "platform/shell/answer_handover.h"

namespace kavri::platform {
namespace {

constexpr char kUnknown[] = "no message is being posted under this address";
constexpr char kTooLarge[] = "the message is larger than the host takes";

}  // namespace

Result<std::string> MessageParts::start(std::string_view first) {
  if (first.size() > max_bytes_) return make_error(kTooLarge);
  if (pending_.size() >= kMaxPending) {
    // The map is ordered by token, so age has to be read from the started counter.
    auto oldest = std::min_element(pending_.begin(), pending_.end(), [](auto& a, auto& b) {
      return a.second.started < b.second.started;
    });
    pending_.erase(oldest);
  }
  std::string token = one_time_token();
  while (pending_.contains(token)) token = one_time_token();
  pending_.emplace(token, Pending{started_++, std::string(first)});
  return token;
}

Status MessageParts::append(std::string_view token, std::string_view part) {
  auto found = pending_.find(token);
  if (found == pending_.end()) return make_error(kUnknown);
  std::string& text = found->second.text;
  // Subtracting cannot wrap, as stored text never exceeds max_bytes_. With a limit of 10 and 8
  // bytes held, a part of 3 is over the 2 left.
  if (part.size() > max_bytes_ - text.size()) {
    pending_.erase(found);
    return make_error(kTooLarge);
  }
  text += part;
  return {};
}

Result<std::string> MessageParts::finish(std::string_view token, std::string_view last) {
  KAVRI_TRY(append(token, last));
  // A successful append() leaves the entry in place, so this lookup finds it.
  auto found = pending_.find(token);
  std::string text = std::move(found->second.text);
  pending_.erase(found);
  return text;
}

}  // namespace kavri::platform
