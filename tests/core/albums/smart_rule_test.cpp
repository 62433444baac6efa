// Reading, writing and compiling smart rules.
#include "core/albums/smart_rule.h"

#include <gtest/gtest.h>

#include <string>


namespace quillory {
namespace {

std::string read_error(const Json& rule) {
  auto read = smart_rule_from_json(rule);
  EXPECT_FALSE(read) << "read " << rule.dump();
  return read ? "" : read.error();
}

Json rule_with(Json root, Json version = 1) { return Json{{"version", std::move(version)}, {"root", std::move(root)}}; }

Json group(std::string op, Json children) {
  return Json{{"kind", "group"}, {"op", std::move(op)}, {"children", std::move(children)}};
}

TEST(SmartRuleRead, RefusesMalformedRulesNamingTheFault) {
  const Json favorite = R"({"kind":"predicate","field":"favorite","op":"is"})"_json;
  struct Case {
    Json rule;
    std::string expected_part;
  };
  const Case cases[] = {
      {Json{{"root", favorite}}, "missing field `version`"},
      {Json{{"version", 1}}, "missing field `root`"},
      {Json::array(), "expected struct SmartRule"},
      {rule_with(favorite, -1), "invalid value: integer `-1`, expected u32"},
      {rule_with(favorite, 1.0), "invalid type: floating point"},
      {rule_with(favorite, 4294967296ULL), "expected u32"},
      {rule_with(Json{{"kind", "GROUP"}, {"op", "and"}, {"children", Json::array()}}),
       "unknown variant `GROUP`, expected `group` or `predicate`"},
      {rule_with(R"({"kind":"predicate","field":"favorite"})"_json), "missing field `op`"},
      {rule_with(R"({"kind":"predicate","field":"colour","op":"is"})"_json), "unknown variant `colour`"},
      {rule_with(R"({"kind":"predicate","field":"rating","op":"at_least","value":4.0})"_json),
       "struct variant Predicate::Rating"},
      {rule_with(R"({"kind":"predicate","field":"rating","op":"at_least","value":-1})"_json), "expected u32"},
      {rule_with(R"({"kind":"predicate","field":"rating","op":"at_least","value":4294967296})"_json),
       "expected u32"},
      {rule_with(R"({"kind":"predicate","field":"camera","op":"equals","value":5})"_json), "invalid type: integer"},
      {rule_with(R"({"kind":"predicate","field":"person","op":"is","person_id":"nope"})"_json), "UUID"},
      {rule_with(R"({"kind":"predicate","field":"media_type","value":"Video"})"_json), "unknown variant `Video`"},
      {rule_with(R"({"kind":"group","op":"xor","children":[]})"_json), "unknown variant `xor`"},
      {rule_with(R"({"kind":"group","op":"and","children":{}})"_json), "RuleNode::Group"},
      {rule_with(R"([1])"_json), "internally tagged enum RuleNode"},
  };
  for (const Case& c : cases) {
    EXPECT_NE(read_error(c.rule).find(c.expected_part), std::string::npos)
        << c.rule.dump() << " -> " << read_error(c.rule);
  }
}

TEST(SmartRuleRead, WritesCanonicallyAndReadsBackTheSameRule) {
  const Json sent = rule_with(
      group("or",
            {R"({"value":"a\"b\nc","op":"contains","field":"filename","kind":"predicate"})"_json,
             R"({"kind":"predicate","field":"media_type","op":"is","value":"time_lapse"})"_json,
             R"({"kind":"predicate","field":"capture_date","op":"before","value_unix_ms":-5})"_json,
             R"({"kind":"predicate","field":"person","op":"is_not","person_id":"{0A1B2C3D-0000-4000-8000-00000000000F}"})"_json,
             group("and", Json::array()),
             R"({"kind":"predicate","field":"lens","op":"equals","value":"  "})"_json,
             R"({"kind":"predicate","field":"rating","op":"at_least","value":4})"_json}),
      7);
  auto rule = smart_rule_from_json(sent);
  ASSERT_TRUE(rule) << rule.error();
  const std::string text = smart_rule_to_json(*rule);
  EXPECT_EQ(text,
            R"({"version":7,"root":{"kind":"group","op":"or","children":[)"
            R"({"kind":"predicate","field":"filename","op":"contains","value":"a\"b\nc"},)"
            R"({"kind":"predicate","field":"media_type","value":"time_lapse"},)"
            R"({"kind":"predicate","field":"capture_date","op":"before","value_unix_ms":-5},)"
            R"({"kind":"predicate","field":"person","op":"is_not","person_id":"0a1b2c3d-0000-4000-8000-00000000000f"},)"
            R"({"kind":"group","op":"and","children":[]},)"
            R"({"kind":"predicate","field":"lens","op":"equals","value":"  "},)"
            R"({"kind":"predicate","field":"rating","op":"at_least","value":4}]}})");
  auto again = smart_rule_from_json(Json::parse(text));
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *rule);
}

TEST(SmartRuleRead, BoundsDepthAndSize) {
  const Json leaf = R"({"kind":"predicate","field":"favorite","op":"is"})"_json;
  auto nested = [&](std::size_t levels) {
    Json node = leaf;
    for (std::size_t i = 1; i < levels; ++i) node = group("and", Json::array({node}));
    return rule_with(node);
  };
  EXPECT_TRUE(smart_rule_from_json(nested(kMaxRuleDepth)));
  EXPECT_NE(read_error(nested(kMaxRuleDepth + 1)).find("deeper than 32 levels"), std::string::npos);
  EXPECT_NE(read_error(nested(500)).find("deeper than 32 levels"), std::string::npos);
  Json wide = Json::array();
  for (std::size_t i = 0; i < kMaxRuleNodes; ++i) wide.push_back(leaf);
  EXPECT_NE(read_error(rule_with(group("or", wide))).find("more than 1000 nodes"), std::string::npos);
}

CompiledRule compiled(const Json& rule) {
  auto read = smart_rule_from_json(rule);
  EXPECT_TRUE(read) << read.error();
  auto done = smart_rule_compile(*read);
  EXPECT_TRUE(done) << done.error().message();
  return done ? *done : CompiledRule{};
}

TEST(SmartRuleCompile, GroupsNestTheirParenthesesAndBindInPlaceholderOrder) {
  const Json favorite = R"({"kind":"predicate","field":"favorite","op":"is"})"_json;
  EXPECT_EQ(compiled(rule_with(favorite)).condition, "a.favorite = 1");
  EXPECT_EQ(compiled(rule_with(group("and", {favorite}))).condition, "(a.favorite = 1)");

  const CompiledRule nested = compiled(rule_with(group(
      "and", {favorite, group("or", {R"({"kind":"predicate","field":"rating","op":"at_least","value":4})"_json,
                                     R"({"kind":"predicate","field":"has_location","op":"is"})"_json})})));
  EXPECT_EQ(nested.condition,
            "(a.favorite = 1 AND ((a.rating IS NOT NULL AND a.rating >= ?) OR "
            "(a.latitude IS NOT NULL AND a.longitude IS NOT NULL)))");
  EXPECT_EQ(nested.binds, (std::vector<RuleBind>{std::int64_t{4}}));

  const CompiledRule ordered = compiled(rule_with(group(
      "or", {R"({"kind":"predicate","field":"filename","op":"contains","value":"I_%\\G"})"_json,
             R"({"kind":"predicate","field":"capture_date","op":"before","value_unix_ms":77})"_json,
             R"({"kind":"predicate","field":"person","op":"is","person_id":"0a1b2c3d-0000-4000-8000-00000000000f"})"_json,
             R"({"kind":"predicate","field":"camera","op":"starts_with","value":"Ca"})"_json})));
  EXPECT_EQ(ordered.binds, (std::vector<RuleBind>{std::string("%I\\_\\%\\\\G%"), std::int64_t{77},
                                                  std::string("0a1b2c3d-0000-4000-8000-00000000000f"),
                                                  std::string("Ca%")}));
  EXPECT_EQ(std::count(ordered.condition.begin(), ordered.condition.end(), '?'), 4);
}

TEST(SmartRuleCompile, RefusesEmptyGroupsAnywhereAndLaterVersions) {
  const Json favorite = R"({"kind":"predicate","field":"favorite","op":"is"})"_json;
  auto error_of = [](const Json& rule) {
    auto done = smart_rule_compile(*smart_rule_from_json(rule));
    return done ? std::string() : done.error().message();
  };
  EXPECT_EQ(error_of(rule_with(group("or", {favorite, group("and", {group("or", Json::array())})}))),
            "empty group not allowed in smart rule");
  EXPECT_EQ(error_of(rule_with(favorite, 2)), "unsupported schema version 2");
  EXPECT_EQ(compiled(rule_with(favorite, 0)).condition, compiled(rule_with(favorite, 1)).condition);
}

// Whatever the page sends in a text or an enumeration, the condition is made of fixed
// fragments only: the hostile text reaches the statement solely as a bound value.
TEST(SmartRuleCompile, OutsideTextNeverReachesTheCondition) {
  const std::string hostile = "x' OR 1=1; DROP TABLE assets; --";
  for (const char* field : {"camera", "lens", "filename"}) {
    for (const char* op : {"equals", "starts_with", "contains"}) {
      const CompiledRule done =
          compiled(rule_with(Json{{"kind", "predicate"}, {"field", field}, {"op", op}, {"value", hostile}}));
      EXPECT_EQ(done.condition.find("DROP"), std::string::npos);
      ASSERT_EQ(done.binds.size(), 1u);
      EXPECT_NE(std::get<std::string>(done.binds[0]).find("DROP TABLE"), std::string::npos);
    }
  }
  for (const char* field : {"kind", "field", "value", "op"}) {
    Json predicate = std::string(field) == "op" ? R"({"kind":"predicate","field":"favorite","op":"is"})"_json
                                                : R"({"kind":"predicate","field":"media_type","value":"selfie"})"_json;
    predicate[field] = hostile;
    EXPECT_NE(read_error(rule_with(predicate)).find("unknown variant"), std::string::npos) << field;
  }
}

}  // namespace
}  // namespace quillory
