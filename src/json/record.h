// The record framework: a record type is described once by a table of its fields (JSON key,
// value kind, presence, in declaration order) and that table drives every reader and writer of
// the record, from a parsed value and from JSON text alike.
//
// How a record is read:
// - object form: members are matched to fields by key, exactly and byte for byte; unknown keys
//   are skipped with their values; from text a field given twice fails with "duplicate field";
//   after the last member the first required field not given fails with "missing field";
//   optional fields not given are null, defaulted ones keep the record's own default (the member
//   initializer of the struct, so a descriptor never repeats a default);
// - array form: the elements are the fields in declaration order; a missing element takes its
//   default when its field is defaulted, otherwise "invalid length {position}, expected struct X
//   with N elements"; too many elements give "invalid length {count}, expected fewer elements in
//   array" from a value, "trailing characters" or "trailing comma" from text;
// - the first wrong value ends the reading; no partial record survives.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "json/messages.h"
#include "json/text_reader.h"
#include "json/value.h"
#include "json/writer.h"

namespace kavri::json {

enum class Presence : std::uint8_t {
  kRequired,   // must be given, as a value of its kind
  kOptional,   // the kind accepts null; an absent key is null; the array form still needs it
  kDefaulted,  // an absent key or a missing trailing element keeps the record's default
};

// A source of arbitrary values for generated records (round-trip tests and fuzzing).
class SampleSource {
 public:
  virtual ~SampleSource() = default;
  virtual std::uint64_t next() = 0;
  std::uint64_t below(std::uint64_t bound) { return bound == 0 ? 0 : next() % bound; }
};

template <typename R>
struct Field {
  std::string_view key;
  Presence presence;
  bool (*from_value)(const Value& value, R& record, std::string& error);
  // The same, moving texts out of VALUE instead of copying them.
  bool (*take_value)(Value& value, R& record, std::string& error);
  bool (*from_text)(TextReader& in, R& record);
  void (*write)(Writer& out, const R& record);
  void (*sample)(R& record, SampleSource& source);
};

namespace detail {

template <typename K>
concept TakesValue = requires(Value& value, typename K::Type& out, std::string& error) {
  { K::take_value(value, out, error) } -> std::same_as<bool>;
};

// Reads VALUE by kind K, moving its texts when the kind can.
template <typename K>
bool take_or_copy(Value& value, typename K::Type& out, std::string& error) {
  if constexpr (TakesValue<K>) {
    return K::take_value(value, out, error);
  } else {
    return K::from_value(value, out, error);
  }
}

template <auto Pointer>
struct MemberOf;
template <typename R, typename M, M R::*Pointer>
struct MemberOf<Pointer> {
  using Record = R;
  using Type = M;
};

}  // namespace detail

// The field of record member POINTER, read and written by kind K (kinds.h).
template <auto Pointer, typename K>
Field<typename detail::MemberOf<Pointer>::Record> field(std::string_view key,
                                                        Presence presence = Presence::kRequired) {
  using R = typename detail::MemberOf<Pointer>::Record;
  static_assert(std::is_same_v<typename detail::MemberOf<Pointer>::Type, typename K::Type>,
                "the kind must read and write the member's own type");
  return Field<R>{
      key,
      presence,
      [](const Value& value, R& record, std::string& error) {
        return K::from_value(value, record.*Pointer, error);
      },
      [](Value& value, R& record, std::string& error) {
        return detail::take_or_copy<K>(value, record.*Pointer, error);
      },
      [](TextReader& in, R& record) { return K::from_text(in, record.*Pointer); },
      [](Writer& out, const R& record) { K::write(out, record.*Pointer); },
      [](R& record, SampleSource& source) { K::sample(record.*Pointer, source); },
  };
}

template <typename R>
class RecordDescriptor {
 public:
  // NAME is the record's name in error texts ("Folder" gives "struct Folder").
  RecordDescriptor(std::string_view name, std::vector<Field<R>> fields)
      : name_(name),
        expected_("struct " + std::string(name)),
        array_form_(array_form_text(name, fields.size())),
        fields_(std::move(fields)) {
    by_key_.resize(fields_.size());
    for (std::size_t i = 0; i < fields_.size(); ++i) by_key_[i] = static_cast<std::uint8_t>(i);
    std::sort(by_key_.begin(), by_key_.end(),
              [&](std::uint8_t a, std::uint8_t b) { return fields_[a].key < fields_[b].key; });
  }

  std::string_view name() const { return name_; }
  // "struct Name": what an error expects where the record should stand.
  const std::string& expected() const { return expected_; }
  // "struct Name with N elements": what a too short array form expects.
  const std::string& array_form() const { return array_form_; }
  std::span<const Field<R>> fields() const { return fields_; }
  // Field indices in ascending byte order of their keys.
  std::span<const std::uint8_t> by_key() const { return by_key_; }

  // The index of the field whose key is KEY, or -1. Members usually come in declaration order,
  // so the field after HINT is tried first.
  int find(std::string_view key, int hint) const {
    const int n = static_cast<int>(fields_.size());
    const int next = hint + 1;
    if (next < n && fields_[static_cast<std::size_t>(next)].key == key) return next;
    for (int i = 0; i < n; ++i) {
      if (fields_[static_cast<std::size_t>(i)].key == key) return i;
    }
    return -1;
  }

 private:
  std::string name_;
  std::string expected_;
  std::string array_form_;
  std::vector<Field<R>> fields_;
  std::vector<std::uint8_t> by_key_;
};

// Specialize for each record type:
//   template <> struct json::RecordTraits<Folder> {
//     static const RecordDescriptor<Folder>& descriptor();
//   };
template <typename R>
struct RecordTraits;

namespace detail {

inline std::uint64_t bit(std::size_t index) { return std::uint64_t{1} << index; }

template <typename R>
bool check_missing(const RecordDescriptor<R>& record, std::uint64_t given, std::string_view* key) {
  const auto fields = record.fields();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if ((given & bit(i)) == 0 && fields[i].presence == Presence::kRequired) {
      *key = fields[i].key;
      return false;
    }
  }
  return true;
}

}  // namespace detail

// ---- From a parsed value. Each reader has a copying form (const value) and a moving form
// (a value the caller gives up, whose texts move into the record).

namespace detail {

template <typename R, typename V>
bool read_field(const Field<R>& field, V& value, R& out, std::string& error) {
  if constexpr (std::is_const_v<V>) {
    return field.from_value(value, out, error);
  } else {
    return field.take_value(value, out, error);
  }
}

template <typename R, typename Members>
bool read_members(const RecordDescriptor<R>& record, Members& members, R& out, std::string& error) {
  const auto fields = record.fields();
  const auto order = record.by_key();
  std::uint64_t given = 0;
  std::size_t f = 0;
  // Both the members and the field keys are sorted by bytes: one merging pass matches them.
  for (auto& member : members) {
    while (f < order.size() && fields[order[f]].key < member.key) ++f;
    if (f == order.size()) break;
    const Field<R>& field = fields[order[f]];
    if (field.key != member.key) continue;
    if (!read_field(field, member.value, out, error)) return false;
    given |= bit(order[f]);
    ++f;
  }
  std::string_view missing;
  if (!check_missing(record, given, &missing)) {
    error = missing_field(missing);
    return false;
  }
  return true;
}

template <typename R, typename Elements>
bool read_elements(const RecordDescriptor<R>& record, Elements& elements, R& out,
                   std::string& error) {
  const auto fields = record.fields();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i < elements.size()) {
      if (!read_field(fields[i], elements[i], out, error)) return false;
    } else if (fields[i].presence != Presence::kDefaulted) {
      error = invalid_length(i, record.array_form());
      return false;
    }
  }
  if (elements.size() > fields.size()) {
    error = invalid_length(elements.size(), kFewerElements);
    return false;
  }
  return true;
}

template <typename R, typename V>
bool read_any_form(const RecordDescriptor<R>& record, V& value, R& out, std::string& error) {
  if (value.is_object()) return read_members(record, value.as_object(), out, error);
  if (value.is_array()) return read_elements(record, value.as_array(), out, error);
  error = invalid_type(describe_value(value), record.expected());
  return false;
}

}  // namespace detail

// An object goes to the object form, an array to the array form; anything else is refused with
// "invalid type: {found}, expected struct Name".
template <typename R>
bool read_record(const RecordDescriptor<R>& record, const Value& value, R& out,
                 std::string& error) {
  return detail::read_any_form(record, value, out, error);
}
template <typename R>
bool read_record(const RecordDescriptor<R>& record, Value& value, R& out, std::string& error) {
  return detail::read_any_form(record, value, out, error);
}

// ---- From JSON text.

template <typename R>
bool read_object_form(const RecordDescriptor<R>& record, TextReader& in, R& out) {
  if (!in.enter_nested()) return false;
  in.eat();
  const auto fields = record.fields();
  std::uint64_t given = 0;
  bool first = true;
  int hint = -1;
  for (;;) {
    const int next = in.next_key(first);
    if (next < 0) return false;
    if (next == 0) break;
    in.eat();
    std::string_view key;
    if (!in.parse_string_view(key)) return false;
    const int index = record.find(key, hint);
    if (index < 0) {
      if (!in.parse_colon() || !in.skip_value()) return false;
      continue;
    }
    const auto& field = fields[static_cast<std::size_t>(index)];
    if ((given & detail::bit(static_cast<std::size_t>(index))) != 0) {
      in.skip_white_space();
      return in.fail_here(duplicate_field(field.key));
    }
    if (!in.parse_colon() || !field.from_text(in, out)) return false;
    given |= detail::bit(static_cast<std::size_t>(index));
    hint = index;
  }
  in.leave_nested();
  std::string_view missing;
  if (!detail::check_missing(record, given, &missing)) {
    in.end_object();
    return in.fail_here(missing_field(missing));
  }
  return in.end_object();
}

template <typename R>
bool read_array_form(const RecordDescriptor<R>& record, TextReader& in, R& out) {
  if (!in.enter_nested()) return false;
  in.eat();
  const auto fields = record.fields();
  bool first = true;
  bool ended = false;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!ended) {
      const int next = in.next_element(first);
      if (next < 0) return false;
      ended = next == 0;
    }
    if (ended) {
      if (fields[i].presence == Presence::kDefaulted) continue;
      in.end_array();
      return in.fail_here(invalid_length(i, record.array_form()));
    }
    if (!fields[i].from_text(in, out)) return false;
  }
  in.leave_nested();
  return in.end_array();
}

template <typename R>
bool read_record(const RecordDescriptor<R>& record, TextReader& in, R& out) {
  const int c = in.skip_white_space();
  if (c < 0) return in.fail_at_peek("EOF while parsing a value");
  if (c == '{') return read_object_form(record, in, out);
  if (c == '[') return read_array_form(record, in, out);
  return in.fail_invalid_type(record.expected());
}

// ---- Writing: a JSON object with every field in declaration order (optional ones as null).

template <typename R>
void write_record(const RecordDescriptor<R>& record, Writer& out, const R& value) {
  out.begin_object();
  for (const Field<R>& field : record.fields()) {
    out.key(field.key);
    field.write(out, value);
  }
  out.end_object();
}

template <typename R>
void sample_record(const RecordDescriptor<R>& record, R& out, SampleSource& source) {
  for (const Field<R>& field : record.fields()) field.sample(out, source);
}

}  // namespace kavri::json
