// The value kinds of record fields and command arguments. Each kind K gives
//   using Type;                                  the C++ type it reads into
//   static std::string_view expected();          what its errors say was expected
//   static bool from_value(const Value&, Type&, std::string& error);
//   static bool take_value(Value&, Type&, std::string& error);  (optional: moves texts out)
//   static bool from_text(TextReader&, Type&);   (errors stay in the reader)
//   static void write(Writer&, const Type&);
//   static void sample(Type&, SampleSource&);    an arbitrary value, for generated records
// A value of the wrong JSON kind gives "invalid type: {found}, expected {expected}"; an integer
// outside the kind's range gives "invalid value: {found}, expected {expected}".
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "json/messages.h"
#include "json/record.h"
#include "json/text_reader.h"
#include "json/value.h"
#include "json/writer.h"

namespace kavri::json::kind {

namespace detail {

// The result is false in every case, so a kind can return this call directly after finding a value
// of the wrong JSON kind.
inline bool fail_value(const Value& value, std::string_view expected, std::string& error) {
  error = invalid_type(describe_value(value), expected);
  return false;
}

// Skips white space; at the end of the text fails with "EOF while parsing a value".
inline int value_start(TextReader& in) {
  // The character is only looked at, not consumed: a caller that gets a non-negative result still
  // has to eat it before reading on.
  const int c = in.skip_white_space();
  if (c < 0) in.fail_at_peek("EOF while parsing a value");
  return c;
}

// Judges the first character alone. Whether a whole number follows is left to parse_number, so a
// true result here is no promise that the read succeeds.
inline bool starts_number(int c) { return c == '-' || (c >= '0' && c <= '9'); }

// Arbitrary text with the characters that stress the writer: escapes, controls, non-ASCII.
inline void sample_text(std::string& out, SampleSource& source) {
  // Pieces are appended whole, so a multi-byte sequence is never cut in two. The piece holding a
  // zero byte needs its explicit length, because a string_view made from the bare literal would
  // stop at that byte and be empty.
  static constexpr std::string_view kPieces[] = {"a",
                                                 "Z",
                                                 "0",
                                                 " ",
                                                 "\"",
                                                 "\\",
                                                 "/",
                                                 "\n",
                                                 "\t",
                                                 "\r",
                                                 "\b",
                                                 "\f",
                                                 std::string_view("\0", 1),
                                                 "\x01",
                                                 "\x1F",
                                                 "\x7F",
                                                 "id",
                                                 "\xD0\x9D\xD0\xBE\xD0\xB2",
                                                 "\xE2\x80\xA8",
                                                 "\xF0\x9F\x98\x80",
                                                 "\xEF\xBB\xBF",
                                                 "https://example.com/a?b=c&d"};
  out.clear();
  // Gives 0 to 11 pieces, so the empty text is among the samples.
  const std::uint64_t length = source.below(12);
  for (std::uint64_t i = 0; i < length; ++i) out += kPieces[source.below(std::size(kPieces))];
}

}  // namespace detail

// Reads a JSON string. from_value copies the text and leaves the tree intact, while take_value
// moves it, after which the tree's string must not be relied on.
struct Text {
  using Type = std::string;
  static std::string_view expected() { return "a string"; }
  static bool from_value(const Value& value, Type& out, std::string& error) {
    if (!value.is_string()) return detail::fail_value(value, expected(), error);
    out = value.as_string();
    return true;
  }
  static bool take_value(Value& value, Type& out, std::string& error) {
    if (!value.is_string()) return detail::fail_value(value, expected(), error);
    out = std::move(value.as_string());
    return true;
  }
  static bool from_text(TextReader& in, Type& out) {
    const int c = detail::value_start(in);
    if (c < 0) return false;
    if (c != '"') return in.fail_invalid_type(expected());
    // The opening quote is eaten here because parse_string starts with the first character of the
    // contents.
    in.eat();
    return in.parse_string(out);
  }
  static void write(Writer& out, const Type& value) { out.string_value(value); }
  static void sample(Type& out, SampleSource& source) { detail::sample_text(out, source); }
};

// Reads true or false. The first letter decides which word is expected, and the rest of that word
// must then match exactly.
struct Flag {
  using Type = bool;
  static std::string_view expected() { return "a boolean"; }
  static bool from_value(const Value& value, Type& out, std::string& error) {
    if (!value.is_bool()) return detail::fail_value(value, expected(), error);
    out = value.as_bool();
    return true;
  }
  static bool from_text(TextReader& in, Type& out) {
    const int c = detail::value_start(in);
    if (c < 0) return false;
    if (c == 't') {
      in.eat();
      out = true;
      // The "t" is already eaten, so only the remaining letters are compared. OUT is set before
      // the check and counts only when this returns true: "trye" leaves true in OUT but fails.
      return in.parse_ident("rue");
    }
    if (c == 'f') {
      in.eat();
      out = false;
      return in.parse_ident("alse");
    }
    return in.fail_invalid_type(expected());
  }
  static void write(Writer& out, const Type& value) { out.bool_value(value); }
  static void sample(Type& out, SampleSource& source) { out = source.below(2) == 1; }
};

// Declared without a body on purpose of use: an Integer over a type that has no specialization
// below fails to compile once its expected() is needed.
template <typename T>
struct IntegerName;
template <>
struct IntegerName<std::int64_t> {
  static constexpr std::string_view kText = "i64";
};
template <>
struct IntegerName<std::uint64_t> {
  static constexpr std::string_view kText = "u64";
};
template <>
struct IntegerName<std::int32_t> {
  static constexpr std::string_view kText = "i32";
};
template <>
struct IntegerName<std::uint32_t> {
  static constexpr std::string_view kText = "u32";
};
template <>
struct IntegerName<std::uint8_t> {
  static constexpr std::string_view kText = "u8";
};

// An integer kind: a JSON number without fraction or exponent within T's range.
template <typename T>
struct Integer {
  using Type = T;
  static std::string_view expected() { return IntegerName<T>::kText; }

  // Checks the upper bound in 64 unsigned bits, before narrowing, so no value can wrap. For u8 the
  // limit is 255: 255 is stored, and 256 gives an invalid value error and leaves OUT as it was.
  static bool from_unsigned(std::uint64_t number, Type& out, std::string& error) {
    if (number > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
      error = invalid_value(describe_uint(number), expected());
      return false;
    }
    out = static_cast<T>(number);
    return true;
  }
  static bool from_signed(std::int64_t number, Type& out, std::string& error) {
    // For an unsigned T the first test already refuses every negative number, so -1 fails for u8.
    // For a signed T the comparison is made in 64 bits: with i32, -2147483648 passes and
    // -2147483649 fails.
    if (number < 0 && (std::numeric_limits<T>::min() == 0 ||
                       number < static_cast<std::int64_t>(std::numeric_limits<T>::min()))) {
      error = invalid_value(describe_int(number), expected());
      return false;
    }
    // Only the lower bound has been checked so far; a number of zero or more goes through
    // from_unsigned for the upper one.
    if (number >= 0) return from_unsigned(static_cast<std::uint64_t>(number), out, error);
    out = static_cast<T>(number);
    return true;
  }

  // A number held as a double lands in the default case, so it is reported as a wrong type and not
  // as a value out of range.
  static bool from_value(const Value& value, Type& out, std::string& error) {
    switch (value.kind()) {
      case Value::Kind::kUint:
        return from_unsigned(value.as_uint(), out, error);
      case Value::Kind::kInt:
        return from_signed(value.as_int(), out, error);
      default:
        return detail::fail_value(value, expected(), error);
    }
  }
  // Unlike a wrong kind, which is seen at the first character, a range error is known only after
  // the whole number has been consumed. It is therefore raised with fail_here at the end, using
  // the same range checks as from_value.
  static bool from_text(TextReader& in, Type& out) {
    const int c = detail::value_start(in);
    if (c < 0) return false;
    if (!detail::starts_number(c)) return in.fail_invalid_type(expected());
    Number number;
    if (!in.parse_number(number)) return false;
    std::string error;
    bool ok = false;
    switch (number.kind) {
      case Number::Kind::kUint:
        ok = from_unsigned(number.u, out, error);
        break;
      case Number::Kind::kInt:
        ok = from_signed(number.i, out, error);
        break;
      // A fraction or exponent is refused by its form, even if the value is whole and would fit in
      // T.
      case Number::Kind::kDouble:
        error = invalid_type(describe_double(number.d), expected());
        break;
    }
    // When ok is true the right side is not evaluated, so the reader records no error.
    return ok || in.fail_here(std::move(error));
  }
  static void write(Writer& out, const Type& value) {
    if constexpr (std::numeric_limits<T>::is_signed) {
      out.int_value(value);
    } else {
      out.uint_value(value);
    }
  }
  static void sample(Type& out, SampleSource& source) {
    // The limits and zero get cases of their own, as random bits would seldom hit them in a wide
    // type. For an unsigned T the minimum is zero, so cases 0 and 2 agree. The default case keeps
    // the low bits of a 64-bit draw.
    switch (source.below(4)) {
      case 0:
        out = std::numeric_limits<T>::min();
        break;
      case 1:
        out = std::numeric_limits<T>::max();
        break;
      case 2:
        out = 0;
        break;
      default:
        out = static_cast<T>(source.next());
    }
  }
};

using I64 = Integer<std::int64_t>;
using U64 = Integer<std::uint64_t>;
using I32 = Integer<std::int32_t>;
using U32 = Integer<std::uint32_t>;
using U8 = Integer<std::uint8_t>;

// Any JSON number, as the nearest double. Written by the number form; not finite as null.
struct F64 {
  using Type = double;
  static std::string_view expected() { return "f64"; }
  static bool from_value(const Value& value, Type& out, std::string& error) {
    if (!value.is_number()) return detail::fail_value(value, expected(), error);
    out = value.number_as_double();
    return true;
  }
  static bool from_text(TextReader& in, Type& out) {
    const int c = detail::value_start(in);
    if (c < 0) return false;
    if (!detail::starts_number(c)) return in.fail_invalid_type(expected());
    Number number;
    if (!in.parse_number(number)) return false;
    // Whole numbers are accepted too, and large ones may lose precision: beyond 2^53 not every
    // integer has a double, so 9007199254740993 is read as 9007199254740992.
    switch (number.kind) {
      case Number::Kind::kUint:
        out = static_cast<double>(number.u);
        break;
      case Number::Kind::kInt:
        out = static_cast<double>(number.i);
        break;
      case Number::Kind::kDouble:
        out = number.d;
        break;
    }
    return true;
  }
  static void write(Writer& out, const Type& value) { out.double_value(value); }
  static void sample(Type& out, SampleSource& source) {
    static constexpr double kValues[] = {0.0,
                                         -0.0,
                                         1.0,
                                         1.25,
                                         -3.5,
                                         1e16,
                                         1.5e-7,
                                         1e-5,
                                         9007199254740993.0,
                                         5e-324,
                                         1.7976931348623157e308};
    // Half of the choices draw from the fixed list, because its zeros and extreme magnitudes would
    // hardly ever come out of random bits.
    if (source.below(2) == 0) {
      out = kValues[source.below(std::size(kValues))];
    } else {
      // Arbitrary finite bits.
      std::uint64_t bits = source.next();
      // An exponent field of all ones means infinity or NaN. Clearing bit 62, the highest exponent
      // bit, turns 0x7FF into 0x3FF, which gives a finite number between 1 and 2 in magnitude and
      // keeps the sign and fraction bits.
      if (((bits >> 52) & 0x7FF) == 0x7FF) bits &= ~(std::uint64_t{1} << 62);
      // Copying the bytes reinterprets the bits without breaking the aliasing rules, as a pointer
      // cast would.
      __builtin_memcpy(&out, &bits, sizeof out);
    }
  }
};

// K, or null. The object form reads an absent key as null when the field is optional.
template <typename K>
struct Optional {
  using Type = std::optional<typename K::Type>;
  // Errors name only the inner kind: a wrong value for an optional text is told "expected a
  // string", with no mention of null.
  static std::string_view expected() { return K::expected(); }
  static bool from_value(const Value& value, Type& out, std::string& error) {
    if (value.is_null()) {
      out.reset();
      return true;
    }
    // Reading into a separate object leaves OUT untouched when the inner kind fails.
    typename K::Type inner{};
    if (!K::from_value(value, inner, error)) return false;
    out = std::move(inner);
    return true;
  }
  static bool take_value(Value& value, Type& out, std::string& error) {
    if (value.is_null()) {
      out.reset();
      return true;
    }
    typename K::Type inner{};
    // Goes through take_or_copy because take_value is optional for a kind: Text has one, Flag and
    // Integer do not.
    if (!json::detail::take_or_copy<K>(value, inner, error)) return false;
    out = std::move(inner);
    return true;
  }
  static bool from_text(TextReader& in, Type& out) {
    // One character is enough to decide, since null is the only JSON value that begins with "n".
    // At the end of the text this test fails too, and the inner kind then reports the missing
    // value.
    if (in.skip_white_space() == 'n') {
      in.eat();
      out.reset();
      return in.parse_ident("ull");
    }
    typename K::Type inner{};
    if (!K::from_text(in, inner)) return false;
    out = std::move(inner);
    return true;
  }
  static void write(Writer& out, const Type& value) {
    if (value) {
      K::write(out, *value);
    } else {
      out.null_value();
    }
  }
  static void sample(Type& out, SampleSource& source) {
    if (source.below(3) == 0) {
      out.reset();
    } else {
      typename K::Type inner{};
      K::sample(inner, source);
      out = std::move(inner);
    }
  }
};

using OptionalText = Optional<Text>;

// True for the kinds whose value may be left out (an absent key reads as null).
template <typename K>
inline constexpr bool kIsOptional = false;
// decode_argument and decode_deferred_argument test this to answer an absent key with an empty
// optional instead of the missing key error.
template <typename K>
inline constexpr bool kIsOptional<Optional<K>> = true;
using OptionalI32 = Optional<I32>;

// A JSON array whose elements are each read by K, in order.
template <typename K>
struct List {
  using Type = std::vector<typename K::Type>;
  static std::string_view expected() { return "a sequence"; }
  static bool from_value(const Value& value, Type& out, std::string& error) {
    if (!value.is_array()) return detail::fail_value(value, expected(), error);
    const Value::Array& elements = value.as_array();
    out.clear();
    out.reserve(elements.size());
    // Each element is made where it is read, in one pass over the list's memory.
    for (const Value& element : elements) {
      // The element already sits in the list when its read fails, so the whole list is cleared:
      // after a failure here OUT is empty and never holds a half-read element.
      if (!K::from_value(element, out.emplace_back(), error)) {
        out.clear();
        return false;
      }
    }
    return true;
  }
  // A failure partway leaves VALUE damaged: the elements before the failing one have already been
  // moved out and reset. Callers must have given VALUE up whatever the result.
  static bool take_value(Value& value, Type& out, std::string& error) {
    if (!value.is_array()) return detail::fail_value(value, expected(), error);
    Value::Array& elements = value.as_array();
    out.clear();
    out.reserve(elements.size());
    for (Value& element : elements) {
      if (!json::detail::take_or_copy<K>(element, out.emplace_back(), error)) {
        out.clear();
        return false;
      }
      // What is left of a read element goes back at once, while its memory is still warm.
      element = Value();
    }
    return true;
  }
  static bool from_text(TextReader& in, Type& out) {
    const int c = detail::value_start(in);
    if (c < 0) return false;
    if (c != '[') return in.fail_invalid_type(expected());
    if (!in.enter_nested()) return false;
    // Taken before the bracket is eaten, because the counted lengths are looked up by the offset
    // of the list's opening bracket.
    const std::size_t at = in.offset();
    in.eat();
    out.clear();
    bool first = true;
    // A length counted when the text was checked beats a guess from the first element.
    std::size_t guessed = in.known_list_length(at, sizeof(typename K::Type));
    if (guessed > 0) out.reserve(guessed);
    for (;;) {
      // A negative result is a failure and zero the end of the array; otherwise the reader stands
      // at an element. An empty array thus leaves the loop without OUT ever growing.
      const int next = in.next_element(first);
      if (next < 0) return false;
      if (next == 0) break;
      const std::size_t start = in.offset();
      if (!K::from_text(in, out.emplace_back())) {
        out.clear();
        return false;
      }
      // Runs once, after the first element and only without a counted length. The bytes that
      // element took in the text serve as the measure for the rest. A guess of 1 is ignored, as
      // that element already has its place.
      if (out.size() == 1 && guessed == 0) {
        const std::size_t guess =
            in.guess_list_length(in.offset() - start, sizeof(typename K::Type));
        if (guess > 1) {
          out.reserve(guess);
          guessed = guess;
        }
      }
    }
    // A guess far too long gives its memory back.
    if (guessed > out.size()) {
      // With 1000 places reserved, 400 elements are under half, so the list asks to shrink; 600
      // elements keep the spare room. In both cases the reader is told of the unused part, here
      // 600 or 400 elements' worth of bytes.
      if (out.size() < guessed / 2) out.shrink_to_fit();
      in.give_back_guess((guessed - out.size()) * sizeof(typename K::Type));
    }
    // Balances enter_nested above. Only the successful path gets here; a failed read returns
    // without restoring the depth, so the reader should not be used to read on after a failure.
    in.leave_nested();
    return in.end_array();
  }
  static void write(Writer& out, const Type& value) {
    out.begin_array();
    for (const auto& element : value) K::write(out, element);
    out.end_array();
  }
  static void sample(Type& out, SampleSource& source) {
    // Gives 0 to 3 elements. Those kept from an earlier use are overwritten by the loop.
    out.resize(source.below(4));
    for (auto& element : out) K::sample(element, source);
  }
};

// A JSON object whose member values are each read by K; any text is a key. Kept sorted by key,
// so a written map comes out in one fixed order.
template <typename K>
struct Map {
  using Type = std::map<std::string, typename K::Type>;
  static std::string_view expected() { return "a map"; }
  static bool from_value(const Value& value, Type& out, std::string& error) {
    if (!value.is_object()) return detail::fail_value(value, expected(), error);
    out.clear();
    for (const Member& member : value.as_object()) {
      typename K::Type item{};
      if (!K::from_value(member.value, item, error)) {
        out.clear();
        return false;
      }
      // The hint makes insertion cheap when keys arrive in ascending order. With any other order
      // the map searches for the right place itself, so the result does not depend on it.
      out.emplace_hint(out.end(), member.key, std::move(item));
    }
    return true;
  }
  static bool take_value(Value& value, Type& out, std::string& error) {
    if (!value.is_object()) return detail::fail_value(value, expected(), error);
    out.clear();
    for (Member& member : value.as_object()) {
      typename K::Type item{};
      if (!json::detail::take_or_copy<K>(member.value, item, error)) {
        out.clear();
        return false;
      }
      // Moving the key as well as the value leaves the object's members unusable, including after
      // a later member fails, so VALUE cannot be read again.
      out.emplace_hint(out.end(), std::move(member.key), std::move(item));
    }
    return true;
  }
  static bool from_text(TextReader& in, Type& out) {
    const int c = detail::value_start(in);
    if (c < 0) return false;
    if (c != '{') return in.fail_invalid_type(expected());
    if (!in.enter_nested()) return false;
    in.eat();
    out.clear();
    bool first = true;
    // Declared outside the loop so that its buffer can be reused from one member to the next; the
    // map therefore gets a copy of the key.
    std::string key;
    for (;;) {
      const int next = in.next_key(first);
      if (next < 0) return false;
      if (next == 0) break;
      in.eat();
      typename K::Type item{};
      // The order matters, since each call continues where the one before it stopped, and the
      // first failure skips the rest and keeps its own error in the reader.
      if (!in.parse_string(key) || !in.parse_colon() || !K::from_text(in, item)) {
        out.clear();
        return false;
      }
      // A repeated key replaces the earlier value, as in the value tree: {"a":true,"a":false} read
      // as a FlagMap gives the single entry a = false.
      out.insert_or_assign(key, std::move(item));
    }
    in.leave_nested();
    return in.end_object();
  }
  static void write(Writer& out, const Type& value) {
    out.begin_object();
    for (const auto& [key, item] : value) {
      out.key(key);
      K::write(out, item);
    }
    out.end_object();
  }
  static void sample(Type& out, SampleSource& source) {
    out.clear();
    const std::uint64_t count = source.below(4);
    for (std::uint64_t i = 0; i < count; ++i) {
      std::string key;
      detail::sample_text(key, source);
      // If the same key is drawn twice, its entry is sampled again, so the map can end up with
      // fewer entries than count.
      K::sample(out[key], source);
    }
  }
};

using FlagMap = Map<Flag>;
using TextMap = Map<Text>;

// A nested record R, in object or array form (RecordTraits<R> gives its descriptor).
template <typename R>
struct Record {
  using Type = R;
  static const RecordDescriptor<R>& descriptor() { return RecordTraits<R>::descriptor(); }
  static std::string_view expected() { return descriptor().expected(); }
  static bool from_value(const Value& value, Type& out, std::string& error) {
    return read_record(descriptor(), value, out, error);
  }
  // The body matches from_value, but VALUE is not const here, which lets overload resolution
  // choose a read_record that moves texts out.
  static bool take_value(Value& value, Type& out, std::string& error) {
    return read_record(descriptor(), value, out, error);
  }
  static bool from_text(TextReader& in, Type& out) { return read_record(descriptor(), in, out); }
  static void write(Writer& out, const Type& value) { write_record(descriptor(), out, value); }
  static void sample(Type& out, SampleSource& source) { sample_record(descriptor(), out, source); }
};

// A choice among fixed texts, for an enum E whose values are 0, 1, 2, ... in the order of
// ChoiceTraits<E>::kNames. Specialize:
//   template <> struct json::kind::ChoiceTraits<WindowMode> {
//     static constexpr std::string_view kNames[] = {"windowed", "maximized", "fullscreen"};
//     static constexpr bool kAcceptsSingleKeyObject = true;
//   };
// A text that is not a name gives "unknown variant `{}`, expected ...". With
// kAcceptsSingleKeyObject, an object whose one key is a name and whose value is null is also
// read as that name.
template <typename E>
struct ChoiceTraits;

// Reads and writes an enum as one of its names. The position of a name in kNames is the enum's
// numeric value, so reordering either side alone changes what existing texts mean without any
// compile error.
template <typename E>
struct Choice {
  using Type = E;
  using Traits = ChoiceTraits<E>;
  static constexpr std::span<const std::string_view> names() { return Traits::kNames; }
  // The text is assembled from the names on each call, hence a string by value and not a view.
  static std::string expected_text() { return expected_one_of(names()); }

  // Compares exactly, including case, and leaves OUT alone when nothing matches. With the names
  // windowed, maximized and fullscreen, "maximized" is found at index 1 and becomes the enumerator
  // with value 1.
  static bool match(std::string_view text, Type& out) {
    for (std::size_t i = 0; i < names().size(); ++i) {
      if (names()[i] == text) {
        out = static_cast<E>(i);
        return true;
      }
    }
    return false;
  }

  // A string is settled first, whatever the traits say. Other kinds go on to the object form only
  // if the traits allow it; otherwise the error lists the accepted names.
  static bool from_value(const Value& value, Type& out, std::string& error) {
    if (value.is_string()) {
      if (match(value.as_string(), out)) return true;
      error = unknown_variant(value.as_string(), names());
      return false;
    }
    if (!Traits::kAcceptsSingleKeyObject) {
      error = invalid_type(describe_value(value), expected_text());
      return false;
    }
    if (!value.is_object()) return detail::fail_value(value, "string or map", error);
    const Value::Object& members = value.as_object();
    if (members.size() != 1) {
      error = invalid_value("map", "map with a single key");
      return false;
    }
    if (!match(members[0].key, out)) {
      error = unknown_variant(members[0].key, names());
      return false;
    }
    // OUT has been set by match at this point, so {"maximized":1} returns false with OUT already
    // changed. Callers may use OUT only after true.
    if (!members[0].value.is_null()) return detail::fail_value(members[0].value, "unit", error);
    return true;
  }

  static bool from_text(TextReader& in, Type& out) {
    const int c = in.skip_white_space();
    if (c < 0) return in.fail_at_peek("EOF while parsing a value");
    if (c == '"') {
      in.eat();
      return name_from_text(in, out);
    }
    // The wording differs from from_value, which reports an invalid type for the same input. A
    // deferred argument still gets the tree's wording, because decode_deferred_argument parses the
    // tree when the text read fails.
    if (c != '{' || !Traits::kAcceptsSingleKeyObject) return in.fail_at_peek("expected value");
    if (!in.enter_nested()) return false;
    in.eat();
    const int key = in.skip_white_space();
    if (key < 0) return in.fail_at_peek("EOF while parsing a value");
    if (key != '"') return in.fail_invalid_type("variant identifier");
    in.eat();
    if (!name_from_text(in, out) || !in.parse_colon()) return false;
    const int unit = in.skip_white_space();
    if (unit < 0) return in.fail_at_peek("EOF while parsing a value");
    // "unit" is the error's word for null, the one value allowed beside the name.
    if (unit != 'n') return in.fail_invalid_type("unit");
    in.eat();
    if (!in.parse_ident("ull")) return false;
    in.leave_nested();
    // Anything but the closing brace fails here, a comma included:
    // {"windowed":null,"maximized":null} gives "expected value", while from_value reports a map
    // with more than one key by asking for a single one.
    const int end = in.skip_white_space();
    if (end == '}') {
      in.eat();
      return true;
    }
    return in.fail_here(end < 0 ? "EOF while parsing an object" : "expected value");
  }

  // VALUE must be one of the named enumerators, since it is used as an index into the names
  // without a range check.
  static void write(Writer& out, const Type& value) {
    out.string_value(names()[static_cast<std::size_t>(value)]);
  }
  // Draws an index below the number of names, so there must be at least one name.
  static void sample(Type& out, SampleSource& source) {
    out = static_cast<E>(source.below(names().size()));
  }

 private:
  // Expects the opening quote to be eaten already. The plain string and the single key of the
  // object form both come through here, so they share the same matching and the same unknown
  // variant error.
  static bool name_from_text(TextReader& in, Type& out) {
    std::string_view text;
    if (!in.parse_string_view(text)) return false;
    if (match(text, out)) return true;
    return in.fail_here(unknown_variant(text, names()));
  }
};

}  // namespace kavri::json::kind
