#include "core/oplog/op.h"

#include <array>
#include <limits>

#include "core/editor/edit_stack_json.h"
#include "core/observability/log.h"
#include "core/oplog/hlc.h"

namespace quillory {
namespace {

enum class ValueType { Bool, U32, I64, U64, Text, Id, Hash, EditStack, AnyJson, Assignment };

struct FieldInfo {
  std::string_view name;
  EntityKind kind;
  ValueType type;
  bool nullable;
  std::size_t max_bytes = 0;  // the longest text or setting; 0 for the shapes that bound themselves
};

constexpr std::array<FieldInfo, kOpFieldCount> kFields{{
    {"favorite", EntityKind::Asset, ValueType::Bool, false},
    {"rating", EntityKind::Asset, ValueType::U32, true},
    {"deleted_at", EntityKind::Asset, ValueType::I64, true},
    {"edit_stack", EntityKind::Asset, ValueType::EditStack, true},
    {"album_name", EntityKind::Album, ValueType::Text, false, kOpTextMaxBytes},
    {"album_cover", EntityKind::Album, ValueType::Hash, true},
    {"album_deleted", EntityKind::Album, ValueType::Bool, false},
    {"album_rules", EntityKind::Album, ValueType::Text, true, kOpRulesMaxBytes},
    {"album_sort_order", EntityKind::Album, ValueType::I64, false},
    {"album_created_at", EntityKind::Album, ValueType::I64, false},
    {"member_present", EntityKind::Member, ValueType::Bool, false},
    {"member_position", EntityKind::Member, ValueType::Text, false, kOpTextMaxBytes},
    {"person_name", EntityKind::Person, ValueType::Text, true, kOpTextMaxBytes},
    {"person_hidden", EntityKind::Person, ValueType::Bool, false},
    {"person_cover_face", EntityKind::Person, ValueType::Id, true},
    {"person_merged_into", EntityKind::Person, ValueType::Id, true},
    {"person_deleted", EntityKind::Person, ValueType::Bool, false},
    {"face_person", EntityKind::Face, ValueType::Assignment, false},
    {"setting", EntityKind::Setting, ValueType::AnyJson, true, kOpSettingMaxBytes},
    {"artifacts_written", EntityKind::Derived, ValueType::U64, false},
    {"file_added", EntityKind::Asset, ValueType::Text, false, kOpTextMaxBytes},
    {"file_removed", EntityKind::Asset, ValueType::Text, false, kOpTextMaxBytes},
    {"copy_of", EntityKind::Asset, ValueType::Hash, false},
}};

const FieldInfo& info(OpField field) { return kFields[static_cast<std::size_t>(field)]; }

bool nests_deeper(const Json& value, std::size_t levels) {
  if (!value.is_structured()) return false;
  if (levels == 0) return true;
  for (const Json& child : value) {
    if (nests_deeper(child, levels - 1)) return true;
  }
  return false;
}

// Why a value in its JSON form is too large for its field, or holds a text no catalogue keeps, or
// none. A NUL is never part of a name, a position, a path or a rule: SQLite and the interface
// would cut the text there.
std::optional<std::string> bound_error(const FieldInfo& field, const Json& value) {
  if (field.max_bytes == 0 || value.is_null()) return std::nullopt;
  const std::string name(field.name);
  if (field.type == ValueType::Text && value.is_string() && value.get_ref<const std::string&>().find('\0') != std::string::npos) {
    return "the value of `" + name + "` holds a NUL character";
  }
  if (nests_deeper(value, kOpValueMaxDepth)) {
    return "the value of `" + name + "` nests deeper than " + std::to_string(kOpValueMaxDepth) + " levels";
  }
  const std::size_t bytes = field.type == ValueType::Text && value.is_string() ? value.get_ref<const std::string&>().size()
                                                                               : json_write_compact(value).size();
  if (bytes <= field.max_bytes) return std::nullopt;
  return "the value of `" + name + "` holds " + std::to_string(bytes) + " bytes, more than the " +
         std::to_string(field.max_bytes) + " it may hold";
}

// An edit stack as the op log carries it: read by the editor's own rules, kept as the stack's
// canonical object, so every computer stores the same text for it.
Result<Json, std::string> edit_stack_content(const Json& json) {
  auto stack = edit_stack_from_content(json);
  if (!stack) return make_unexpected(stack.error().display());
  return edit_stack_to_content(*stack);
}

constexpr std::string_view kSourceNames[] = {"automatic", "user"};

std::string line_too_long(std::size_t bytes) {
  return "the op's line holds " + std::to_string(bytes) + " bytes, more than the " + std::to_string(kOpLineMaxBytes) +
         " a line may hold";
}

Result<Json, std::string> value_shape_to_json(const FieldInfo& field, const OpValue& value) {
  const auto wrong = [&] { return make_unexpected("the value of `" + std::string(field.name) + "` has the wrong shape"); };
  if (std::holds_alternative<std::monostate>(value)) {
    if (field.nullable) return Json(nullptr);
    return wrong();
  }
  switch (field.type) {
    case ValueType::Bool:
      if (const auto* b = std::get_if<bool>(&value)) return Json(*b);
      return wrong();
    case ValueType::U32:
    case ValueType::U64: {
      const auto* n = std::get_if<std::uint64_t>(&value);
      if (!n || (field.type == ValueType::U32 && *n > std::numeric_limits<std::uint32_t>::max())) return wrong();
      return Json(*n);
    }
    case ValueType::I64:
      if (const auto* n = std::get_if<std::int64_t>(&value)) return Json(*n);
      return wrong();
    case ValueType::Text:
      if (const auto* s = std::get_if<std::string>(&value)) return Json(*s);
      return wrong();
    case ValueType::Id:
      if (const auto* id = std::get_if<Uuid>(&value)) return Json(id->to_string());
      return wrong();
    case ValueType::Hash:
      if (const auto* hash = std::get_if<ContentHash>(&value)) return Json(hash->to_hex());
      return wrong();
    case ValueType::EditStack:
      if (const auto* j = std::get_if<Json>(&value)) {
        if (auto stack = edit_stack_content(*j)) return std::move(*stack);
      }
      return wrong();
    case ValueType::AnyJson:
      if (const auto* j = std::get_if<Json>(&value)) return *j;
      return wrong();
    case ValueType::Assignment:
      if (const auto* a = std::get_if<FaceAssignment>(&value)) {
        Json json = Json::object();
        json["person_id"] = a->person_id ? Json(a->person_id->to_string()) : Json(nullptr);
        json["source"] = kSourceNames[static_cast<std::size_t>(a->source)];
        return json;
      }
      return wrong();
  }
  return wrong();
}

Result<Uuid, std::string> uuid_from(const Json& json) {
  const auto id = json.is_string() ? Uuid::parse(json.get_ref<const std::string&>()) : std::nullopt;
  if (!id) return make_unexpected(std::string("not a UUID: ") + json.dump());
  return *id;
}

Result<OpValue, std::string> assignment_from(const Json& json) {
  if (!json.is_object()) return make_unexpected(std::string("a face assignment is not an object"));
  const auto source = json.find("source");
  if (source == json.end()) return make_unexpected(std::string("missing field `source`"));
  FaceAssignment assignment;
  if (*source == "user") {
    assignment.source = OpSource::User;
  } else if (*source != "automatic") {
    return make_unexpected("unknown source " + source->dump());
  }
  const auto person = json.find("person_id");
  if (person != json.end() && !person->is_null()) {
    auto id = uuid_from(*person);
    if (!id) return make_unexpected(id.error());
    assignment.person_id = *id;
  }
  return assignment;
}

Result<Json, std::string> value_to_json(const FieldInfo& field, const OpValue& value) {
  auto json = value_shape_to_json(field, value);
  if (!json) return json;
  if (auto too_large = bound_error(field, *json)) return make_unexpected(std::move(*too_large));
  return json;
}

Result<OpValue, std::string> value_from_json(const FieldInfo& field, const Json* json) {
  if (json == nullptr || json->is_null()) {
    if (field.nullable) return OpValue{};
    return make_unexpected("`" + std::string(field.name) + "` needs a value");
  }
  if (auto too_large = bound_error(field, *json)) return make_unexpected(std::move(*too_large));
  const auto wrong = [&] { return make_unexpected("invalid value for `" + std::string(field.name) + "`: " + json->dump()); };
  switch (field.type) {
    case ValueType::Bool:
      if (json->is_boolean()) return json->get<bool>();
      return wrong();
    case ValueType::U32:
    case ValueType::U64: {
      if (!json->is_number_unsigned()) return wrong();
      const auto n = json->get<std::uint64_t>();
      if (field.type == ValueType::U32 && n > std::numeric_limits<std::uint32_t>::max()) return wrong();
      return n;
    }
    case ValueType::I64:
      if (json->is_number_integer() && (!json->is_number_unsigned() || json->get<std::uint64_t>() <= INT64_MAX)) {
        return json->get<std::int64_t>();
      }
      return wrong();
    case ValueType::Text:
      if (json->is_string()) return json->get<std::string>();
      return wrong();
    case ValueType::Id: {
      auto id = uuid_from(*json);
      if (!id) return make_unexpected(id.error());
      return *id;
    }
    case ValueType::Hash: {
      if (!json->is_string()) return wrong();
      const auto& text = json->get_ref<const std::string&>();
      if (auto hash = ContentHash::from_hex(text)) return *hash;
      return make_unexpected("not a content hash: " + text);
    }
    case ValueType::EditStack: {
      auto stack = edit_stack_content(*json);
      if (!stack) return make_unexpected("the value of `edit_stack` is no edit stack: " + stack.error());
      return std::move(*stack);
    }
    case ValueType::AnyJson:
      return *json;
    case ValueType::Assignment:
      return assignment_from(*json);
  }
  return wrong();
}

}  // namespace

std::string_view op_field_name(OpField field) { return info(field).name; }

std::optional<OpField> op_field_from_name(std::string_view name) {
  for (std::size_t i = 0; i < kFields.size(); ++i) {
    if (kFields[i].name == name) return static_cast<OpField>(i);
  }
  return std::nullopt;
}

EntityKind op_field_entity_kind(OpField field) { return info(field).kind; }

std::uint32_t op_precedence(OpField field, const OpValue& value) {
  if (field != OpField::FacePerson) return 0;
  const auto* assignment = std::get_if<FaceAssignment>(&value);
  return assignment ? static_cast<std::uint32_t>(assignment->source) : 0;
}

std::optional<std::string> op_value_shape_error(OpField field, const OpValue& value) {
  auto json = value_to_json(info(field), value);
  if (!json) return std::move(json.error());
  return std::nullopt;
}

Result<std::string, LibraryError> op_to_json(const Op& op) {
  auto value = value_to_json(info(op.field), op.value);
  if (!value) return make_unexpected(LibraryError::op_encode(value.error()));
  if (const auto* setting = std::get_if<SettingKey>(&op.entity); setting && !setting_key_valid(setting->key)) {
    return make_unexpected(LibraryError::op_encode(std::string(kSettingKeyNul)));
  }
  Json line = Json::object();
  line["hlc"] = hlc_to_json(op.hlc);
  line["entity"] = entity_key_to_string(op.entity);
  line["field"] = op_field_name(op.field);
  line["value"] = std::move(*value);
  std::string text = json_write_compact(line);
  if (text.size() > kOpLineMaxBytes) return make_unexpected(LibraryError::op_encode(line_too_long(text.size())));
  return text;
}

Result<Op, std::string> op_from_json(std::string_view line) {
  if (line.size() > kOpLineMaxBytes) return make_unexpected(line_too_long(line.size()));
  // The line's object and the containers of its value.
  auto parsed = json_parse_strict(line, RepeatedKeys::Refused, 1 + kOpValueMaxDepth);
  if (!parsed) return make_unexpected(parsed.error());
  const Json& json = *parsed;
  if (!json.is_object()) return make_unexpected(std::string("an op line is not an object"));

  const auto hlc_member = json.find("hlc");
  if (hlc_member == json.end()) return make_unexpected(std::string("missing field `hlc`"));
  auto hlc = hlc_from_json(*hlc_member);
  if (!hlc) return make_unexpected(hlc.error());

  const auto entity_member = json.find("entity");
  if (entity_member == json.end()) return make_unexpected(std::string("missing field `entity`"));
  if (!entity_member->is_string()) return make_unexpected(std::string("`entity` is not a string"));
  auto entity = entity_key_parse(entity_member->get_ref<const std::string&>());
  if (!entity) return make_unexpected(entity.error());

  const auto field_member = json.find("field");
  if (field_member == json.end()) return make_unexpected(std::string("missing field `field`"));
  const auto field = field_member->is_string() ? op_field_from_name(field_member->get_ref<const std::string&>())
                                               : std::nullopt;
  if (!field) return make_unexpected("unknown field " + field_member->dump());

  const auto value_member = json.find("value");
  auto value = value_from_json(info(*field), value_member == json.end() ? nullptr : &*value_member);
  if (!value) return make_unexpected(value.error());

  if (op_field_entity_kind(*field) != entity_kind(*entity)) {
    return make_unexpected(std::string(op_field_name(*field)) + " is not a field of " + entity_key_to_string(*entity));
  }
  return Op{*hlc, std::move(*entity), *field, std::move(*value)};
}

Result<Op, std::string> received_op_decode(std::string_view line, std::int64_t now_ms) {
  auto op = op_from_json(line);
  if (!op || !hlc_too_far_ahead(op->hlc, now_ms)) return op;
  const std::string device = op->hlc.device.to_string();
  log_warn("quillory::oplog", "op log: refused an op stamped more than a day ahead of this computer's clock",
           {{"device", device}, {"wall_ms", std::to_string(op->hlc.wall_ms)}, {"now_ms", std::to_string(now_ms)}});
  return make_unexpected("the op's stamp is more than a day ahead of this computer's clock; the clock of device " +
                         device + " needs setting right");
}

}  // namespace quillory
