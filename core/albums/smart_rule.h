#pragma once
// The rule of a smart album: a tree of conditions on an asset joined by "and" and "or". The
// interface sends it as JSON with every page or count request; the catalogue stores the
// canonical text that smart_rule_to_json writes and never reads it back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/base/json_io.h"
#include "core/base/result.h"
#include "core/base/uuid.h"

namespace quillory {

enum class GroupOp { And, Or };
enum class DateMatch { Before, After };
enum class TextMatch { Equals, StartsWith, Contains };
enum class IsMatch { Is, IsNot };
enum class RatingMatch { Equals, AtLeast };
enum class MediaTypeFilter { Video, Selfie, Portrait, Panorama, TimeLapse, SloMo, Screenshot, ScreenRecording };

struct Predicate {
  struct CaptureDate {
    DateMatch op;
    std::int64_t value_unix_ms;
    bool operator==(const CaptureDate&) const = default;
  };
  struct Camera {
    TextMatch op;
    std::string value;
    bool operator==(const Camera&) const = default;
  };
  struct Lens {
    TextMatch op;
    std::string value;
    bool operator==(const Lens&) const = default;
  };
  struct Person {
    IsMatch op;
    Uuid person_id;
    bool operator==(const Person&) const = default;
  };
  struct Favorite {
    IsMatch op;
    bool operator==(const Favorite&) const = default;
  };
  struct Rating {
    RatingMatch op;
    std::uint32_t value;
    bool operator==(const Rating&) const = default;
  };
  struct HasLocation {
    IsMatch op;
    bool operator==(const HasLocation&) const = default;
  };
  struct Filename {
    TextMatch op;
    std::string value;
    bool operator==(const Filename&) const = default;
  };
  struct MediaType {
    MediaTypeFilter value;
    bool operator==(const MediaType&) const = default;
  };
  std::variant<CaptureDate, Camera, Lens, Person, Favorite, Rating, HasLocation, Filename, MediaType> variant;
  bool operator==(const Predicate&) const = default;
};

struct RuleNode {
  struct Group {
    GroupOp op;
    std::vector<RuleNode> children;
    bool operator==(const Group&) const = default;
  };
  std::variant<Group, Predicate> node;
  bool operator==(const RuleNode&) const = default;
};

struct SmartRule {
  std::uint32_t version = 1;
  RuleNode root;
  bool operator==(const SmartRule&) const = default;
};

// Rules come from the page: reading refuses a tree deeper than this or with more nodes, so
// neither the reader nor the compiler recurses without bound and a statement stays well under
// the catalogue's limits on expression depth and bound values.
inline constexpr std::size_t kMaxRuleDepth = 32;
inline constexpr std::size_t kMaxRuleNodes = 1000;

// The JSON text of a media-type filter ("video", "time_lapse", ...).
std::string_view media_type_filter_text(MediaTypeFilter value);

// The message of the first problem, naming the member or text at fault.
Result<SmartRule, std::string> smart_rule_from_json(const Json& value);

// Compact JSON with the members in a fixed order.
std::string smart_rule_to_json(const SmartRule& rule);

// A smart rule as an SQL condition over `assets a` (camera and lens texts not yet stored in the
// row are read from its EXIF row by a subquery of their own). The condition
// is assembled only from fixed fragments; every value of the rule travels as a bound value, in
// the order of its placeholder.

enum class SmartRuleErrorKind { EmptyGroup, UnsupportedVersion };

struct SmartRuleError {
  SmartRuleErrorKind kind;
  std::uint32_t version = 0;  // UnsupportedVersion only
  std::string message() const;
};

using RuleBind = std::variant<std::string, std::int64_t>;

struct CompiledRule {
  std::string condition;
  std::vector<RuleBind> binds;
};

Result<CompiledRule, SmartRuleError> smart_rule_compile(const SmartRule& rule);
std::string text_match_sql(std::string_view column, TextMatch op, const std::string& value,
                           std::vector<RuleBind>& binds);

}  // namespace quillory
