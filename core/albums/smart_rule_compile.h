#pragma once
// A smart rule as an SQL condition over `assets a` (camera and lens texts not yet stored in the
// row are read from its EXIF row by a subquery of their own). The condition
// is assembled only from fixed fragments; every value of the rule travels as a bound value, in
// the order of its placeholder.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "core/albums/smart_rule.h"
#include "core/base/result.h"

namespace quillory {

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
Result<std::string, SmartRuleError> rule_node_compile(const RuleNode& node, std::vector<RuleBind>& binds);
std::string text_match_sql(std::string_view column, TextMatch op, const std::string& value,
                           std::vector<RuleBind>& binds);

}  // namespace quillory
