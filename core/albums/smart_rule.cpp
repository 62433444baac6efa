/*
 * Reads smart rules from JSON, writes them back and compiles them to an SQL condition over the
 * asset row a. smart_rule_from_json walks the tree with a Reader, which checks shape, names,
 * number ranges, depth and node count and returns the first failure as text. smart_rule_compile
 * refuses unsupported versions and empty groups, joins the SQL of the predicates and collects one
 * bound value per question mark, in the same order. The name tables tie reading and writing
 * together, since positions in them stand for enum values and variant indexes.
 */
#include "core/albums/smart_rule.h"

#include <array>
#include <limits>
#include <optional>

#include "core/albums/asset_camera_texts.h"
#include "core/db/sql.h"

namespace quillory {
namespace {

using Names = std::span<const std::string_view>;

constexpr std::array<std::string_view, 2> kKindNames = {"group", "predicate"};
// A position here is also the case number in predicate_body, the position in kVariantNames and the
// variant index that smart_rule_serialize passes to write_head. "rating" is 5, the case that
// builds a Predicate::Rating, so a new or moved field has to change in all of these places
// together.
constexpr std::array<std::string_view, 9> kFieldNames = {"capture_date", "camera",       "lens",
                                                         "person",       "favorite",     "rating",
                                                         "has_location", "filename",     "media_type"};
constexpr std::array<std::string_view, 2> kGroupOpNames = {"and", "or"};
constexpr std::array<std::string_view, 2> kDateMatchNames = {"before", "after"};
constexpr std::array<std::string_view, 3> kTextMatchNames = {"equals", "starts_with", "contains"};
constexpr std::array<std::string_view, 2> kIsMatchNames = {"is", "is_not"};
constexpr std::array<std::string_view, 2> kRatingMatchNames = {"equals", "at_least"};
// PredicateCompiler also binds these names against asset_media_types.media_type, so a changed
// spelling alters which rows match as well as the JSON. "video" is the exception: it is compared
// with a.kind.
constexpr std::array<std::string_view, 8> kMediaTypeNames = {"video",     "selfie", "portrait",   "panorama",
                                                             "time_lapse", "slo_mo", "screenshot", "screen_recording"};
constexpr std::array<std::string_view, 9> kVariantNames = {
    "Predicate::CaptureDate", "Predicate::Camera",      "Predicate::Lens",     "Predicate::Person",
    "Predicate::Favorite",    "Predicate::Rating",      "Predicate::HasLocation", "Predicate::Filename",
    "Predicate::MediaType"};

using Failure = std::string;
template <class T>
using Read = Result<T, Failure>;

// How a found value is named in a message: its JSON type and, for scalars, the value.
std::string found(const Json& value) {
  if (value.is_null()) return "null";
  if (value.is_boolean()) return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
  if (value.is_number_float()) return "floating point `" + json_write_compact(value) + "`";
  if (value.is_number()) return "integer `" + json_write_compact(value) + "`";
  if (value.is_string()) return "string " + json_write_compact(value);
  if (value.is_array()) return "sequence";
  return "map";
}

Failure invalid_type(const Json& value, std::string_view expected) {
  return "invalid type: " + found(value) + ", expected " + std::string(expected);
}

// For a value of the right JSON type but out of range, where invalid_type reports a wrong type.
// 4294967296 read as u32 gives "invalid value: integer `4294967296`, expected u32".
Failure invalid_value(const Json& value, std::string_view expected) {
  return "invalid value: " + found(value) + ", expected " + std::string(expected);
}

std::string name_list(Names names) {
  if (names.size() == 1) return "`" + std::string(names[0]) + "`";
  if (names.size() == 2) return "`" + std::string(names[0]) + "` or `" + std::string(names[1]) + "`";
  std::string list = "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) list += ", ";
    list += "`" + std::string(names[i]) + "`";
  }
  return list;
}

// Null means the key is absent. A key that holds JSON null gives a pointer to that null, which the
// readers then refuse as a wrong type. The pointer refers into object, so object must outlive it.
const Json* member(const Json& object, std::string_view key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

Read<const Json*> required(const Json& object, std::string_view key) {
  if (const Json* value = member(object, key)) return value;
  return make_unexpected("missing field `" + std::string(key) + "`");
}

// The position of an exact name among `names`.
Read<std::size_t> name_of(const Json& object, std::string_view key, Names names) {
  auto value = required(object, key);
  if (!value) return make_unexpected(value.error());
  if (!(*value)->is_string()) return make_unexpected(invalid_type(**value, "variant identifier"));
  const std::string& text = (*value)->get_ref<const std::string&>();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == text) return i;
  }
  return make_unexpected("unknown variant `" + text + "`, expected " + name_list(names));
}

template <class E>
Read<E> enum_of(const Json& object, std::string_view key, Names names) {
  auto position = name_of(object, key, names);
  if (!position) return make_unexpected(position.error());
  // The cast holds only while the enumerators of E count up from 0 in the order of names. op_text
  // and media_type_filter_text rely on the same order in the other direction.
  return static_cast<E>(*position);
}

// An integer written without a decimal point or exponent, within [low, high].
template <class T>
Read<T> integer_of(const Json& object, std::string_view key, std::string_view type_name) {
  auto value = required(object, key);
  if (!value) return make_unexpected(value.error());
  const Json& number = **value;
  // Parsed integers without a minus sign are stored as unsigned, so this branch checks the upper
  // limit and the signed one below checks the lower. For u32, 4294967295 passes, 4294967296 fails
  // here and -1 fails there; 3.0 is a float and ends as an invalid type.
  if (number.is_number_unsigned()) {
    const auto n = number.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
      return make_unexpected(invalid_value(number, type_name));
    }
    return static_cast<T>(n);
  }
  if (number.is_number_integer()) {
    const auto n = number.get<std::int64_t>();
    if (n < static_cast<std::int64_t>(std::numeric_limits<T>::min())) {
      return make_unexpected(invalid_value(number, type_name));
    }
    return static_cast<T>(n);
  }
  return make_unexpected(invalid_type(number, type_name));
}

Read<std::string> text_of(const Json& object, std::string_view key) {
  auto value = required(object, key);
  if (!value) return make_unexpected(value.error());
  if (!(*value)->is_string()) return make_unexpected(invalid_type(**value, "a string"));
  return (*value)->get<std::string>();
}

Read<Uuid> uuid_of(const Json& object, std::string_view key) {
  auto text = text_of(object, key);
  if (!text) return make_unexpected(text.error());
  // Only the parsed id is kept, so smart_rule_to_json writes the form of Uuid::to_string,
  // whichever accepted spelling was read.
  if (std::optional<Uuid> id = Uuid::parse(*text)) return *id;
  return make_unexpected("invalid value: string " + json_write_compact(Json(*text)) +
                         ", expected a UUID as 32 hex digits, the hyphenated 8-4-4-4-12 form, that form in braces "
                         "or with a urn:uuid: prefix");
}

// The op and text value shared by camera, lens and filename.
template <class P>
Read<Predicate> text_predicate(const Json& object) {
  auto op = enum_of<TextMatch>(object, "op", kTextMatchNames);
  if (!op) return make_unexpected(op.error());
  auto value = text_of(object, "value");
  if (!value) return make_unexpected(value.error());
  return Predicate{P{*op, std::move(*value)}};
}

template <class P>
Read<Predicate> is_predicate(const Json& object) {
  auto op = enum_of<IsMatch>(object, "op", kIsMatchNames);
  if (!op) return make_unexpected(op.error());
  return Predicate{P{*op}};
}

// Expects a position in kFieldNames, which name_of has already limited to 0 to 8. The default case
// is therefore 8, media_type, the one predicate read without an op.
Read<Predicate> predicate_body(std::size_t field, const Json& object) {
  switch (field) {
    case 0: {
      auto op = enum_of<DateMatch>(object, "op", kDateMatchNames);
      if (!op) return make_unexpected(op.error());
      auto at = integer_of<std::int64_t>(object, "value_unix_ms", "i64");
      if (!at) return make_unexpected(at.error());
      return Predicate{Predicate::CaptureDate{*op, *at}};
    }
    case 1:
      return text_predicate<Predicate::Camera>(object);
    case 2:
      return text_predicate<Predicate::Lens>(object);
    case 3: {
      auto op = enum_of<IsMatch>(object, "op", kIsMatchNames);
      if (!op) return make_unexpected(op.error());
      auto id = uuid_of(object, "person_id");
      if (!id) return make_unexpected(id.error());
      return Predicate{Predicate::Person{*op, *id}};
    }
    case 4:
      return is_predicate<Predicate::Favorite>(object);
    case 5: {
      auto op = enum_of<RatingMatch>(object, "op", kRatingMatchNames);
      if (!op) return make_unexpected(op.error());
      auto value = integer_of<std::uint32_t>(object, "value", "u32");
      if (!value) return make_unexpected(value.error());
      return Predicate{Predicate::Rating{*op, *value}};
    }
    case 6:
      return is_predicate<Predicate::HasLocation>(object);
    case 7:
      return text_predicate<Predicate::Filename>(object);
    default: {
      auto value = enum_of<MediaTypeFilter>(object, "value", kMediaTypeNames);
      if (!value) return make_unexpected(value.error());
      return Predicate{Predicate::MediaType{*value}};
    }
  }
}

// Holds the node count of one rule, so each rule needs a fresh Reader. node and group call each
// other down the tree, and the first failure ends the whole read.
class Reader {
 public:
  Read<RuleNode> node(const Json& value, std::size_t depth) {
    // Bounds the recursion before the node itself is looked at. The root is depth 1 and predicates
    // count too, so a predicate inside a group at kMaxRuleDepth is refused.
    if (depth > kMaxRuleDepth) {
      return make_unexpected("invalid value: the rule nests groups deeper than " + std::to_string(kMaxRuleDepth) +
                             " levels");
    }
    // Counts groups and predicates over the whole tree, not per group; exactly kMaxRuleNodes nodes
    // still pass.
    if (++nodes_ > kMaxRuleNodes) {
      return make_unexpected("invalid value: the rule holds more than " + std::to_string(kMaxRuleNodes) + " nodes");
    }
    if (!value.is_object()) return make_unexpected(invalid_type(value, "internally tagged enum RuleNode"));
    auto kind = name_of(value, "kind", kKindNames);
    if (!kind) return make_unexpected(kind.error());
    if (*kind == 0) return group(value, depth);
    auto field = name_of(value, "field", kFieldNames);
    if (!field) return make_unexpected(field.error());
    auto predicate = predicate_body(*field, value);
    if (!predicate) {
      // Only failures in the predicate's own members get the variant name; a bad kind or field
      // returns above without it. A rating value of -1 gives "invalid value: integer `-1`,
      // expected u32 in struct variant Predicate::Rating".
      return make_unexpected(predicate.error() + " in struct variant " + std::string(kVariantNames[*field]));
    }
    return RuleNode{std::move(*predicate)};
  }

 private:
  Read<RuleNode> group(const Json& value, std::size_t depth) {
    auto op = enum_of<GroupOp>(value, "op", kGroupOpNames);
    if (!op) return make_unexpected(op.error() + " in struct variant RuleNode::Group");
    auto children = required(value, "children");
    if (!children) return make_unexpected(children.error() + " in struct variant RuleNode::Group");
    if (!(*children)->is_array()) {
      return make_unexpected(invalid_type(**children, "a sequence") + " in struct variant RuleNode::Group");
    }
    // An empty children array is read without an error; smart_rule_compile is what refuses it.
    RuleNode::Group out{*op, {}};
    out.children.reserve((*children)->size());
    for (const Json& child : **children) {
      auto read = node(child, depth + 1);
      // Passed on unchanged, since adding this group's name would stack one more suffix for every
      // level above the failure.
      if (!read) return make_unexpected(read.error());
      out.children.push_back(std::move(*read));
    }
    return RuleNode{std::move(out)};
  }

  std::size_t nodes_ = 0;
};

std::string_view op_text(TextMatch op) { return kTextMatchNames[static_cast<std::size_t>(op)]; }
std::string_view op_text(IsMatch op) { return kIsMatchNames[static_cast<std::size_t>(op)]; }
std::string_view op_text(DateMatch op) { return kDateMatchNames[static_cast<std::size_t>(op)]; }
std::string_view op_text(RatingMatch op) { return kRatingMatchNames[static_cast<std::size_t>(op)]; }

// Leaves the object open and has to come first: the writers below start with a comma, and
// smart_rule_serialize adds the closing brace.
void write_head(std::string& out, std::size_t field) {
  out += R"({"kind":"predicate","field":")";
  out += kFieldNames[field];
  out += '"';
}

template <class Op>
void write_op(std::string& out, Op op) {
  out += R"(,"op":")";
  out += op_text(op);
  out += '"';
}

void write_text(std::string& out, std::string_view key, const std::string& text) {
  out += ",\"";
  out += key;
  out += "\":";
  out += json_write_compact(Json(text));
}

void write_number(std::string& out, std::string_view key, std::int64_t n) {
  out += ",\"";
  out += key;
  out += "\":";
  out += std::to_string(n);
}

// Adds the members after kind and field under the names that predicate_body reads. A rating
// predicate with op at_least and value 3 adds ,"op":"at_least","value":3 to out.
struct PredicateWriter {
  std::string& out;
  void operator()(const Predicate::CaptureDate& p) const {
    write_op(out, p.op);
    write_number(out, "value_unix_ms", p.value_unix_ms);
  }
  void operator()(const Predicate::Camera& p) const { text(p.op, p.value); }
  void operator()(const Predicate::Lens& p) const { text(p.op, p.value); }
  void operator()(const Predicate::Filename& p) const { text(p.op, p.value); }
  void operator()(const Predicate::Person& p) const {
    write_op(out, p.op);
    write_text(out, "person_id", p.person_id.to_string());
  }
  void operator()(const Predicate::Favorite& p) const { write_op(out, p.op); }
  void operator()(const Predicate::HasLocation& p) const { write_op(out, p.op); }
  void operator()(const Predicate::Rating& p) const {
    write_op(out, p.op);
    write_number(out, "value", p.value);
  }
  void operator()(const Predicate::MediaType& p) const {
    out += R"(,"value":")";
    out += media_type_filter_text(p.value);
    out += '"';
  }
  void text(TextMatch op, const std::string& value) const {
    write_op(out, op);
    write_text(out, "value", value);
  }
};

}  // namespace

std::string_view media_type_filter_text(MediaTypeFilter value) {
  return kMediaTypeNames[static_cast<std::size_t>(value)];
}

// The version is only read as a number here and judged in smart_rule_compile, so a rule numbered 2
// can still be read and written back. Members with other names are ignored, and smart_rule_to_json
// does not restore them.
Result<SmartRule, std::string> smart_rule_from_json(const Json& value) {
  if (!value.is_object()) return make_unexpected(invalid_type(value, "struct SmartRule"));
  auto version = integer_of<std::uint32_t>(value, "version", "u32");
  if (!version) return make_unexpected(version.error());
  auto root = required(value, "root");
  if (!root) return make_unexpected(root.error());
  Reader reader;
  auto node = reader.node(**root, 1);
  if (!node) return make_unexpected(node.error());
  return SmartRule{*version, std::move(*node)};
}

namespace {

void smart_rule_serialize(const RuleNode& node, std::string& out) {
  if (const auto* group = std::get_if<RuleNode::Group>(&node.node)) {
    out += R"({"kind":"group","op":")";
    out += kGroupOpNames[static_cast<std::size_t>(group->op)];
    out += R"(","children":[)";
    for (std::size_t i = 0; i < group->children.size(); ++i) {
      if (i > 0) out += ',';
      smart_rule_serialize(group->children[i], out);
    }
    out += "]}";
    return;
  }
  const Predicate& predicate = std::get<Predicate>(node.node);
  write_head(out, predicate.variant.index());
  std::visit(PredicateWriter{out}, predicate.variant);
  out += '}';
}

}  // namespace

// smart_album_count uses this text in its cache key, so equal rules must give equal text: the
// member order is fixed and no spaces are added. Children keep their order, so a group with two
// children swapped is a different key and is counted separately.
std::string smart_rule_to_json(const SmartRule& rule) {
  std::string out = "{\"version\":" + std::to_string(rule.version) + ",\"root\":";
  smart_rule_serialize(rule.root, out);
  out += '}';
  return out;
}

namespace {

// Whether the asset carries a face of the person, as a membership in the person's faces: the list
// is made once per statement from the index of faces by person, where a lookup per asset in the
// index by asset cost seconds on a large library. An asset's id is never NULL in practice, but
// COALESCE keeps such a row's answer that of EXISTS (false) rather than NULL.
const char* const kPersonExists =
    "COALESCE(a.id IN (SELECT f.asset_id FROM faces f WHERE f.person_id = ?), 0)";

// Turns one predicate into a condition and appends a value to binds for each question mark it
// writes. Favorite, HasLocation and the video case write no mark and append nothing. A mark
// without its value, or the reverse, would shift the binds of every condition after it.
struct PredicateCompiler {
  std::vector<RuleBind>& binds;

  std::string operator()(const Predicate::CaptureDate& p) const {
    binds.emplace_back(p.value_unix_ms);
    // Both comparisons are strict, so an asset captured exactly at value_unix_ms matches neither
    // op. The NULL test makes an undated asset's answer false rather than NULL.
    return p.op == DateMatch::Before ? "(a.capture_time IS NOT NULL AND a.capture_time < ?)"
                                     : "(a.capture_time IS NOT NULL AND a.capture_time > ?)";
  }
  std::string operator()(const Predicate::Camera& p) const {
    return text_match_sql(kMakeModelExpression, p.op, p.value, binds);
  }
  std::string operator()(const Predicate::Lens& p) const {
    return text_match_sql(kLensExpression, p.op, p.value, binds);
  }
  std::string operator()(const Predicate::Filename& p) const {
    return text_match_sql("a.filename", p.op, p.value, binds);
  }
  std::string operator()(const Predicate::Person& p) const {
    binds.emplace_back(p.person_id.to_string());
    // NOT turns the 0 from COALESCE into 1, so is_not also matches assets that have no faces at
    // all.
    return p.op == IsMatch::Is ? std::string(kPersonExists) : "NOT " + std::string(kPersonExists);
  }
  std::string operator()(const Predicate::Favorite& p) const {
    return p.op == IsMatch::Is ? "a.favorite = 1" : "a.favorite = 0";
  }
  std::string operator()(const Predicate::Rating& p) const {
    binds.emplace_back(std::int64_t{p.value});
    // An unrated asset matches neither op, not even at_least 0.
    return p.op == RatingMatch::Equals ? "(a.rating IS NOT NULL AND a.rating = ?)"
                                       : "(a.rating IS NOT NULL AND a.rating >= ?)";
  }
  std::string operator()(const Predicate::HasLocation& p) const {
    return p.op == IsMatch::Is ? "(a.latitude IS NOT NULL AND a.longitude IS NOT NULL)"
                               : "(a.latitude IS NULL OR a.longitude IS NULL)";
  }
  std::string operator()(const Predicate::MediaType& p) const {
    if (p.value == MediaTypeFilter::Video) return "a.kind = 'video'";
    binds.emplace_back(std::string(media_type_filter_text(p.value)));
    return "EXISTS(SELECT 1 FROM asset_media_types m WHERE m.asset_id = a.id AND m.media_type = ?)";
  }
};

}  // namespace

std::string SmartRuleError::message() const {
  if (kind == SmartRuleErrorKind::EmptyGroup) return "empty group not allowed in smart rule";
  return "unsupported schema version " + std::to_string(version);
}

// Appends one bind for the one question mark it returns. The value travels only as a bind, but
// column goes into the SQL as it stands and must be an expression from the code, not user text.
// The wildcards are added after escaping, so they keep their meaning: "beach" becomes %beach% for
// contains and beach% for starts_with.
std::string text_match_sql(std::string_view column, TextMatch op, const std::string& value,
                           std::vector<RuleBind>& binds) {
  std::string sql(column);
  if (op == TextMatch::Equals) {
    binds.emplace_back(value);
    return sql + " = ?";
  }
  std::string pattern = op == TextMatch::Contains ? "%" : "";
  pattern += db::like_escaped(value);
  pattern += '%';
  binds.emplace_back(std::move(pattern));
  return sql + " LIKE ? ESCAPE '\\'";
}

namespace {

// Goes depth first and left to right, so binds fill in the order of the question marks. An "and"
// group of favorite is and rating at_least 3 gives "(a.favorite = 1 AND (a.rating IS NOT NULL AND
// a.rating >= ?))" with 3 as its one bind.
Result<std::string, SmartRuleError> rule_node_compile(const RuleNode& node, std::vector<RuleBind>& binds) {
  if (const auto* predicate = std::get_if<Predicate>(&node.node)) {
    return std::visit(PredicateCompiler{binds}, predicate->variant);
  }
  const auto& group = std::get<RuleNode::Group>(node.node);
  // Without this an empty group would compile to "()", which is not a valid SQL condition.
  if (group.children.empty()) return make_unexpected(SmartRuleError{SmartRuleErrorKind::EmptyGroup});
  // The parentheses keep nested AND and OR from regrouping. They matter at the root too:
  // smart_album_count puts the condition straight after "a.deleted_at IS NULL AND ", where a bare
  // OR would let deleted assets match.
  std::string sql = "(";
  for (std::size_t i = 0; i < group.children.size(); ++i) {
    if (i > 0) sql += group.op == GroupOp::And ? " AND " : " OR ";
    auto child = rule_node_compile(group.children[i], binds);
    if (!child) return child;
    sql += *child;
  }
  sql += ')';
  return sql;
}

}  // namespace

Result<CompiledRule, SmartRuleError> smart_rule_compile(const SmartRule& rule) {
  // Versions 0 and 1 are compiled alike; a higher number is carried in the error for its message.
  if (rule.version > 1) return make_unexpected(SmartRuleError{SmartRuleErrorKind::UnsupportedVersion, rule.version});
  CompiledRule compiled;
  auto condition = rule_node_compile(rule.root, compiled.binds);
  // Binds gathered before the failure are dropped with the local compiled, so a caller gets a
  // complete rule or none.
  if (!condition) return make_unexpected(condition.error());
  compiled.condition = std::move(*condition);
  return compiled;
}

}  // namespace quillory
