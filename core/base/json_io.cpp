#include "core/base/json_io.h"

#include <optional>
#include <unordered_map>
#include <vector>

namespace quillory {
namespace {

// nlohmann prefixes its messages with "[json.exception.parse_error.101] "; the user sees the rest.
std::string without_exception_prefix(std::string text) {
  if (!text.empty() && text.front() == '[') {
    const auto end = text.find("] ");
    if (end != std::string::npos) text.erase(0, end + 2);
  }
  return text;
}

// Builds the value from the reader's events, each value touched once: a large object's keys are
// looked up in a table of its own while it is open, and its members appended in order, so the
// work grows with the text (nlohmann's callback reader rescans the parent at each object's end,
// and its ordered objects search their members for every key).
class StrictBuilder final : public nlohmann::json_sax<Json> {
 public:
  StrictBuilder(RepeatedKeys repeated, std::size_t depth_limit) : repeated_(repeated), depth_limit_(depth_limit) {}

  bool null() override { return place(Json(nullptr)) != nullptr; }
  bool boolean(bool value) override { return place(Json(value)) != nullptr; }
  bool number_integer(number_integer_t value) override { return place(Json(value)) != nullptr; }
  bool number_unsigned(number_unsigned_t value) override { return place(Json(value)) != nullptr; }
  bool number_float(number_float_t value, const string_t&) override { return place(Json(value)) != nullptr; }
  bool string(string_t& value) override { return place(Json(std::move(value))) != nullptr; }
  bool binary(binary_t& value) override { return place(Json::binary(std::move(value))) != nullptr; }

  bool start_object(std::size_t) override { return open(Json::object()); }
  bool start_array(std::size_t) override { return open(Json::array()); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  bool key(string_t& key) override {
    Open& object = open_.back();
    auto& members = object.value->get_ref<Json::object_t&>();
    const std::optional<std::size_t> earlier = object.find(key);
    if (earlier && repeated_ == RepeatedKeys::Refused) {
      error_ = "duplicate field `" + key + "`";
      return false;
    }
    object.replaces = earlier ? &(members.begin() + static_cast<std::ptrdiff_t>(*earlier))->second : nullptr;
    if (!earlier && !object.index.empty()) object.index.emplace(key, members.size());
    object.key = std::move(key);
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
    error_ = without_exception_prefix(error.what());
    return false;
  }

  Json& root() { return root_; }
  const std::string& error() const { return error_; }

 private:
  // Up to this many members an object's keys are compared one by one; a larger object gets a
  // table of its keys.
  static constexpr std::size_t kScannedMembers = 16;

  struct Open {
    Json* value;
    std::unordered_map<std::string, std::size_t> index;  // key to place among the members, once large
    std::string key;                                      // the member that comes next
    Json* replaces = nullptr;                             // its earlier value, when the key came before

    std::optional<std::size_t> find(const std::string& key_text) {
      const auto& members = value->get_ref<const Json::object_t&>();
      if (members.size() <= kScannedMembers) {
        for (std::size_t i = 0; i < members.size(); ++i) {
          if ((members.begin() + static_cast<std::ptrdiff_t>(i))->first == key_text) return i;
        }
        return std::nullopt;
      }
      if (index.empty()) {
        for (std::size_t i = 0; i < members.size(); ++i) index.emplace((members.begin() + static_cast<std::ptrdiff_t>(i))->first, i);
      }
      const auto found = index.find(key_text);
      if (found == index.end()) return std::nullopt;
      return found->second;
    }
  };

  // Puts the value where the reader is: the whole text, the next element of the open array or
  // the next member of the open object. Containers only grow while none of their children is
  // open, so a pointer to an open one stays valid.
  Json* place(Json value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Open& parent = open_.back();
    if (parent.value->is_array()) {
      parent.value->get_ref<Json::array_t&>().push_back(std::move(value));
      return &parent.value->get_ref<Json::array_t&>().back();
    }
    if (parent.replaces != nullptr) {
      *parent.replaces = std::move(value);
      return parent.replaces;
    }
    auto& members = parent.value->get_ref<Json::object_t&>();
    members.emplace_back(std::move(parent.key), std::move(value));
    return &members.back().second;
  }

  bool open(Json empty) {
    if (open_.size() >= depth_limit_) {
      error_ = "the value nests deeper than " + std::to_string(depth_limit_) + " levels";
      return false;
    }
    open_.push_back(Open{place(std::move(empty)), {}, {}, nullptr});
    return true;
  }

  bool close() {
    open_.pop_back();
    return true;
  }

  const RepeatedKeys repeated_;
  const std::size_t depth_limit_;
  Json root_;
  std::vector<Open> open_;
  std::string error_;
};

}  // namespace

Json json_object(std::initializer_list<JsonMember> members) {
  Json object = Json::object();
  for (const JsonMember& member : members) object[std::string(member.key)] = member.value;
  return object;
}

Result<Json, std::string> json_parse_strict(std::string_view text, RepeatedKeys repeated, std::size_t depth_limit) {
  StrictBuilder builder(repeated, depth_limit);
  if (!Json::sax_parse(text.begin(), text.end(), &builder)) return make_unexpected(builder.error());
  return std::move(builder.root());
}

std::string json_write_pretty(const Json& value) {
  return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

std::string json_write_compact(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace quillory
