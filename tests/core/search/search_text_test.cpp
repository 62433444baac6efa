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

// Quotes, apostrophes, parentheses and asterisks split a piece's words, as the index's tokenizer does.
TEST(SearchText, PiecesBecomeQuotedPrefixPhrases) {
  const struct {
    const char* typed;
    const char* expression;
  } cases[] = {
      {"Sun", R"("Sun"*)"},
      {"new york", R"("new"* "york"*)"},
      {"new\u00a0\u3000york", R"("new"* "york"*)"},
      {"L'Aquila", R"("L Aquila"*)"},
      {"a\"b(c)d*''e'", R"("a b c d e"*)"},
      {"\"(a*)\" b", R"("a"* "b"*)"},
      {"*", ""},
      {"\" ' ( ) *", ""},
      {"AND OR NOT NEAR", R"("AND"* "OR"* "NOT"* "NEAR"*)"},
      {"new-york a:b ^c {d} +e", R"("new-york"* "a:b"* "^c"* "{d}"* "+e"*)"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(fts_match_expression(c.typed), c.expression) << c.typed;
  EXPECT_EQ(fts_match_expression(std::string("sun\0set", 7)), R"("sun"* "set"*)") << "a NUL separates words";
}

TEST(SearchText, LongQueriesAreCutAtAWordOrACharacter) {
  std::string words;
  for (std::size_t i = 0; i < kSearchQueryMostWords; ++i) words += "w" + std::to_string(i) + "  ";
  const std::string kept = std::string(search_trim(words));
  EXPECT_EQ(search_query_bound(" " + words + "past more"), kept);
  EXPECT_EQ(search_query_bound(std::string("a\0b c", 6)), std::string("a\0b c", 6));
  std::string nul_words;
  for (std::size_t i = 0; i <= kSearchQueryMostWords; ++i) nul_words += std::string("x\0", 2);
  EXPECT_EQ(search_query_bound(nul_words).size(), 2 * kSearchQueryMostWords) << "a NUL separates words";
  // Two-byte letters: the cut falls between two of them, never inside one.
  std::string long_word;
  while (long_word.size() <= kSearchQueryMostBytes) long_word += "é";
  const std::string_view cut = search_query_bound(long_word);
  EXPECT_EQ(cut.size(), kSearchQueryMostBytes);
  EXPECT_EQ(search_query_bound(std::string(kSearchQueryMostBytes - 1, 'a') + " é").size(), kSearchQueryMostBytes - 1);
  EXPECT_EQ(search_query_bound("  short  "), "short");
}

TEST(SearchText, LowerCasesEveryLetter) {
  EXPECT_EQ(search_lower("ÉLODIE Ωmega İ"), "élodie ωmega i̇");
  EXPECT_EQ(search_lower("100% A_b"), "100% a_b");
  EXPECT_EQ(search_lower("a\xff"), "a\xef\xbf\xbd");
}

}  // namespace
}  // namespace quillory
