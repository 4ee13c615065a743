/*
 * Parses JSON by recursive descent into a tree of Value, and builds the texts that reading errors
 * are made of. One Reader walks the text with a single cursor: each read function starts at the
 * first byte of its construct and leaves the cursor behind it. On a failure the message is stored
 * and false is passed up the call chain without moving the cursor, so run can report the place
 * where reading stopped. The line count and line start move along with the cursor in skip_space.
 */
#include "content_blocker/json_text.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace kavri::content_blocker::json {
namespace {

// The outermost value has depth 1 and the check refuses a container at depth 128, so 127 nested
// arrays pass and one more fails. This bounds the recursion, and with it the stack that a text can
// use.
constexpr int kMaxDepth = 128;

// Serves one text and one run, since the cursor and line state are not reset. It holds a view, so
// the text must stay alive until run returns.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  Result<Value> run() {
    skip_space();
    Value value;
    if (!read_value(value, 1)) return make_error(at(error_, position()));
    skip_space();
    // A second value is an error even after white space: `{} x` fails at column 4.
    if (i_ != text_.size()) return make_error(at("trailing characters", position()));
    return value;
  }

 private:
  // Line feeds occur only in white space (strings refuse raw control characters), so the line
  // is counted where white space is skipped.
  Position position() const { return Position{line_, i_ - line_start_ + 1}; }
  // Returns false so that callers can fail and return in one statement. The position is not stored
  // here; the cursor must already stand where the error is to be reported.
  bool fail(const char* message) {
    error_ = message;
    return false;
  }
  void skip_space() {
    while (i_ < text_.size() &&
           (text_[i_] == ' ' || text_[i_] == '\t' || text_[i_] == '\n' || text_[i_] == '\r')) {
      if (text_[i_] == '\n') {
        ++line_;
        // The offset of the new line's first byte, from which position() counts columns starting
        // at 1. Columns are bytes, so a two-byte character takes up two. A lone carriage return
        // does not start a line.
        line_start_ = i_ + 1;
      }
      ++i_;
    }
  }
  // `out` must be a fresh Value, because arrays and objects append to what it holds. The first
  // byte alone decides which reader runs.
  bool read_value(Value& out, int depth) {
    if (i_ == text_.size()) return fail("EOF while parsing a value");
    char c = text_[i_];
    bool ok;
    if (c == '{') {
      ok = read_object(out, depth);
    } else if (c == '[') {
      ok = read_array(out, depth);
    } else if (c == '"') {
      out.kind = Value::kString;
      ok = read_string(out.text);
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      ok = read_number(out);
    } else if (c == 't' || c == 'f' || c == 'n') {
      ok = read_word(out);
    } else {
      return fail("expected value");
    }
    // The end lies just behind the last byte: for the text `7` it is column 2. The record readers
    // use it as the position of their errors.
    if (ok) out.end = position();
    return ok;
  }
  bool read_word(Value& out) {
    std::string_view rest = text_.substr(i_);
    struct Word {
      std::string_view text;
      Value::Kind kind;
      bool value;
    };
    static constexpr Word kWords[] = {
        {"true", Value::kBool, true}, {"false", Value::kBool, false}, {"null", Value::kNull, false}};
    for (const Word& word : kWords) {
      if (word.text[0] != rest[0]) continue;
      // Compared byte by byte so that the cursor stops at the first wrong one: `trie` fails at
      // column 3. What follows a complete word is left to the caller, so `truex` reads as true and
      // then fails on the x.
      for (size_t k = 0; k < word.text.size(); ++k) {
        if (k >= rest.size()) {
          i_ += k;
          return fail("EOF while parsing a value");
        }
        if (rest[k] != word.text[k]) {
          i_ += k;
          return fail("expected ident");
        }
      }
      i_ += word.text.size();
      out.kind = word.kind;
      out.boolean = word.value;
      return true;
    }
    return fail("expected value");
  }
  // Checks the JSON grammar by hand before converting, because the strto functions also take forms
  // that JSON forbids, such as hexadecimal or `inf`.
  bool read_number(Value& out) {
    size_t start = i_;
    bool negative = text_[i_] == '-';
    if (negative) ++i_;
    if (i_ == text_.size() || text_[i_] < '0' || text_[i_] > '9') return fail("invalid number");
    // A leading zero ends the integer part. In `01` the number is 0 and the 1 is left behind,
    // where the caller refuses it.
    if (text_[i_] == '0') {
      ++i_;
    } else {
      while (i_ < text_.size() && text_[i_] >= '0' && text_[i_] <= '9') ++i_;
    }
    bool is_float = false;
    if (i_ < text_.size() && text_[i_] == '.') {
      is_float = true;
      ++i_;
      if (i_ == text_.size() || text_[i_] < '0' || text_[i_] > '9') return fail("invalid number");
      while (i_ < text_.size() && text_[i_] >= '0' && text_[i_] <= '9') ++i_;
    }
    if (i_ < text_.size() && (text_[i_] == 'e' || text_[i_] == 'E')) {
      is_float = true;
      ++i_;
      if (i_ < text_.size() && (text_[i_] == '+' || text_[i_] == '-')) ++i_;
      if (i_ == text_.size() || text_[i_] < '0' || text_[i_] > '9') return fail("invalid number");
      while (i_ < text_.size() && text_[i_] >= '0' && text_[i_] <= '9') ++i_;
    }
    // The strto functions need a terminated string, which a view into the text does not give.
    std::string digits(text_.substr(start, i_ - start));
    if (!is_float) {
      // strtoll and strtoull report overflow through errno but do not clear it on success, so an
      // old value would look like a failure. An integer that overflows falls through to the double
      // below: 18446744073709551616 becomes a kFloat.
      errno = 0;
      if (negative) {
        long long v = std::strtoll(digits.c_str(), nullptr, 10);
        if (errno == 0) {
          out.kind = Value::kInteger;
          out.integer = v;
          return true;
        }
      } else {
        unsigned long long v = std::strtoull(digits.c_str(), nullptr, 10);
        if (errno == 0) {
          if (v <= static_cast<unsigned long long>(INT64_MAX)) {
            out.kind = Value::kInteger;
            out.integer = static_cast<int64_t>(v);
          } else {
            out.kind = Value::kUnsigned;
            out.unsigned_ = v;
          }
          return true;
        }
      }
    }
    double v = std::strtod(digits.c_str(), nullptr);
    // An exponent that is too large, as in 1e999, gives infinity and is refused; one that is too
    // small ends at or near zero and is accepted.
    if (!std::isfinite(v)) return fail("number out of range");
    out.kind = Value::kFloat;
    out.number = v;
    return true;
  }
  // `cp` must not be a surrogate; read_string refuses or joins those first. U+20AC takes the
  // three-byte branch and becomes E2 82 AC.
  static void append_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  // Takes exactly four digits in either case, so `00e9` gives 233. On a bad digit the cursor stays
  // on it.
  bool read_hex4(uint32_t& out) {
    out = 0;
    for (int k = 0; k < 4; ++k) {
      if (i_ == text_.size()) return fail("EOF while parsing a string");
      char c = text_[i_];
      uint32_t digit;
      if (c >= '0' && c <= '9') {
        digit = static_cast<uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        digit = static_cast<uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        digit = static_cast<uint32_t>(c - 'A' + 10);
      } else {
        return fail("unexpected end of hex escape");
      }
      out = out * 16 + digit;
      ++i_;
    }
    return true;
  }
  // One UTF-8 sequence starting at i_, checked.
  bool copy_utf8(std::string& out) {
    unsigned char c = static_cast<unsigned char>(text_[i_]);
    // Length by lead byte, with 0 for bytes that cannot start a sequence: continuation bytes, C0
    // and C1, which would encode ASCII in two bytes, and F5 upwards, which lie beyond Unicode.
    size_t length = c < 0xC2 ? 0 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF5 ? 4 : 0;
    if (length == 0 || i_ + length > text_.size()) return fail("invalid unicode code point");
    // Keeps the payload bits of the lead byte: the mask is 1F for two bytes, 0F for three and 07
    // for four.
    uint32_t cp = c & (0xFF >> (length + 1));
    for (size_t k = 1; k < length; ++k) {
      unsigned char t = static_cast<unsigned char>(text_[i_ + k]);
      if ((t & 0xC0) != 0x80) return fail("invalid unicode code point");
      cp = (cp << 6) | (t & 0x3F);
    }
    // Refuses what the lead byte alone does not reveal: longer forms than needed, such as E0 80 80
    // for 0, encoded surrogates, and values above 10FFFF. Two-byte sequences need no such test
    // because their lead starts at C2.
    if ((length == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (length == 4 && (cp < 0x10000 || cp > 0x10FFFF))) {
      return fail("invalid unicode code point");
    }
    out.append(text_.substr(i_, length));
    i_ += length;
    return true;
  }
  bool read_string(std::string& out) {
    ++i_;
    out.clear();
    while (true) {
      if (i_ == text_.size()) return fail("EOF while parsing a string");
      unsigned char c = static_cast<unsigned char>(text_[i_]);
      if (c == '"') {
        ++i_;
        return true;
      }
      if (c < 0x20) return fail("control character (\\u0000-\\u001F) found while parsing a string");
      if (c >= 0x80) {
        if (!copy_utf8(out)) return false;
        continue;
      }
      if (c != '\\') {
        out.push_back(static_cast<char>(c));
        ++i_;
        continue;
      }
      ++i_;
      if (i_ == text_.size()) return fail("EOF while parsing a string");
      char e = text_[i_++];
      switch (e) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
          uint32_t cp;
          if (!read_hex4(cp)) return false;
          // A low surrogate is valid only as the second half of a pair, which is consumed below,
          // so one met here stands alone.
          if (cp >= 0xDC00 && cp <= 0xDFFF) return fail("invalid unicode code point");
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (i_ + 1 >= text_.size() || text_[i_] != '\\' || text_[i_ + 1] != 'u') {
              return fail("lone leading surrogate in hex escape");
            }
            i_ += 2;
            uint32_t low;
            if (!read_hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return fail("lone leading surrogate in hex escape");
            // Each half carries ten bits. For D83D and DE00 that is 10000 + F400 + 200 = 1F600, in
            // hexadecimal.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          append_utf8(out, cp);
          break;
        }
        default:
          // The escape letter was already consumed; stepping back makes the error point at it.
          --i_;
          return fail("invalid escape");
      }
    }
  }
  bool read_array(Value& out, int depth) {
    if (depth >= kMaxDepth) return fail("recursion limit exceeded");
    out.kind = Value::kArray;
    ++i_;
    skip_space();
    if (i_ < text_.size() && text_[i_] == ']') {
      ++i_;
      return true;
    }
    while (true) {
      skip_space();
      if (i_ == text_.size()) return fail("EOF while parsing a list");
      // The element is read in place to avoid a copy. The reference stays valid during the
      // recursion, because deeper levels append to the child's vectors and not to this one.
      out.items.emplace_back();
      if (!read_value(out.items.back(), depth + 1)) return false;
      skip_space();
      if (i_ == text_.size()) return fail("EOF while parsing a list");
      if (text_[i_] == ']') {
        ++i_;
        return true;
      }
      if (text_[i_] != ',') return fail("expected `,` or `]`");
      ++i_;
      skip_space();
      // Caught here to give `[1,]` its own message; otherwise read_value would see the bracket and
      // answer "expected value". A text that ends after the comma goes round the loop to the EOF
      // error.
      if (i_ < text_.size() && text_[i_] == ']') return fail("trailing comma");
    }
  }
  // Members are appended in text order and repeated keys are kept, which lets record_fields detect
  // them.
  bool read_object(Value& out, int depth) {
    if (depth >= kMaxDepth) return fail("recursion limit exceeded");
    out.kind = Value::kObject;
    ++i_;
    skip_space();
    if (i_ < text_.size() && text_[i_] == '}') {
      ++i_;
      return true;
    }
    while (true) {
      skip_space();
      if (i_ == text_.size()) return fail("EOF while parsing an object");
      if (text_[i_] != '"') return fail("key must be a string");
      std::string key;
      if (!read_string(key)) return false;
      skip_space();
      if (i_ == text_.size()) return fail("EOF while parsing an object");
      if (text_[i_] != ':') return fail("expected `:`");
      ++i_;
      skip_space();
      out.members.emplace_back(std::move(key), Value());
      if (!read_value(out.members.back().second, depth + 1)) return false;
      skip_space();
      if (i_ == text_.size()) return fail("EOF while parsing an object");
      if (text_[i_] == '}') {
        ++i_;
        return true;
      }
      if (text_[i_] != ',') return fail("expected `,` or `}`");
      ++i_;
      skip_space();
      if (i_ < text_.size() && text_[i_] == '}') return fail("trailing comma");
    }
  }

  std::string_view text_;
  size_t i_ = 0;
  size_t line_ = 1;
  size_t line_start_ = 0;
  std::string error_;
};

}  // namespace

// The tree owns copies of its strings, so the input may go away once this returns.
Result<Value> parse(std::string_view text) { return Reader(text).run(); }

std::string at(const std::string& message, Position position) {
  return message + " at line " + std::to_string(position.line) + " column " +
         std::to_string(position.column);
}

void append_quoted(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (unsigned char c : text) {
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\b': out.append("\\b"); break;
      case '\t': out.append("\\t"); break;
      case '\n': out.append("\\n"); break;
      case '\f': out.append("\\f"); break;
      case '\r': out.append("\\r"); break;
      default:
        if (c < 0x20) {
          out.append("\\u00");
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 15]);
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out.push_back('"');
}

std::string describe(const Value& value) {
  switch (value.kind) {
    case Value::kNull: return "null";
    case Value::kBool: return std::string("boolean `") + (value.boolean ? "true" : "false") + "`";
    case Value::kInteger: return "integer `" + std::to_string(value.integer) + "`";
    case Value::kUnsigned: return "integer `" + std::to_string(value.unsigned_) + "`";
    case Value::kFloat: {
      char buffer[64];
      // Whole numbers below 1e16 are printed with one decimal, so that 3.0 does not look like an
      // integer. Others get 17 significant digits, enough to identify the double: 0.1 shows as
      // 0.10000000000000001.
      if (value.number == std::floor(value.number) && std::fabs(value.number) < 1e16) {
        std::snprintf(buffer, sizeof buffer, "%.1f", value.number);
      } else {
        std::snprintf(buffer, sizeof buffer, "%.17g", value.number);
      }
      return std::string("floating point `") + buffer + "`";
    }
    case Value::kString: {
      std::string out = "string ";
      append_quoted(out, value.text);
      return out;
    }
    case Value::kArray: return "sequence";
    case Value::kObject: return "map";
  }
  return "value";
}

}  // namespace kavri::content_blocker::json
