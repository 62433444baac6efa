// What the typed text becomes: trimmed, a full-text expression, and its lower-cased form.
#include "core/search/search_text.h"

#include <gtest/gtest.h>

#include <string>

namespace quillory {
namespace {

TEST(SearchText, TrimsEveryUnicodeBlankAtBothEnds) {
  EXPECT_EQ(search_trim(" \t\n Sun \r\f\v"), "Sun");
  EXPECT_EQ(search_trim("\u00a0\u3000\u2028Sun moon\u202f\u205f\u0085"), "Sun moon");
  EXPECT_EQ(search_trim("\u00a0 \t"), "");
  EXPECT_EQ(search_trim(""), "");
  EXPECT_EQ(search_trim("\xff x \xfe"), "\xff x \xfe") << "invalid bytes are not blanks";
}

TEST(SearchText, PiecesBecomeQuotedPrefixPhrases) {
  const struct {
    const char* typed;
    const char* expression;
  } cases[] = {
      {"Sun", R"("Sun"*)"},
      {"new york", R"("new"* "york"*)"},
      {"new\u00a0\u3000york", R"("new"* "york"*)"},
      {"it's", R"("its"*)"},
      {"\"(a*)\" b", R"("a"* "b"*)"},
      {"*", ""},
      {"\" ' ( ) *", ""},
      {"AND OR NOT NEAR", R"("AND"* "OR"* "NOT"* "NEAR"*)"},
      {"new-york a:b ^c {d} +e", R"("new-york"* "a:b"* "^c"* "{d}"* "+e"*)"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(fts_match_expression(c.typed), c.expression) << c.typed;
}

TEST(SearchText, LowerCasesEveryLetter) {
  EXPECT_EQ(search_lower("ÉLODIE Ωmega İ"), "élodie ωmega i̇");
  EXPECT_EQ(search_lower("100% A_b"), "100% a_b");
  EXPECT_EQ(search_lower("a\xff"), "a\xef\xbf\xbd");
}

}  // namespace
}  // namespace quillory
