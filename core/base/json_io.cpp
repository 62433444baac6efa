#include "core/base/json_io.h"

#include <set>
#include <vector>

namespace quillory {
namespace {

struct DuplicateKey {
  std::string key;
};

struct TooDeep {};

// nlohmann prefixes its messages with "[json.exception.parse_error.101] "; the user sees the rest.
std::string without_exception_prefix(std::string text) {
  if (!text.empty() && text.front() == '[') {
    const auto end = text.find("] ");
    if (end != std::string::npos) text.erase(0, end + 2);
  }
  return text;
}

}  // namespace

Json json_object(std::initializer_list<JsonMember> members) {
  Json object = Json::object();
  for (const JsonMember& member : members) object[std::string(member.key)] = member.value;
  return object;
}

Result<Json, std::string> json_parse_strict(std::string_view text, RepeatedKeys repeated) {
  std::vector<std::set<std::string>> keys_per_object;
  // `depth` counts the containers around the one that starts.
  auto check = [&](int depth, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::array_start:
        if (static_cast<std::size_t>(depth) >= kJsonDepthLimit) throw TooDeep{};
        break;
      case Json::parse_event_t::object_start:
        if (static_cast<std::size_t>(depth) >= kJsonDepthLimit) throw TooDeep{};
        keys_per_object.emplace_back();
        break;
      case Json::parse_event_t::object_end:
        keys_per_object.pop_back();
        break;
      case Json::parse_event_t::key: {
        if (repeated == RepeatedKeys::LastWins) break;
        auto key = parsed.get<std::string>();
        if (!keys_per_object.back().insert(key).second) throw DuplicateKey{std::move(key)};
        break;
      }
      default:
        break;
    }
    return true;
  };
  try {
    return Json::parse(text.begin(), text.end(), check);
  } catch (const DuplicateKey& dup) {
    return make_unexpected("duplicate field `" + dup.key + "`");
  } catch (const TooDeep&) {
    return make_unexpected("the value nests deeper than " + std::to_string(kJsonDepthLimit) + " levels");
  } catch (const Json::exception& e) {
    return make_unexpected(without_exception_prefix(e.what()));
  }
}

std::string json_write_pretty(const Json& value) {
  return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

std::string json_write_compact(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace quillory
