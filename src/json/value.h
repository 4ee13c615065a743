// The JSON value tree: what the shell parses a command's arguments into and what record readers
// read from. An object keeps its members sorted by the bytes of their keys, each key once (a key
// given twice in the parsed text keeps its last value). Integers are kept apart from doubles:
// a non-negative integer is `kUint`, a negative one `kInt`, anything with a fraction or an
// exponent (and any integer beyond the 64-bit ranges) is `kDouble`.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kavri::json {

struct Member;

class Value {
 public:
  enum class Kind : std::uint8_t { kNull, kBool, kInt, kUint, kDouble, kString, kArray, kObject };
  using Array = std::vector<Value>;
  // Sorted by key bytes, keys unique. Build objects through set() or from_members() to keep that.
  using Object = std::vector<Member>;

  Value() = default;                 // null
  Value(std::nullptr_t) {}           // NOLINT: implicit, reads as JSON null
  Value(bool flag) : data_(flag) {}  // NOLINT
  Value(int number) : Value(static_cast<long long>(number)) {}                     // NOLINT
  Value(long number) : Value(static_cast<long long>(number)) {}                    // NOLINT
  Value(long long number);                                                         // NOLINT
  Value(unsigned number) : data_(static_cast<std::uint64_t>(number)) {}            // NOLINT
  Value(unsigned long number) : data_(static_cast<std::uint64_t>(number)) {}       // NOLINT
  Value(unsigned long long number) : data_(static_cast<std::uint64_t>(number)) {}  // NOLINT
  Value(double number) : data_(number) {}                                          // NOLINT
  Value(std::string text) : data_(std::move(text)) {}                              // NOLINT
  Value(std::string_view text) : data_(std::string(text)) {}                       // NOLINT
  Value(const char* text) : data_(std::string(text)) {}                            // NOLINT
  Value(Array elements) : data_(std::move(elements)) {}                            // NOLINT

  static Value empty_array() { return Value(Array{}); }
  static Value empty_object();
  // An object from members in any order; a repeated key keeps the last of its values.
  static Value from_members(std::vector<Member> members);

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool is_null() const { return kind() == Kind::kNull; }
  bool is_bool() const { return kind() == Kind::kBool; }
  bool is_string() const { return kind() == Kind::kString; }
  bool is_array() const { return kind() == Kind::kArray; }
  bool is_object() const { return kind() == Kind::kObject; }
  bool is_number() const {
    return kind() == Kind::kInt || kind() == Kind::kUint || kind() == Kind::kDouble;
  }

  // Accessors for the kind at hand (checked only by assertions in debug builds).
  bool as_bool() const { return std::get<bool>(data_); }
  std::int64_t as_int() const { return std::get<std::int64_t>(data_); }
  std::uint64_t as_uint() const { return std::get<std::uint64_t>(data_); }
  double as_double() const { return std::get<double>(data_); }
  // Any number as the nearest double.
  double number_as_double() const;
  const std::string& as_string() const { return std::get<std::string>(data_); }
  std::string& as_string() { return std::get<std::string>(data_); }
  const Array& as_array() const { return std::get<Array>(data_); }
  Array& as_array() { return std::get<Array>(data_); }
  const Object& as_object() const { return std::get<Object>(data_); }
  Object& as_object() { return std::get<Object>(data_); }

  // The member of an object under KEY, or nullptr (also when this is not an object).
  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
  // Sets KEY of an object (a null value becomes an empty object first), replacing an old value.
  Value& set(std::string_view key, Value value);
  // Removes KEY from an object; false when there was no such member.
  bool erase(std::string_view key);
  // Appends to an array (a null value becomes an empty array first).
  void push_back(Value value);

  friend bool operator==(const Value& a, const Value& b);

 private:
  std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, std::string, Array,
               Object>
      data_;
};

struct Member {
  std::string key;
  Value value;

  friend bool operator==(const Member&, const Member&) = default;
};

// Sorts MEMBERS by key bytes and keeps, of each repeated key, the last value given.
void normalize_members(std::vector<Member>& members);

}  // namespace kavri::json
