#pragma once
// Adding a member to a large answer object whose keys the caller knows to be distinct: the
// ordered object's own insert searches its members first, which is quadratic over thousands
// of ids.
#include <string>
#include <utility>
#include <vector>

#include "core/base/json_io.h"

namespace quillory {

inline void json_append_unique(Json& object, std::string key, Json value) {
  if (!object.is_object()) object = Json::object();
  auto& members = object.get_ref<Json::object_t&>();
  static_cast<std::vector<Json::object_t::value_type>&>(members).emplace_back(std::move(key), std::move(value));
}

}  // namespace quillory
