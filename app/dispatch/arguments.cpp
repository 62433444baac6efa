/*
 * Checks the JSON arguments of a page's call against the command's declaration and gives the
 * command typed access to them. arguments_extract walks the declared parameters in order and
 * read_value converts each one, so the values line up one to one with spec.params. The accessors
 * of Arguments rely on that: they look up a key's position in the declaration and read the value
 * at the same index. Bad input from the page comes back as an error text, while a command that
 * reads a key it did not declare, or as the wrong type, throws ArgumentMisread.
 */
#include "app/dispatch/arguments.h"

#include <array>
#include <limits>
#include <optional>

#include "app/boot/boot_steps.h"
#include "app/shell/frame_ids.h"
#include "app/state/job_kind.h"
#include "app/state/app_config.h"
#include "core/albums/smart_rule.h"
#include "core/base/panic.h"
#include "core/compute/compute_profile.h"
#include "core/editor/edit_stack_json.h"
#include "core/assets/local_dates.h"

namespace quillory {

namespace {

// The order counts: an EnumValue holds a position in its list, so `latin` is 0 and `cyrillic` is
// 2.
constexpr std::array<std::string_view, 3> kOcrPackNames = {"latin", "cjk", "cyrillic"};
constexpr std::array<std::string_view, 2> kAdoptModeNames = {"index_in_place", "reorganize"};

// The bounds have different types so that one struct can hold both the lowest int64 and the
// highest uint64.
struct IntegerRange {
  std::int64_t min;
  std::uint64_t max;
  std::string_view expected;
};

IntegerRange integer_range(ArgType type) {
  switch (type) {
    case ArgType::U8:
      return {0, 255, "an integer from 0 to 255"};
    case ArgType::I32:
      return {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(),
              "an integer from -2147483648 to 2147483647"};
    case ArgType::U32:
      return {0, std::numeric_limits<std::uint32_t>::max(), "an integer from 0 to 4294967295"};
    case ArgType::I64:
      return {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
              "an integer from -9223372036854775808 to 9223372036854775807"};
    // U64 lands here, as the one integer type read_value sends that has no case of its own.
    default:
      return {0, std::numeric_limits<std::uint64_t>::max(), "an integer from 0 to 18446744073709551615"};
  }
}

// Scalars are quoted with their value, while arrays and objects are only named, which keeps large
// input out of the message.
std::string found(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "the boolean " + json_write_compact(value);
    case Json::value_t::string:
      return "the string " + json_write_compact(value);
    case Json::value_t::array:
      return "an array";
    case Json::value_t::object:
      return "an object";
    default:
      return "the number " + json_write_compact(value);
  }
}

// Gives the names in backquotes with commas between them: `index_in_place`, `reorganize`.
std::string member_list(std::span<const std::string_view> members) {
  std::string list;
  for (std::string_view member : members) {
    if (!list.empty()) list += ", ";
    list += "`";
    list += member;
    list += "`";
  }
  return list;
}

using Converted = Result<ArgValue, std::string>;

Converted refuse(std::string_view expected, const Json& value) {
  return make_unexpected("expected " + std::string(expected) + ", found " + found(value));
}

// Whole numbers only: a number written with a fraction or exponent is refused for every
// integer type, even when its value is whole.
Converted read_integer(ArgType type, const Json& value) {
  const IntegerRange range = integer_range(type);
  const bool is_signed = type == ArgType::I32 || type == ArgType::I64;
  // Zero and above are compared as uint64, so values past the int64 maximum are still judged
  // correctly. For U8, 255 passes and 256 is refused.
  if (value.is_number_unsigned() || (value.is_number_integer() && value.get<std::int64_t>() >= 0)) {
    const auto n = value.get<std::uint64_t>();
    if (n > range.max) return refuse(range.expected, value);
    // The two signed types are stored as int64 and the others as uint64, whatever their width. The
    // accessors depend on it: signed_integer reads I32 and I64, unsigned_integer reads U8, U32 and
    // U64.
    if (is_signed) return ArgValue(static_cast<std::int64_t>(n));
    return ArgValue(n);
  }
  if (value.is_number_integer()) {
    // Only negative numbers get here. The unsigned types have a minimum of 0, so -1 is refused for
    // them, while I32 takes -2147483648 and refuses -2147483649.
    const auto n = value.get<std::int64_t>();
    if (n < range.min) return refuse(range.expected, value);
    return ArgValue(n);
  }
  return refuse(range.expected, value);
}

// The match is exact, upper and lower case included. The position is kept in 8 bits, so a list may
// hold at most 256 names.
std::optional<std::uint8_t> member_index(std::span<const std::string_view> members, std::string_view name) {
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (members[i] == name) return static_cast<std::uint8_t>(i);
  }
  return std::nullopt;
}

Result<EnumValue, std::string> read_member(std::span<const std::string_view> members, const Json& value) {
  if (!value.is_string())
    return make_unexpected("expected one of " + member_list(members) + ", found " + found(value));
  const auto& name = value.get_ref<const std::string&>();
  if (std::optional<std::uint8_t> index = member_index(members, name)) return EnumValue{*index};
  return make_unexpected("unknown name `" + name + "`, expected one of " + member_list(members));
}

Converted read_job_kind(const Json& value) {
  // A kind also arrives as an object with its name as the only key and null as its value.
  if (value.is_object() && value.size() == 1 && value.begin().value().is_null()) {
    if (std::optional<std::uint8_t> index = member_index(kJobKindNames, value.begin().key())) {
      return ArgValue(EnumValue{*index});
    }
    return make_unexpected("unknown name `" + value.begin().key() + "`, expected one of " +
                           member_list(kJobKindNames));
  }
  // Everything but the one-key object goes this way, so an object with two keys, or with a value
  // other than null, is refused for not being a string.
  Result<EnumValue, std::string> member = read_member(kJobKindNames, value);
  if (!member) return make_unexpected(member.error());
  return ArgValue(*member);
}

// Reads all elements with read_one or fails at the first bad one, naming its index from 0. An
// empty array gives an empty list, which still counts as given.
template <class T, class ReadOne>
Converted read_list(const Json& value, std::string_view expected, ReadOne read_one) {
  if (!value.is_array()) return refuse(expected, value);
  std::vector<T> items;
  items.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    Result<T, std::string> item = read_one(value[i]);
    if (!item) return make_unexpected("element " + std::to_string(i) + ": " + item.error());
    items.push_back(std::move(*item));
  }
  return ArgValue(std::move(items));
}

Result<std::string, std::string> read_text(const Json& value) {
  if (!value.is_string()) return make_unexpected("expected a string, found " + found(value));
  return value.get<std::string>();
}

// No file name holds NUL: the system would read the path only up to it.
Result<std::string, std::string> read_path(const Json& value) {
  Result<std::string, std::string> path = read_text(value);
  if (path && path->find('\0') != std::string::npos) {
    return make_unexpected(std::string("a path may not hold a NUL character"));
  }
  return path;
}

// A string that does not parse and a value that is no string share one message, which shows what
// was found.
Result<Uuid, std::string> read_uuid(const Json& value) {
  if (value.is_string()) {
    if (std::optional<Uuid> id = Uuid::parse(value.get_ref<const std::string&>())) return *id;
  }
  return make_unexpected("expected a UUID string, found " + found(value));
}

// Checks only the outer shape; the fields inside are left to the command that reads the record.
bool is_record(const Json& value) { return value.is_object() || value.is_array(); }

// Picks the reader for the declared type and thereby the type stored in ArgValue, which the
// command's accessor must match. The call itself is needed only for channels, which are made from
// its peer.
Converted read_value(const ParamDecl& param, const Json& value, const shell::InvokedCall& call) {
  switch (param.type) {
    case ArgType::Text: {
      Result<std::string, std::string> text = read_text(value);
      if (!text) return make_unexpected(text.error());
      return ArgValue(std::move(*text));
    }
    case ArgType::Uuid: {
      Result<Uuid, std::string> id = read_uuid(value);
      if (!id) return make_unexpected(id.error());
      return ArgValue(*id);
    }
    case ArgType::Bool:
      if (!value.is_boolean()) return refuse("true or false", value);
      return ArgValue(value.get<bool>());
    case ArgType::U8:
    case ArgType::I32:
    case ArgType::U32:
    case ArgType::I64:
    case ArgType::U64:
      return read_integer(param.type, value);
    case ArgType::Path: {
      Result<std::string, std::string> path = read_path(value);
      if (!path) return make_unexpected(path.error());
      return ArgValue(std::move(*path));
    }
    case ArgType::TextList:
      return read_list<std::string>(value, "an array of strings", read_text);
    case ArgType::PathList:
      return read_list<std::string>(value, "an array of strings", read_path);
    case ArgType::UuidList:
      return read_list<Uuid>(value, "an array of UUID strings", read_uuid);
    // Any JSON is accepted as it stands, even null when the parameter is required.
    case ArgType::JsonValue:
      return ArgValue(value);
    case ArgType::JobKindName:
      return read_job_kind(value);
    case ArgType::OcrPackList:
      return read_list<EnumValue>(value, "an array of language pack names",
                                  [](const Json& item) { return read_member(kOcrPackNames, item); });
    case ArgType::ThemeModeName:
    case ArgType::PerformanceModeName:
    case ArgType::BucketGranularityName:
    case ArgType::BootStepName:
    case ArgType::AdoptModeName: {
      Result<EnumValue, std::string> member = read_member(arg_type_members(param.type), value);
      if (!member) return make_unexpected(member.error());
      return ArgValue(*member);
    }
    case ArgType::Record:
      if (!is_record(value)) return refuse("an object or an array", value);
      return ArgValue(value);
    // The rule is parsed only to refuse a bad one early. The command still receives the original
    // JSON, read with json(), and the same holds for edit stacks below.
    case ArgType::SmartRuleObject: {
      Result<SmartRule, std::string> rule = smart_rule_from_json(value);
      if (!rule) return make_unexpected(std::move(rule.error()));
      return ArgValue(value);
    }
    case ArgType::EditStackObject: {
      Result<EditStack, EditStackJsonError> stack = edit_stack_from_content(value);
      if (!stack) return make_unexpected(stack.error().display());
      return ArgValue(value);
    }
    case ArgType::RecordList:
      // Each element is checked for its shape, then the array is stored whole as one Json and not
      // as a list of values.
      if (!value.is_array()) return refuse("an array of records", value);
      for (std::size_t i = 0; i < value.size(); ++i) {
        if (!is_record(value[i])) {
          return make_unexpected("element " + std::to_string(i) + ": expected an object or an array, found " +
                                 found(value[i]));
        }
      }
      return ArgValue(value);
    case ArgType::Channel: {
      // find is used only on an object. For any other value the end iterator stands for "no
      // channel key", so both cases end in the same refusal.
      const auto reference = value.is_object() ? value.find("channel") : value.end();
      const std::optional<std::int64_t> id =
          reference == value.end() ? std::nullopt : shell::frame_id_read(*reference);
      if (!id) return refuse("a channel reference {\"channel\": <integer>}", value);
      return ArgValue(call.peer->channel(*id));
    }
  }
  // The cases above all return, so this is reached only by a type that has no case. It panics
  // rather than blame the page's input.
  panic("an argument type without a reader");
}

std::string argument_error(const CommandSpec& spec, std::string_view key, std::string_view reason) {
  std::string text = "invalid argument `";
  text += key;
  text += "` of command `";
  text += spec.name;
  text += "`: ";
  text += reason;
  return text;
}

}  // namespace

// Links each name type to its list for both reading and member_position, so a stored index is
// turned back into a name through the list that produced it. Types without names give an empty
// span.
std::span<const std::string_view> arg_type_members(ArgType type) {
  switch (type) {
    case ArgType::JobKindName:
      return kJobKindNames;
    case ArgType::ThemeModeName:
      return kThemeModeNames;
    case ArgType::PerformanceModeName:
      return kPerformanceModeNames;
    case ArgType::BucketGranularityName:
      return kBucketGranularityNames;
    case ArgType::OcrPackList:
      return kOcrPackNames;
    case ArgType::BootStepName:
      return kBootStepNames;
    case ArgType::AdoptModeName:
      return kAdoptModeNames;
    default:
      return {};
  }
}

Result<Arguments, std::string> arguments_extract(const CommandSpec& spec, const shell::InvokedCall& call) {
  std::vector<ArgValue> values;
  values.reserve(spec.params.size());
  for (const ParamDecl& param : spec.params) {
    // The test sits inside the loop, so a call that carries bytes is refused only if the command
    // declares at least one parameter.
    if (call.binary_body) {
      return make_unexpected(
          argument_error(spec, param.key, "expected a value for this key, but the call carried bytes"));
    }
    // Arguments that are not an object are treated as if every key were absent, so a command with
    // only optional parameters still accepts them.
    const auto found_value = call.args.is_object() ? call.args.find(param.key) : call.args.end();
    const bool absent = found_value == call.args.end();
    // For an optional parameter null means the same as leaving the key out. For a required one
    // only absence is reported here; null goes on to read_value, where a Text parameter answers
    // "expected a string, found null".
    if (absent || found_value->is_null()) {
      if (param.optional) {
        // The empty value keeps the place of the parameter. Without it, all later values would
        // shift by one against spec.params.
        values.emplace_back(std::monostate{});
        continue;
      }
      if (absent) {
        return make_unexpected(argument_error(spec, param.key,
                                              "command `" + std::string(spec.name) +
                                                  "` is missing the required key `" + std::string(param.key) +
                                                  "`"));
      }
    }
    Converted value = read_value(param, *found_value, call);
    if (!value) return make_unexpected(argument_error(spec, param.key, value.error()));
    values.push_back(std::move(*value));
  }
  return Arguments(spec, std::move(values));
}

// An undeclared key is a mistake in the command's code and not in the page's input, so it throws
// instead of returning an error.
std::size_t Arguments::position(std::string_view key) const {
  for (std::size_t i = 0; i < spec_->params.size(); ++i) {
    if (spec_->params[i].key == key) return i;
  }
  throw ArgumentMisread("command `" + std::string(spec_->name) + "` reads the argument `" + std::string(key) +
                        "`, which it does not declare");
}

const ArgValue& Arguments::at(std::string_view key) const { return values_[position(key)]; }

// The stored type must match exactly, as nothing is converted. An optional argument that was left
// out holds monostate and throws here too, so a command must ask given() before it reads one.
template <class T>
const T& Arguments::as(std::string_view key) const {
  const T* value = std::get_if<T>(&at(key));
  if (value == nullptr) {
    throw ArgumentMisread("command `" + std::string(spec_->name) + "` reads the argument `" + std::string(key) +
                          "` as another type, or one that was not given");
  }
  return *value;
}

// Translates the stored index from the declared list to the caller's list by way of the name, so
// the two may differ in order. With `reorganize` stored as 1 and a caller's list that starts with
// `reorganize`, the answer is 0. A name the caller's list lacks gives an error.
Result<std::size_t, std::string> Arguments::member_position(std::string_view key,
                                                            std::span<const std::string_view> names) const {
  const std::span<const std::string_view> declared = arg_type_members(spec_->params[position(key)].type);
  const EnumValue value = as<EnumValue>(key);
  const std::string_view name = value.index < declared.size() ? declared[value.index] : std::string_view();
  if (std::optional<std::uint8_t> index = member_index(names, name)) return *index;
  return make_unexpected(argument_error(*spec_, key, "`" + std::string(name) + "` is not one of " + member_list(names)));
}

// The key must still be declared, since at() throws for an unknown one. False, 0 and an empty list
// all count as given.
bool Arguments::given(std::string_view key) const { return !std::holds_alternative<std::monostate>(at(key)); }
const std::string& Arguments::text(std::string_view key) const { return as<std::string>(key); }
const Uuid& Arguments::uuid(std::string_view key) const { return as<Uuid>(key); }
bool Arguments::boolean(std::string_view key) const { return as<bool>(key); }
std::int64_t Arguments::signed_integer(std::string_view key) const { return as<std::int64_t>(key); }
std::uint64_t Arguments::unsigned_integer(std::string_view key) const { return as<std::uint64_t>(key); }
// Serves both text lists and path lists, which are stored as the same type.
const std::vector<std::string>& Arguments::texts(std::string_view key) const {
  return as<std::vector<std::string>>(key);
}
const std::vector<Uuid>& Arguments::uuids(std::string_view key) const { return as<std::vector<Uuid>>(key); }
// Gives the stored positions as they are, in the order of the declared list, without the
// translation that member_position does.
const std::vector<EnumValue>& Arguments::enum_list(std::string_view key) const {
  return as<std::vector<EnumValue>>(key);
}
const Json& Arguments::json(std::string_view key) const { return as<Json>(key); }
const std::shared_ptr<shell::Channel>& Arguments::channel(std::string_view key) const {
  return as<std::shared_ptr<shell::Channel>>(key);
}

}  // namespace quillory
