// Hexadecimal digits both ways: the value of a digit of either case, and bytes written as digits
// (lower case for identifiers and escapes, upper case where percent-encoding asks for it).
#pragma once

#include <cstddef>
#include <string>

namespace kavri {

inline constexpr char kLowerHexDigits[] = "0123456789abcdef";
inline constexpr char kUpperHexDigits[] = "0123456789ABCDEF";

// 0 to 15 for a hexadecimal digit of either case, -1 for any other byte.
constexpr int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Appends BYTE as two digits of DIGITS (kLowerHexDigits or kUpperHexDigits).
inline void append_hex_byte(std::string& out, unsigned char byte,
                            const char* digits = kLowerHexDigits) {
  out.push_back(digits[byte >> 4]);
  out.push_back(digits[byte & 0xF]);
}

}  // namespace kavri
