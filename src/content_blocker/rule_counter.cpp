#include "content_blocker/rule_counter.h"

#include <cstring>

#include "base/unicode_text.h"
#include "base/utf8.h"

namespace kavri::content_blocker {

uint64_t count_filter_rules(std::string_view text) {
  uint64_t count = 0;
  size_t start = 0;
  while (start < text.size()) {
    const void* hit = std::memchr(text.data() + start, '\n', text.size() - start);
    size_t end =
        hit ? static_cast<size_t>(static_cast<const char*>(hit) - text.data()) : text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // Most lines begin with a visible ASCII character; only the others need Unicode trimming.
    unsigned char first = line.empty() ? 0 : static_cast<unsigned char>(line.front());
    if (first <= 0x20 || first >= 0x80) {
      std::string_view trimmed = line;
      if (is_valid_utf8(line)) {
        trimmed = trim_unicode_white_space(line);
      } else {
        while (!trimmed.empty() && (trimmed.front() == ' ' || trimmed.front() == '\t')) {
          trimmed.remove_prefix(1);
        }
      }
      first = trimmed.empty() ? 0 : static_cast<unsigned char>(trimmed.front());
    }
    if (first != 0 && first != '!' && first != '[') ++count;
  }
  return count;
}

}  // namespace kavri::content_blocker
