/*
 * Turns booleans, 64-bit integers and doubles into stored text and reads them back from a map of
 * strings. Each getter looks its key up through one shared helper, which answers null for a
 * missing key, and the typed ones then parse by a strict grammar that trims no white space and
 * falls back to the caller's value. The number grammar stands apart, so that a caller can tell bad
 * text from a value.
 */
#include "state_store/setting_values.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "base/ascii.h"

namespace kavri::store {
namespace {

// The map is keyed by std::string, so the view is copied for the lookup. The answer points into
// SETTINGS and lasts only as long as that entry.
const std::string* find(const SettingsMap& settings, std::string_view key) {
  auto found = settings.find(std::string(key));
  return found == settings.end() ? nullptr : &found->second;
}

}  // namespace

std::string flag_setting_text(bool value) { return value ? "1" : "0"; }

std::string integer_setting_text(std::int64_t value) { return std::to_string(value); }

std::string number_setting_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  // Fixed notation makes tiny values long: 5e-324 takes 326 characters, more than the 309 digits
  // of the largest double, so 400 leaves room for a sign too.
  char buffer[400];
  auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (error != std::errc()) return "0";
  return std::string(buffer, end);
}

bool get_bool(const SettingsMap& settings, std::string_view key, bool fallback) {
  const std::string* value = find(settings, key);
  if (value == nullptr || value->size() != 1) return fallback;
  if (*value == "1") return true;
  if (*value == "0") return false;
  return fallback;
}

std::int64_t get_int(const SettingsMap& settings, std::string_view key, std::int64_t fallback) {
  const std::string* value = find(settings, key);
  if (value == nullptr) return fallback;
  std::string_view text = *value;
  bool negative = false;
  // from_chars takes no plus sign, so one sign is removed by hand; a second one, as in "+-5", then
  // fails the digit check.
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return fallback;
  for (char c : text) {
    if (!is_ascii_digit(c)) return fallback;
  }
  // Read the magnitude as unsigned so that the smallest integer fits as well.
  std::uint64_t magnitude = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (error != std::errc() || end != text.data() + text.size()) return fallback;
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (!negative) return magnitude <= kMax ? static_cast<std::int64_t>(magnitude) : fallback;
  // "-9223372036854775808" has the magnitude kMax + 1, whose negation would overflow on the signed
  // side, so it is answered directly. Anything further out gives the fallback, not a clamped
  // value.
  if (magnitude > kMax + 1) return fallback;
  return magnitude == kMax + 1 ? std::numeric_limits<std::int64_t>::min()
                               : -static_cast<std::int64_t>(magnitude);
}

// Writes *VALUE only on success. The sign is put back last, so "-1e-400" gives -0.0.
bool parse_setting_number(std::string_view text, double* value) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (equals_ignoring_ascii_case(text, "inf") || equals_ignoring_ascii_case(text, "infinity")) {
    *value = negative ? -std::numeric_limits<double>::infinity()
                      : std::numeric_limits<double>::infinity();
    return true;
  }
  if (equals_ignoring_ascii_case(text, "nan")) {
    *value = std::numeric_limits<double>::quiet_NaN();
    return true;
  }
  // Digits with at most one point and at least one digit, then an optional exponent.
  std::size_t i = 0;
  std::size_t digits = 0;
  std::size_t leading_digits = 0;  // integer digits after leading zeros, for out-of-range answers
  bool point = false;
  bool nonzero_seen = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (is_ascii_digit(c)) {
      ++digits;
      if (c != '0') nonzero_seen = true;
      // "0012.5" counts 2 here and "0.05" counts 0.
      if (!point && nonzero_seen) ++leading_digits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  std::int64_t exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool exponent_negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      exponent_negative = text[i] == '-';
      ++i;
    }
    std::size_t exponent_digits = 0;
    for (; i < text.size() && is_ascii_digit(text[i]); ++i, ++exponent_digits) {
      // Growth stops at six digits, so a long exponent cannot overflow while the loop still
      // consumes the rest: "1e12345678" leaves 123456.
      if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
    }
    if (exponent_digits == 0) return false;
    if (exponent_negative) exponent = -exponent;
  }
  if (i != text.size()) return false;
  double parsed = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // PARSED is not set by from_chars in this case, so the digits decide: "1e400" has 1 + 400 > 0
  // and gives infinity, "1e-400" has 1 - 400 and gives zero.
  if (error == std::errc::result_out_of_range) {
    // Too large for a double rounds to infinity, too small to zero.
    bool too_large = nonzero_seen && static_cast<std::int64_t>(leading_digits) + exponent > 0;
    parsed = too_large ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (error != std::errc() || end != text.data() + text.size()) {
    return false;
  }
  *value = negative ? -parsed : parsed;
  return true;
}

double get_float(const SettingsMap& settings, std::string_view key, double fallback) {
  const std::string* text = find(settings, key);
  double value = 0;
  // A stored "NaN" or "inf" is a valid number here, so it is returned and FALLBACK is not used.
  if (text == nullptr || !parse_setting_number(*text, &value)) return fallback;
  return value;
}

std::string get_text(const SettingsMap& settings, std::string_view key) {
  const std::string* value = find(settings, key);
  // A missing key and a stored empty text look the same to the caller.
  return value == nullptr ? std::string() : *value;
}

}  // namespace kavri::store
