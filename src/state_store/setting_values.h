// The text forms of the values in the settings table, and the readers that turn a stored text
// back into a value. A reader never fails: a missing key or a text outside its grammar gives the
// caller's default, and no range is applied.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kavri::store {

using SettingsMap = std::unordered_map<std::string, std::string>;

// Written forms.
std::string flag_setting_text(bool value);             // "1" or "0"
std::string integer_setting_text(std::int64_t value);  // signed decimal
// The shortest decimal that reads back as the same double, never with an exponent; "NaN", "inf"
// and "-inf" for the values that are not finite.
std::string number_setting_text(double value);

// Readers.
bool get_bool(const SettingsMap& settings, std::string_view key, bool fallback);
std::int64_t get_int(const SettingsMap& settings, std::string_view key, std::int64_t fallback);
double get_float(const SettingsMap& settings, std::string_view key, double fallback);
std::string get_text(const SettingsMap& settings, std::string_view key);

// The grammar of get_float: the value of TEXT, or false when TEXT is not a number.
bool parse_setting_number(std::string_view text, double* value);

}  // namespace kavri::store
