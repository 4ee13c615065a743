#include "json/parse.h"

#include <iterator>
#include <vector>

namespace kavri::json {
namespace {

class ValueParser {
 public:
  explicit ValueParser(TextReader& in) : in_(in) {}

  bool value(Value& out) {
    const int c = in_.skip_white_space();
    switch (c) {
      case -1:
        return in_.fail_at_peek("EOF while parsing a value");
      case 'n':
        in_.eat();
        if (!in_.parse_ident("ull")) return false;
        out = Value();
        return true;
      case 't':
        in_.eat();
        if (!in_.parse_ident("rue")) return false;
        out = Value(true);
        return true;
      case 'f':
        in_.eat();
        if (!in_.parse_ident("alse")) return false;
        out = Value(false);
        return true;
      case '"': {
        in_.eat();
        std::string text;
        if (!in_.parse_string(text)) return false;
        out = Value(std::move(text));
        return true;
      }
      case '[':
        return array(out);
      case '{':
        return object(out);
      default:
        if (c == '-' || (c >= '0' && c <= '9')) {
          Number number;
          if (!in_.parse_number(number)) return false;
          switch (number.kind) {
            case Number::Kind::kUint:
              out = Value(number.u);
              break;
            case Number::Kind::kInt:
              out = Value(static_cast<long long>(number.i));
              break;
            case Number::Kind::kDouble:
              out = Value(number.d);
              break;
          }
          return true;
        }
        return in_.fail_at_peek("expected value");
    }
  }

 private:
  bool array(Value& out) {
    if (!in_.enter_nested()) return false;
    in_.eat();
    // Elements gather on one shared stack, so each array is allocated once at its final size.
    const std::size_t base = elements_.size();
    bool first = true;
    for (;;) {
      const int next = in_.next_element(first);
      if (next < 0) return false;
      if (next == 0) break;
      Value element;
      if (!value(element)) return false;
      elements_.push_back(std::move(element));
    }
    in_.leave_nested();
    if (!in_.end_array()) return false;
    Value::Array items(
        std::make_move_iterator(elements_.begin() + static_cast<std::ptrdiff_t>(base)),
        std::make_move_iterator(elements_.end()));
    elements_.resize(base);
    out = Value(std::move(items));
    return true;
  }

  bool object(Value& out) {
    if (!in_.enter_nested()) return false;
    in_.eat();
    const std::size_t base = members_.size();
    bool first = true;
    for (;;) {
      const int next = in_.next_key(first);
      if (next < 0) return false;
      if (next == 0) break;
      in_.eat();
      Member member;
      if (!in_.parse_string(member.key) || !in_.parse_colon() || !value(member.value)) return false;
      members_.push_back(std::move(member));
    }
    in_.leave_nested();
    if (!in_.end_object()) return false;
    std::vector<Member> items(
        std::make_move_iterator(members_.begin() + static_cast<std::ptrdiff_t>(base)),
        std::make_move_iterator(members_.end()));
    members_.resize(base);
    out = Value::from_members(std::move(items));
    return true;
  }

  TextReader& in_;
  std::vector<Value> elements_;
  std::vector<Member> members_;
};

}  // namespace

bool read_value(TextReader& in, Value& out) { return ValueParser(in).value(out); }

Result<Value> parse_value(std::string_view text) {
  TextReader in(text);
  Value value;
  if (!read_value(in, value) || !in.end_of_text()) return make_error(in.message());
  return value;
}

}  // namespace kavri::json
