#include "core/albums/smart_rule_compile.h"

#include "core/albums/asset_camera_texts.h"
#include "core/db/like_pattern.h"

namespace quillory {
namespace {

// Whether the asset carries a face of the person, as a membership in the person's faces: the list
// is made once per statement from the index of faces by person, where a lookup per asset in the
// index by asset cost seconds on a large library. An asset's id is never NULL in practice, but
// COALESCE keeps such a row's answer that of EXISTS (false) rather than NULL.
const char* const kPersonExists =
    "COALESCE(a.id IN (SELECT f.asset_id FROM faces f WHERE f.person_id = ?), 0)";

struct PredicateCompiler {
  std::vector<RuleBind>& binds;

  std::string operator()(const Predicate::CaptureDate& p) const {
    binds.emplace_back(p.value_unix_ms);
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
    return p.op == IsMatch::Is ? std::string(kPersonExists) : "NOT " + std::string(kPersonExists);
  }
  std::string operator()(const Predicate::Favorite& p) const {
    return p.op == IsMatch::Is ? "a.favorite = 1" : "a.favorite = 0";
  }
  std::string operator()(const Predicate::Rating& p) const {
    binds.emplace_back(std::int64_t{p.value});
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

Result<std::string, SmartRuleError> rule_node_compile(const RuleNode& node, std::vector<RuleBind>& binds) {
  if (const auto* predicate = std::get_if<Predicate>(&node.node)) {
    return std::visit(PredicateCompiler{binds}, predicate->variant);
  }
  const auto& group = std::get<RuleNode::Group>(node.node);
  if (group.children.empty()) return make_unexpected(SmartRuleError{SmartRuleErrorKind::EmptyGroup});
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

Result<CompiledRule, SmartRuleError> smart_rule_compile(const SmartRule& rule) {
  if (rule.version > 1) return make_unexpected(SmartRuleError{SmartRuleErrorKind::UnsupportedVersion, rule.version});
  CompiledRule compiled;
  auto condition = rule_node_compile(rule.root, compiled.binds);
  if (!condition) return make_unexpected(condition.error());
  compiled.condition = std::move(*condition);
  return compiled;
}

}  // namespace quillory
