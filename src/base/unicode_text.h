// Unicode text helpers: the White_Space property, trimming by it, and full lower-casing. The
// White_Space set is small and fixed, so it is our own; lower-casing uses ICU (root locale), which
// brings the multi-character mappings and the final-sigma rule.
#pragma once

#include <string>
#include <string_view>

namespace kavri {

// True for the characters with the Unicode White_Space property: U+0009..U+000D, U+0020, U+0085,
// U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F and U+3000.
bool is_unicode_white_space(char32_t c);

// TEXT without the White_Space characters at both ends (a view into TEXT).
std::string_view trim_unicode_white_space(std::string_view text);
// TEXT without the scalars TRIMMED takes at both ends (a view into TEXT).
std::string_view trim_scalars(std::string_view text, bool (*trimmed)(char32_t));

// True when nothing is left of TEXT after trimming.
bool is_blank(std::string_view text);

// Valid UTF-8 TEXT lower-cased by the full Unicode mapping of the root locale: multi-character
// mappings included, and a capital sigma at the end of a word becomes the final small sigma.
std::string to_lower_full(std::string_view text);

// Reuses one ICU case map for many calls on one thread (the folder-name check lowers every name).
class LowerCaser {
 public:
  LowerCaser();
  ~LowerCaser();
  LowerCaser(const LowerCaser&) = delete;
  LowerCaser& operator=(const LowerCaser&) = delete;

  // As to_lower_full, into OUT (replaced).
  void lower(std::string_view text, std::string& out);

 private:
  void* map_ = nullptr;  // an ICU UCaseMap
};

}  // namespace kavri
