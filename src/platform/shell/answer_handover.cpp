/*
 * Keeps large answers in memory under unguessable paths and gives out each part once. put cuts the
 * text, stores it behind a shared pointer and may start a deflating job for each part; take finds
 * the answer by path, marks the part as read and drops the answer with its last part. Parts and
 * jobs share ownership of the text, so their views outlive the map entry.
 */
#include "platform/shell/answer_handover.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <random>
#include <utility>

namespace kavri::platform {

std::string one_time_token() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device source;
  std::string token;
  for (int word = 0; word < 4; ++word) {
    // One 32-bit draw gives eight digits, lowest four bits first; four draws make the 32 digits.
    std::uint32_t bits = source();
    for (int digit = 0; digit < 8; ++digit, bits >>= 4) token += kHex[bits & 0xF];
  }
  return token;
}

std::vector<std::size_t> answer_cuts(std::string_view text, std::size_t count) {
  count = std::max<std::size_t>(count, 1);
  std::vector<std::size_t> cuts{0};
  for (std::size_t part = 1; part < count; ++part) {
    // Ten ASCII bytes in 3 parts are cut at 0, 3, 6 and 10: the last part takes the remainder.
    // Starting no earlier than the previous cut keeps the offsets in order when that one was moved
    // on, so in a very short text parts may be empty.
    std::size_t at = std::max(cuts.back(), text.size() / count * part);
    // A continuation byte (10xxxxxx) is never the start of a character.
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    cuts.push_back(at);
  }
  cuts.push_back(text.size());
  return cuts;
}

std::string AnswerPart::header() const {
  return std::to_string(index) + " " + std::to_string(count) + " " + std::to_string(bytes.size());
}

KeptAnswer AnswerHandover::put(std::string text) {
  std::string path = std::string(kAnswerPath) + one_time_token();
  while (answers_.contains(path)) path = std::string(kAnswerPath) + one_time_token();
  // Rounded down, so that no part is planned below kAnswerPartBytes unless the whole text is
  // smaller: 2.5 MiB gives 2 parts, 100 MiB is held to 8.
  const std::size_t parts =
      std::clamp<std::size_t>(text.size() / kAnswerPartBytes, 1, kAnswerParts);
  Kept kept;
  kept.cuts = answer_cuts(text, parts);
  kept.read.assign(parts, false);
  kept.left = parts;
  // Cuts and size are taken before the text is moved from below.
  const bool ahead = deflate_ahead_ && text.size() <= kDeflatedAheadBytes;
  kept.text = std::make_shared<const std::string>(std::move(text));
  if (ahead) {
    for (std::size_t part = 0; part < parts; ++part) {
      auto slot = std::make_shared<DeflatedAhead>();
      kept.deflated.push_back(slot);
      const std::string_view bytes =
          std::string_view(*kept.text)
              .substr(kept.cuts[part], kept.cuts[part + 1] - kept.cuts[part]);
      // The job holds the text: the page may be loaded anew, and the answer let go, meanwhile.
      deflate_ahead_([slot, text = kept.text, bytes] { slot->make(bytes); });
    }
  }
  answers_.emplace(path, std::move(kept));
  return KeptAnswer{std::move(path), parts};
}

std::optional<AnswerPart> AnswerHandover::take(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos || slash + 1 == path.size()) return std::nullopt;
  auto found = answers_.find(path.substr(0, slash));
  if (found == answers_.end()) return std::nullopt;
  const std::string_view digits = path.substr(slash + 1);
  std::size_t index = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  Kept& kept = found->second;
  // The whole segment must be a number: "3x" stops early and is refused, as is an index out of
  // range, overflowing or already read.
  if (error != std::errc() || end != digits.data() + digits.size() || index >= kept.read.size() ||
      kept.read[index]) {
    return std::nullopt;
  }
  kept.read[index] = true;
  AnswerPart part{kept.text,
                  std::string_view(*kept.text)
                      .substr(kept.cuts[index], kept.cuts[index + 1] - kept.cuts[index]),
                  index, kept.read.size(), nullptr};
  if (!kept.deflated.empty()) part.deflated = kept.deflated[index]->take();
  // The part already holds its own reference to the text, so erasing the answer here leaves its
  // bytes valid.
  if (--kept.left == 0) answers_.erase(found);
  return part;
}

}  // namespace kavri::platform
