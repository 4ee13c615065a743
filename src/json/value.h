// The JSON value tree: what the shell parses a command's arguments into and what record readers
// read from. An object keeps its members sorted by the bytes of their keys, each key once (a key
// given twice in the parsed text keeps its last value). Integers are kept apart from doubles:
// a non-negative integer is `kUint`, a negative one `kInt`, anything with a fraction or an
// exponent (and any integer beyond the 64-bit ranges) is `kDouble`.
#pragma once

#include <cassert>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavri::json {

struct Member;

class Value {
 public:
  enum class Kind : std::uint8_t { kNull, kBool, kInt, kUint, kDouble, kString, kArray, kObject };
  using Array = std::vector<Value>;
  // Sorted by key bytes, keys unique. Build objects through set() or from_members() to keep that.
  using Object = std::vector<Member>;

  Value() noexcept : uint_(0) {}                // null
  Value(std::nullptr_t) noexcept : uint_(0) {}  // NOLINT: implicit, reads as JSON null
  Value(bool flag) noexcept : kind_(Kind::kBool), flag_(flag) {}                       // NOLINT
  Value(int number) noexcept : Value(static_cast<long long>(number)) {}                // NOLINT
  Value(long number) noexcept : Value(static_cast<long long>(number)) {}               // NOLINT
  Value(long long number) noexcept;                                                    // NOLINT
  Value(unsigned number) noexcept : Value(static_cast<unsigned long long>(number)) {}  // NOLINT
  Value(unsigned long number) noexcept
      : Value(static_cast<unsigned long long>(number)) {}                           // NOLINT
  Value(unsigned long long number) noexcept : kind_(Kind::kUint), uint_(number) {}  // NOLINT
  Value(double number) noexcept : kind_(Kind::kDouble), double_(number) {}          // NOLINT
  Value(std::string text) noexcept;                                                 // NOLINT
  Value(std::string_view text) : Value(std::string(text)) {}                        // NOLINT
  Value(const char* text) : Value(std::string(text)) {}                             // NOLINT
  Value(Array elements) noexcept;                                                   // NOLINT

  Value(const Value& other);
  Value(Value&& other) noexcept;
  Value& operator=(const Value& other);
  Value& operator=(Value&& other) noexcept;
  ~Value();

  static Value empty_array() { return Value(Array{}); }
  static Value empty_object();
  // An object from members in any order; a repeated key keeps the last of its values.
  static Value from_members(std::vector<Member> members);
  // An object from MEMBERS already sorted by key bytes with each key once (the parser's case).
  static Value from_sorted_members(std::vector<Member> members) noexcept;

  Kind kind() const { return kind_; }
  bool is_null() const { return kind_ == Kind::kNull; }
  bool is_bool() const { return kind_ == Kind::kBool; }
  bool is_string() const { return kind_ == Kind::kString; }
  bool is_array() const { return kind_ == Kind::kArray; }
  bool is_object() const { return kind_ == Kind::kObject; }
  bool is_number() const {
    return kind_ == Kind::kInt || kind_ == Kind::kUint || kind_ == Kind::kDouble;
  }

  // Accessors for the kind at hand; asking for another kind is a programming error.
  bool as_bool() const { return assert_kind(Kind::kBool), flag_; }
  std::int64_t as_int() const { return assert_kind(Kind::kInt), int_; }
  std::uint64_t as_uint() const { return assert_kind(Kind::kUint), uint_; }
  double as_double() const { return assert_kind(Kind::kDouble), double_; }
  // Any number as the nearest double.
  double number_as_double() const;
  const std::string& as_string() const { return assert_kind(Kind::kString), string_; }
  std::string& as_string() { return assert_kind(Kind::kString), string_; }
  const Array& as_array() const { return assert_kind(Kind::kArray), array_; }
  Array& as_array() { return assert_kind(Kind::kArray), array_; }
  const Object& as_object() const { return assert_kind(Kind::kObject), object_; }
  Object& as_object() { return assert_kind(Kind::kObject), object_; }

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
  void assert_kind(Kind kind) const {
    assert(kind_ == kind);
    (void)kind;
  }
  void destroy() noexcept;
  // Copies or moves OTHER's content into this value, which holds nothing.
  template <typename Source>
  void construct_from(Source&& other);

  Kind kind_ = Kind::kNull;
  // The members of Value's own kinds are only touched by functions defined where Member is
  // complete (below and in value.cpp).
  union {
    bool flag_;
    std::int64_t int_;
    std::uint64_t uint_;
    double double_;
    std::string string_;
    Array array_;
    Object object_;
  };
};

struct Member {
  std::string key;
  Value value;

  friend bool operator==(const Member&, const Member&) = default;
};

inline Value::Value(long long number) noexcept {
  if (number >= 0) {
    kind_ = Kind::kUint;
    uint_ = static_cast<std::uint64_t>(number);
  } else {
    kind_ = Kind::kInt;
    int_ = static_cast<std::int64_t>(number);
  }
}

inline Value::Value(std::string text) noexcept : kind_(Kind::kString), string_(std::move(text)) {}

inline Value::Value(Array elements) noexcept : kind_(Kind::kArray), array_(std::move(elements)) {}

inline void Value::destroy() noexcept {
  switch (kind_) {
    case Kind::kString:
      string_.~basic_string();
      break;
    case Kind::kArray:
      array_.~vector();
      break;
    case Kind::kObject:
      object_.~vector();
      break;
    default:
      break;
  }
  kind_ = Kind::kNull;
}

template <typename Source>
void Value::construct_from(Source&& other) {
  kind_ = other.kind_;
  switch (kind_) {
    case Kind::kString:
      new (&string_) std::string(std::forward<Source>(other).string_);
      break;
    case Kind::kArray:
      new (&array_) Array(std::forward<Source>(other).array_);
      break;
    case Kind::kObject:
      new (&object_) Object(std::forward<Source>(other).object_);
      break;
    case Kind::kBool:
      flag_ = other.flag_;
      break;
    case Kind::kInt:
      int_ = other.int_;
      break;
    case Kind::kDouble:
      double_ = other.double_;
      break;
    default:
      uint_ = other.uint_;
      break;
  }
}

inline Value::Value(Value&& other) noexcept { construct_from(std::move(other)); }

inline Value& Value::operator=(Value&& other) noexcept {
  if (this != &other) {
    destroy();
    construct_from(std::move(other));
  }
  return *this;
}

inline Value::~Value() { destroy(); }

// Sorts MEMBERS by key bytes and keeps, of each repeated key, the last value given.
void normalize_members(std::vector<Member>& members);

}  // namespace kavri::json
