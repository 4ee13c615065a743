/*
 * Builds, searches and edits JSON value trees. Object members stay in one vector sorted by key, so
 * lookup, insertion and removal each start with the same binary search. Members in arbitrary order
 * pass through normalize_members first, which sorts them and drops repeated keys. A null value
 * turns into an object or array on its first set or push_back.
 */
#include "json/value.h"

#include <algorithm>

namespace kavri::json {

Value::Value(const Value& other) { construct_from(other); }

Value& Value::operator=(const Value& other) {
  if (this != &other) {
    // Copying before anything is destroyed leaves this value intact if the copy throws, and lets
    // OTHER be a part of this very tree, as in assigning an array's own element to it.
    Value copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Value Value::empty_object() {
  Value value;
  value.kind_ = Kind::kObject;
  // No object_ lives in the union yet, so it is constructed in place rather than assigned; the
  // destructor later picks it by kind_.
  new (&value.object_) Object();
  return value;
}

Value Value::from_members(std::vector<Member> members) {
  normalize_members(members);
  Value value;
  value.kind_ = Kind::kObject;
  new (&value.object_) Object(std::move(members));
  return value;
}

Value Value::from_sorted_members(std::vector<Member> members) noexcept {
  // Looks for a neighbouring pair that is not strictly ascending, so a repeated key trips it as
  // well as a wrong order. With NDEBUG set the order is taken on faith.
  assert(std::adjacent_find(members.begin(), members.end(), [](const Member& x, const Member& y) {
           return !(x.key < y.key);
         }) == members.end());
  Value value;
  value.kind_ = Kind::kObject;
  new (&value.object_) Object(std::move(members));
  return value;
}

// Integers beyond 2^53 may round: 9007199254740993 gives 9007199254740992.0. A value that is no
// number gives 0.0.
double Value::number_as_double() const {
  switch (kind()) {
    case Kind::kInt:
      return static_cast<double>(as_int());
    case Kind::kUint:
      return static_cast<double>(as_uint());
    case Kind::kDouble:
      return as_double();
    default:
      return 0.0;
  }
}

namespace {

struct KeyLess {
  bool operator()(const Member& m, std::string_view key) const { return m.key < key; }
};

}  // namespace

const Value* Value::find(std::string_view key) const {
  if (!is_object()) return nullptr;
  const Object& members = as_object();
  const auto it = std::lower_bound(members.begin(), members.end(), key, KeyLess{});
  // The search gives the first key not less than KEY, which may be a greater one or the end, so
  // both are ruled out.
  return it != members.end() && it->key == key ? &it->value : nullptr;
}

Value* Value::find(std::string_view key) {
  return const_cast<Value*>(static_cast<const Value*>(this)->find(key));
}

// The returned reference lasts until the member vector is next changed. A value that is neither
// null nor an object fails the assertion in as_object.
Value& Value::set(std::string_view key, Value value) {
  if (is_null()) *this = empty_object();
  Object& members = as_object();
  const auto it = std::lower_bound(members.begin(), members.end(), key, KeyLess{});
  if (it != members.end() && it->key == key) {
    it->value = std::move(value);
    return it->value;
  }
  // The search stopped where KEY belongs, so inserting there keeps the order.
  return members.insert(it, Member{std::string(key), std::move(value)})->value;
}

bool Value::erase(std::string_view key) {
  if (!is_object()) return false;
  Object& members = as_object();
  const auto it = std::lower_bound(members.begin(), members.end(), key, KeyLess{});
  if (it == members.end() || it->key != key) return false;
  members.erase(it);
  return true;
}

void Value::push_back(Value value) {
  if (is_null()) *this = empty_array();
  as_array().push_back(std::move(value));
}

// Kinds must match first: the integer 1 and the double 1.0 differ. Doubles compare numerically, so
// 0.0 equals -0.0 and NaN equals nothing. Sorted members make objects equal whatever order their
// keys were given in.
bool operator==(const Value& a, const Value& b) {
  if (a.kind_ != b.kind_) return false;
  switch (a.kind_) {
    case Value::Kind::kNull:
      return true;
    case Value::Kind::kBool:
      return a.flag_ == b.flag_;
    case Value::Kind::kInt:
      return a.int_ == b.int_;
    case Value::Kind::kUint:
      return a.uint_ == b.uint_;
    case Value::Kind::kDouble:
      return a.double_ == b.double_;
    case Value::Kind::kString:
      return a.string_ == b.string_;
    case Value::Kind::kArray:
      return a.array_ == b.array_;
    case Value::Kind::kObject:
      return a.object_ == b.object_;
  }
  return false;
}

void normalize_members(std::vector<Member>& members) {
  const std::size_t n = members.size();
  if (n < 2) return;
  // Objects are small as a rule: an insertion sort keeps equal keys in text order and needs no
  // buffer; large ones go to the library's stable sort.
  if (n <= 32) {
    for (std::size_t i = 1; i < n; ++i) {
      if (!(members[i].key < members[i - 1].key)) continue;
      Member moving = std::move(members[i]);
      std::size_t j = i;
      // The strict comparison stops at an equal key, so a later duplicate stays behind the earlier
      // one.
      while (j > 0 && moving.key < members[j - 1].key) {
        members[j] = std::move(members[j - 1]);
        --j;
      }
      members[j] = std::move(moving);
    }
  } else {
    std::stable_sort(members.begin(), members.end(),
                     [](const Member& x, const Member& y) { return x.key < y.key; });
  }
  // Of each run of one key keep the last, which the text gave last.
  std::size_t out = 0;
  // For a=1, b=2, b=3 the first b is skipped because its neighbour has the same key, b=3 moves to
  // slot 1, and two members remain. OUT never passes I, so no unread member is overwritten.
  for (std::size_t i = 0; i < n; ++i) {
    if (i + 1 < n && members[i + 1].key == members[i].key) continue;
    if (out != i) members[out] = std::move(members[i]);
    ++out;
  }
  members.resize(out);
}

}  // namespace kavri::json
