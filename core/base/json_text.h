#pragma once
// Compact JSON text written straight into a string, for the large answers whose tree would
// cost more to build and free than the text itself. The bytes are those json_write_compact
// gives for the same values: a record written both ways reads the same to the page.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/base/json_io.h"

namespace quillory {

class JsonTextWriter {
 public:
  explicit JsonTextWriter(std::size_t expected_bytes = 0) { out_.reserve(expected_bytes); }

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // The next member's key; its value follows with one of the calls below.
  void key(std::string_view name);

  void value(std::string_view text);
  void value(const char* text) { value(std::string_view(text)); }
  void value(bool flag);
  void value(std::int64_t number);
  void value(std::uint64_t number);
  void null();
  template <class T>
  void value(const std::optional<T>& maybe) {
    if (maybe) value(*maybe);
    else null();
  }
  // Narrower integers print as their 64-bit forms do.
  template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, std::int64_t> &&
             !std::is_same_v<T, std::uint64_t>)
  void value(T number) {
    if constexpr (std::is_signed_v<T>) value(static_cast<std::int64_t>(number));
    else value(static_cast<std::uint64_t>(number));
  }

  template <class T>
  void member(std::string_view name, const T& member_value) {
    key(name);
    value(member_value);
  }

  // The text written so far; the writer is left empty.
  std::string take();

 private:
  void separate();
  void open(char bracket);
  void close(char bracket);

  std::string out_;
  bool after_value_ = false;  // the next value or key needs a comma before it
};

// Adding a member to a large answer object whose keys the caller knows to be distinct: the
// ordered object's own insert searches its members first, which is quadratic over thousands
// of ids.
inline void json_append_unique(Json& object, std::string key, Json value) {
  if (!object.is_object()) object = Json::object();
  auto& members = object.get_ref<Json::object_t&>();
  static_cast<std::vector<Json::object_t::value_type>&>(members).emplace_back(std::move(key), std::move(value));
}

// The tree form of a value the writer takes, for a record listed once and written both ways.
template <class T>
Json json_member_value(const T& member_value) {
  return Json(member_value);
}
template <class T>
Json json_member_value(const std::optional<T>& maybe) {
  return json_or_null(maybe);
}

// A record whose members are listed once, by `members(record, member)` calling member(key, value)
// for each in order, as a tree and as text: json_write_compact of the tree gives the text.
template <class Record, class Members>
Json json_members_tree(const Record& record, Members&& members) {
  Json out = Json::object();
  members(record, [&out](std::string_view key, const auto& value) {
    json_append_unique(out, std::string(key), json_member_value(value));
  });
  return out;
}
template <class Record, class Members>
void json_members_write(JsonTextWriter& out, const Record& record, Members&& members) {
  out.begin_object();
  members(record, [&out](std::string_view key, const auto& value) { out.member(key, value); });
  out.end_object();
}

}  // namespace quillory
