#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "core/editor/edit_stack_json.h"
#include "core/editor/json_tree.h"

namespace quillory {
namespace {

using Kind = JsonNode::Kind;

struct Problem {
  std::string message;
  std::optional<std::size_t> at;  // offset where reading stopped, when read from text
};

template <class T>
using Read = Result<T, Problem>;

Problem problem(const JsonNode& node, std::string message) { return {std::move(message), node.end}; }

std::string ticked(std::string_view name) { return "`" + std::string(name) + "`"; }

// What a value is, for "invalid type" messages.
std::string found(const JsonNode& node) {
  switch (node.kind) {
    case Kind::Null: return "null";
    case Kind::Boolean: return node.boolean ? "boolean `true`" : "boolean `false`";
    case Kind::Number: return (node.integral ? "integer " : "floating point ") + ticked(node.text);
    case Kind::String: return "string \"" + node.text + "\"";
    case Kind::Array: return "a sequence";
    case Kind::Object: return "a map";
  }
  return "a value";
}

Problem invalid_type(const JsonNode& node, std::string_view expected) {
  return problem(node, "invalid type: " + found(node) + ", expected " + std::string(expected));
}

Problem invalid_length(const JsonNode& node, std::size_t length, std::string_view expected) {
  return problem(node, "invalid length " + std::to_string(length) + ", expected " + std::string(expected));
}

// Whether a decimal number lies below every positive float, judged by the exponent of its first
// significant digit, so that an underflow reads as zero while an overflow is refused.
bool below_float_range(std::string_view text) {
  const auto e = text.find_first_of("eE");
  long long exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view digits = text.substr(e + 1);
    if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
    const auto done = std::from_chars(digits.data(), digits.data() + digits.size(), exponent);
    if (done.ec == std::errc::result_out_of_range) return digits[0] == '-';
  }
  const std::string_view mantissa = text.substr(0, e);
  const auto point = mantissa.find('.');
  const auto first = mantissa.find_first_of("123456789");
  if (first == std::string_view::npos) return true;  // all zeros
  const auto point_at = point == std::string_view::npos ? mantissa.size() : point;
  const long long lead = first < point_at ? static_cast<long long>(point_at - first - 1)
                                          : -static_cast<long long>(first - point_at);
  return lead + exponent < 0;
}

Read<float> read_float(const JsonNode& node) {
  if (node.kind != Kind::Number) return make_unexpected(invalid_type(node, "a 32-bit float"));
  const char* begin = node.text.data();
  const char* end = begin + node.text.size();
  float narrowed = 0;
  bool parsed = false;
  if (node.integral) {
    std::int64_t signed_value = 0;
    std::uint64_t unsigned_value = 0;
    if (std::from_chars(begin, end, signed_value).ec == std::errc()) {
      narrowed = static_cast<float>(signed_value), parsed = true;
    } else if (std::from_chars(begin, end, unsigned_value).ec == std::errc()) {
      narrowed = static_cast<float>(unsigned_value), parsed = true;
    }
  }
  if (!parsed) {
    double wide = 0;
    const auto done = std::from_chars(begin, end, wide);
    if (done.ec == std::errc()) {
      narrowed = static_cast<float>(wide);
    } else if (done.ec == std::errc::result_out_of_range && below_float_range(node.text)) {
      narrowed = node.text.front() == '-' ? -0.0f : 0.0f;
    } else {
      narrowed = std::numeric_limits<float>::infinity();
    }
  }
  if (!std::isfinite(narrowed)) {
    return make_unexpected(problem(node, "invalid value: " + ticked(node.text) +
                                             " lies outside the range of a 32-bit float (largest 3.4028235e+38)"));
  }
  return narrowed;
}

Read<std::uint32_t> read_u32(const JsonNode& node) {
  constexpr std::string_view kExpected = "an unsigned 32-bit integer (0 to 4294967295)";
  if (node.kind != Kind::Number || !node.integral) return make_unexpected(invalid_type(node, kExpected));
  if (node.text == "-0") return 0u;
  std::uint32_t value = 0;
  const auto done = std::from_chars(node.text.data(), node.text.data() + node.text.size(), value);
  if (done.ec != std::errc() || done.ptr != node.text.data() + node.text.size()) {
    return make_unexpected(problem(node, "invalid value: integer " + ticked(node.text) + ", expected " +
                                             std::string(kExpected)));
  }
  return value;
}

Read<bool> read_bool(const JsonNode& node) {
  if (node.kind != Kind::Boolean) return make_unexpected(invalid_type(node, "a boolean"));
  return node.boolean;
}

Problem unknown_mask(const JsonNode& node, std::string_view value) {
  return problem(node, "unknown variant " + ticked(value) + ", expected `subject`");
}

// "subject", or {"subject": null}, or {}.
Read<MaskSource> read_mask(const JsonNode& node) {
  if (node.kind == Kind::String) {
    if (node.text != "subject") return make_unexpected(unknown_mask(node, node.text));
    return MaskSource::Subject;
  }
  if (node.kind == Kind::Object && node.items.size() <= 1) {
    if (node.items.empty()) return MaskSource::Subject;
    if (node.names[0] != "subject") return make_unexpected(unknown_mask(node, node.names[0]));
    if (node.items[0].kind != Kind::Null) return make_unexpected(invalid_type(node.items[0], "null"));
    return MaskSource::Subject;
  }
  return make_unexpected(invalid_type(node, "the mask source `subject`"));
}

// An object's members by field name, each at most once; "type" is the operation's, not the record's.
class Members {
 public:
  template <std::size_t N>
  static Read<Members> of(const JsonNode& object, const std::array<std::string_view, N>& fields) {
    Members members(object);
    members.found_.assign(N, nullptr);
    for (std::size_t m = 0; m < object.names.size(); ++m) {
      for (std::size_t f = 0; f < N; ++f) {
        if (object.names[m] != fields[f]) continue;
        if (members.found_[f] != nullptr) {
          return make_unexpected(problem(object.items[m], "duplicate field " + ticked(fields[f])));
        }
        members.found_[f] = &object.items[m];
      }
    }
    return members;
  }

  const JsonNode* optional(std::size_t field) const { return found_[field]; }
  // The first field of the list that is missing, in declaration order.
  template <std::size_t N>
  std::optional<Problem> missing(const std::array<std::string_view, N>& fields) const {
    for (std::size_t f = 0; f < N; ++f) {
      if (found_[f] == nullptr) return problem(object_, "missing field " + ticked(fields[f]));
    }
    return std::nullopt;
  }

 private:
  explicit Members(const JsonNode& object) : object_(object) {}
  const JsonNode& object_;
  std::vector<const JsonNode*> found_;
};

// The record's fields as nodes in declaration order: from an object (missing fields are null
// pointers) or from an array (an Adjust array may be short; the others need every field).
template <std::size_t N>
Read<std::array<const JsonNode*, N>> record_fields(const JsonNode& node, const std::array<std::string_view, N>& names,
                                                   bool all_required, std::string_view what) {
  std::array<const JsonNode*, N> fields{};
  if (node.kind == Kind::Object) {
    auto members = Members::of(node, names);
    if (!members) return make_unexpected(members.error());
    if (all_required) {
      if (auto missing = members->missing(names)) return make_unexpected(*missing);
    }
    for (std::size_t f = 0; f < N; ++f) fields[f] = members->optional(f);
    return fields;
  }
  return make_unexpected(invalid_type(node, what));
}

template <std::size_t N>
Read<std::array<const JsonNode*, N>> array_fields(const JsonNode& node, std::size_t first, bool all_required,
                                                  std::string_view what) {
  std::array<const JsonNode*, N> fields{};
  const std::size_t count = node.items.size() - first;
  if (count > N || (all_required && count < N)) {
    const std::string expected = (all_required ? "an array of " : "an array of at most ") + std::to_string(N) +
                                 (N == 1 ? " element for " : " elements for ") + std::string(what);
    return make_unexpected(invalid_length(node, count, expected));
  }
  for (std::size_t f = 0; f < count; ++f) fields[f] = &node.items[first + f];
  return fields;
}

constexpr std::array<std::string_view, 5> kCropFields = {"rect_x", "rect_y", "rect_w", "rect_h", "rotation_deg"};
constexpr std::array<std::string_view, 3> kMaskedFields = {"mask", "invert", "adjust"};
constexpr std::array<std::string_view, 1> kRemovalFields = {"mask"};

Read<Adjust> adjust_from(const std::array<const JsonNode*, 10>& fields) {
  Adjust adjust;
  for (std::size_t f = 0; f < fields.size(); ++f) {
    if (fields[f] == nullptr) continue;
    auto value = read_float(*fields[f]);
    if (!value) return make_unexpected(value.error());
    adjust.*kAdjustFields[f] = *value;
  }
  return adjust;
}

Read<CropRotate> crop_from(const std::array<const JsonNode*, 5>& fields) {
  CropRotate crop;
  std::uint32_t* rect[] = {&crop.rect_x, &crop.rect_y, &crop.rect_w, &crop.rect_h};
  for (std::size_t f = 0; f < 4; ++f) {
    auto value = read_u32(*fields[f]);
    if (!value) return make_unexpected(value.error());
    *rect[f] = *value;
  }
  auto rotation = read_float(*fields[4]);
  if (!rotation) return make_unexpected(rotation.error());
  crop.rotation_deg = *rotation;
  return crop;
}

Read<Adjust> read_adjust(const JsonNode& node) {
  constexpr std::string_view kWhat = "the record of an adjust";
  auto fields = node.kind == Kind::Array ? array_fields<10>(node, 0, false, kWhat)
                                         : record_fields(node, kAdjustFieldNames, false, kWhat);
  if (!fields) return make_unexpected(fields.error());
  return adjust_from(*fields);
}

Read<MaskedAdjust> masked_from(const std::array<const JsonNode*, 3>& fields) {
  auto mask = read_mask(*fields[0]);
  if (!mask) return make_unexpected(mask.error());
  auto invert = read_bool(*fields[1]);
  if (!invert) return make_unexpected(invert.error());
  auto adjust = read_adjust(*fields[2]);
  if (!adjust) return make_unexpected(adjust.error());
  return MaskedAdjust{*mask, *invert, *adjust};
}

Read<BackgroundRemoval> removal_from(const std::array<const JsonNode*, 1>& fields) {
  auto mask = read_mask(*fields[0]);
  if (!mask) return make_unexpected(mask.error());
  return BackgroundRemoval{*mask};
}

template <std::size_t N, class Build>
Read<EditOp> record(const JsonNode& op, bool as_array, const std::array<std::string_view, N>& names,
                    bool all_required, std::string_view what, Build build) {
  auto fields = as_array ? array_fields<N>(op, 1, all_required, what) : record_fields(op, names, all_required, what);
  if (!fields) return make_unexpected(fields.error());
  auto built = build(*fields);
  if (!built) return make_unexpected(built.error());
  return EditOp(*built);
}

Read<std::size_t> read_tag(const JsonNode& tag) {
  if (tag.kind != Kind::String) return make_unexpected(invalid_type(tag, "an operation tag"));
  for (std::size_t i = 0; i < kEditOpTags.size(); ++i) {
    if (tag.text == kEditOpTags[i]) return i;
  }
  return make_unexpected(problem(tag, "unknown variant " + ticked(tag.text) +
                                          ", expected one of `adjust`, `crop_rotate`, `masked_adjust`, "
                                          "`background_removal`"));
}

// An object with its "type" among its members, or an array led by the tag.
Read<EditOp> read_op(const JsonNode& op) {
  const JsonNode* tag_node = nullptr;
  const bool as_array = op.kind == Kind::Array;
  if (as_array) {
    if (op.items.empty()) return make_unexpected(invalid_length(op, 0, "an operation led by its tag"));
    tag_node = &op.items[0];
  } else if (op.kind == Kind::Object) {
    constexpr std::array<std::string_view, 1> kType = {"type"};
    auto members = Members::of(op, kType);
    if (!members) return make_unexpected(members.error());
    if (auto missing = members->missing(kType)) return make_unexpected(*missing);
    tag_node = members->optional(0);
  } else {
    return make_unexpected(invalid_type(op, "an operation"));
  }
  auto tag = read_tag(*tag_node);
  if (!tag) return make_unexpected(tag.error());
  switch (*tag) {
    case 0:
      return record(op, as_array, kAdjustFieldNames, false, "an adjust", adjust_from);
    case 1:
      return record(op, as_array, kCropFields, true, "a crop_rotate", crop_from);
    case 2:
      return record(op, as_array, kMaskedFields, true, "a masked_adjust", masked_from);
    default:
      return record(op, as_array, kRemovalFields, true, "a background_removal", removal_from);
  }
}

Read<EditStack> read_ops(const JsonNode& list) {
  if (list.kind != Kind::Array) return make_unexpected(invalid_type(list, "a sequence of operations"));
  if (list.items.size() > kEditStackMaxOps) {
    return make_unexpected(problem(list, "too many operations: " + std::to_string(list.items.size()) +
                                             ", an edit stack holds at most " + std::to_string(kEditStackMaxOps)));
  }
  EditStack stack;
  stack.ops.reserve(list.items.size());
  for (const JsonNode& item : list.items) {
    auto op = read_op(item);
    if (!op) return make_unexpected(op.error());
    stack.ops.push_back(*op);
  }
  return stack;
}

Read<EditStack> read_stack(const JsonNode& root) {
  if (root.kind == Kind::Array) {
    if (root.items.size() != 1) {
      return make_unexpected(invalid_length(root, root.items.size(), "an array of 1 element around the operations"));
    }
    return read_ops(root.items[0]);
  }
  if (root.kind != Kind::Object) {
    return make_unexpected(invalid_type(root, "the edit stack (an object with \"ops\")"));
  }
  constexpr std::array<std::string_view, 1> kOps = {"ops"};
  auto members = Members::of(root, kOps);
  if (!members) return make_unexpected(members.error());
  if (auto missing = members->missing(kOps)) return make_unexpected(*missing);
  return read_ops(*members->optional(0));
}

}  // namespace

Result<EditStack, EditStackJsonError> edit_stack_from_json(std::string_view text) {
  auto tree = json_tree_parse(text);
  if (!tree) return make_unexpected(EditStackJsonError{tree.error().message + json_text_position(text, tree.error().offset)});
  auto stack = read_stack(*tree);
  if (!stack) {
    return make_unexpected(EditStackJsonError{stack.error().message +
                                              json_text_position(text, stack.error().at.value_or(text.size()))});
  }
  return std::move(*stack);
}

Result<EditStack, EditStackJsonError> edit_stack_from_content(const Json& value) {
  auto stack = read_stack(json_tree_from(value));
  if (!stack) return make_unexpected(EditStackJsonError{stack.error().message});
  return std::move(*stack);
}

}  // namespace quillory
