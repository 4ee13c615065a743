#include "json/parse.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace kavri::json {
namespace {

// Byte order of keys, as std::string compares them, without a library call for the short keys
// that objects have as a rule.
bool key_less(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
  }
  return a.size() < b.size();
}

// Values are built on one stack shared by every open array and object, and keys on another, so
// that each container is allocated once at its final size and each value is moved once, from the
// stack into its container. Key strings on the stack keep their buffers between objects.
class ValueParser {
 public:
  explicit ValueParser(TextReader& in) : in_(in) {}

  // Reads one value and leaves it on top of the value stack.
  bool push_value() {
    const int c = in_.skip_white_space();
    switch (c) {
      case -1:
        return in_.fail_at_peek("EOF while parsing a value");
      case 'n':
        in_.eat();
        if (!in_.parse_ident("ull")) return false;
        values_.emplace_back();
        return true;
      case 't':
        in_.eat();
        if (!in_.parse_ident("rue")) return false;
        values_.emplace_back(true);
        return true;
      case 'f':
        in_.eat();
        if (!in_.parse_ident("alse")) return false;
        values_.emplace_back(false);
        return true;
      case '"':
        in_.eat();
        // Straight into its place on the stack: a text is copied once, from the input.
        return in_.parse_string(values_.emplace_back(std::string()).as_string());
      case '[':
        return array();
      case '{':
        return object();
      default:
        if (c == '-' || (c >= '0' && c <= '9')) {
          Number number;
          if (!in_.parse_number(number)) return false;
          switch (number.kind) {
            case Number::Kind::kUint:
              values_.emplace_back(number.u);
              break;
            case Number::Kind::kInt:
              values_.emplace_back(static_cast<long long>(number.i));
              break;
            case Number::Kind::kDouble:
              values_.emplace_back(number.d);
              break;
          }
          return true;
        }
        return in_.fail_at_peek("expected value");
    }
  }

  Value& top() { return values_.back(); }

 private:
  bool array() {
    if (!in_.enter_nested()) return false;
    in_.eat();
    const std::size_t base = values_.size();
    bool first = true;
    for (;;) {
      const int next = in_.next_element(first);
      if (next < 0) return false;
      if (next == 0) break;
      if (!push_value()) return false;
    }
    in_.leave_nested();
    if (!in_.end_array()) return false;
    Value::Array items(std::make_move_iterator(values_.begin() + static_cast<std::ptrdiff_t>(base)),
                       std::make_move_iterator(values_.end()));
    values_.resize(base);
    values_.emplace_back(std::move(items));
    return true;
  }

  bool object() {
    if (!in_.enter_nested()) return false;
    in_.eat();
    const std::size_t base = values_.size();
    const std::size_t key_base = key_count_;
    bool first = true;
    for (;;) {
      const int next = in_.next_key(first);
      if (next < 0) return false;
      if (next == 0) break;
      in_.eat();
      if (key_count_ == keys_.size()) keys_.emplace_back();
      if (!in_.parse_string(keys_[key_count_])) return false;
      ++key_count_;
      if (!in_.parse_colon() || !push_value()) return false;
    }
    in_.leave_nested();
    if (!in_.end_object()) return false;
    Value::Object members = sorted_members(base, key_base);
    values_.resize(base);
    key_count_ = key_base;
    values_.push_back(Value::from_sorted_members(std::move(members)));
    return true;
  }

  // The members gathered since BASE and KEY_BASE, sorted by key bytes; of a key given more than
  // once the last value stays. The sort moves indices, and each member moves once.
  Value::Object sorted_members(std::size_t base, std::size_t key_base) {
    const std::size_t n = key_count_ - key_base;
    Value::Object members;
    if (n == 0) return members;
    if (!same_shape(key_base, n)) find_order(key_base, n);
    members.reserve(kept_.size());
    for (const std::uint32_t i : kept_) {
      members.push_back(Member{std::move(keys_[key_base + i]), std::move(values_[base + i])});
    }
    return members;
  }

  // The elements of a list of records come with the same keys in the same order, so the order
  // found for the last object is tried first.
  bool same_shape(std::size_t key_base, std::size_t n) const {
    if (n != shape_.size()) return false;
    for (std::size_t i = 0; i < n; ++i) {
      if (keys_[key_base + i] != shape_[i]) return false;
    }
    return true;
  }

  // Sets kept_ to the indices of the members to keep, in key order, and remembers the shape.
  void find_order(std::size_t key_base, std::size_t n) {
    const auto key = [&](std::uint32_t i) -> std::string_view { return keys_[key_base + i]; };
    order_.resize(n);
    for (std::size_t i = 0; i < n; ++i) order_[i] = static_cast<std::uint32_t>(i);
    // A stable sort, so that equal keys keep their text order: insertion for the small objects
    // that are the rule, the library's merge sort for large ones.
    if (n > kSmallObject) {
      std::stable_sort(order_.begin(), order_.end(),
                       [&](std::uint32_t a, std::uint32_t b) { return key_less(key(a), key(b)); });
    } else {
      for (std::size_t i = 1; i < n; ++i) {
        const std::uint32_t moving = order_[i];
        if (!key_less(key(moving), key(order_[i - 1]))) continue;
        std::size_t j = i;
        while (j > 0 && key_less(key(moving), key(order_[j - 1]))) {
          order_[j] = order_[j - 1];
          --j;
        }
        order_[j] = moving;
      }
    }
    kept_.clear();
    for (std::size_t i = 0; i < n; ++i) {
      if (i + 1 < n && key(order_[i]) == key(order_[i + 1])) continue;
      kept_.push_back(order_[i]);
    }
    shape_.clear();
    if (n > kSmallObject) return;
    for (std::size_t i = 0; i < n; ++i) shape_.emplace_back(key(static_cast<std::uint32_t>(i)));
  }

  static constexpr std::size_t kSmallObject = 32;

  TextReader& in_;
  std::vector<Value> values_;
  std::vector<std::string> keys_;
  std::size_t key_count_ = 0;
  std::vector<std::uint32_t> order_;
  std::vector<std::uint32_t> kept_;
  // The keys, in text order, of the last small object whose order was found.
  std::vector<std::string> shape_;
};

}  // namespace

bool read_value(TextReader& in, Value& out) {
  ValueParser parser(in);
  if (!parser.push_value()) return false;
  out = std::move(parser.top());
  return true;
}

Result<Value> parse_value(std::string_view text) {
  TextReader in(text);
  Value value;
  if (!read_value(in, value) || !in.end_of_text()) return make_error(in.message());
  return value;
}

}  // namespace kavri::json
