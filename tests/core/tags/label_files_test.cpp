// The label files: their parsers, the locale columns and the data compiled in.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/tags/builtin_tag_data.h"
#include "core/tags/label_embeddings.h"
#include "core/tags/vocabulary.h"
#include "core/tags/themes.h"

namespace quillory {
namespace {

const std::string kVocabularyHeader = "id\tprompt\ten\tde\tfr\tit\thu\tru\tja\tzh\n";
const std::string kDog = "dog\ta dog\tDog|dogs\tHund\tChien\tCane\tKutya\tСобака\t犬\t狗\n";

TEST(Vocabulary, ParsesRecordsAfterCommentsAndBlankLines) {
  auto parsed = vocabulary_parse("# labels\n\n  \r\n" + kVocabularyHeader +
                                 "cat\ta cat\tCat| |  cats \r\n# more\n" + std::string("x\tp\tX\tX\tX\tX\tX\tX\tX\tX"));
  ASSERT_FALSE(parsed);  // the cat line has too few cells: its number counts the comment lines
  EXPECT_EQ(parsed.error().kind, VocabularyError::Kind::CellCount);
  EXPECT_EQ(parsed.error().line, 5u);

  parsed = vocabulary_parse("# labels\r\n" + kVocabularyHeader + "cat\ta cat\tCat| |  cats \tKatze\tChat\tGatto\t"
                            "Macska\tКошка\t猫\t猫\r\n" + kDog);
  ASSERT_TRUE(parsed) << parsed.error().message();
  ASSERT_EQ(parsed->labels.size(), 2u);
  EXPECT_EQ(parsed->labels[0].names[0], (std::vector<std::string>{"Cat", "cats"}));
  EXPECT_EQ(parsed->labels[0].names[7], (std::vector<std::string>{"猫"}));
  EXPECT_EQ(parsed->labels[1].prompt, "a dog");
  EXPECT_EQ(vocabulary_names(*parsed, {"dog", "nope", "cat"}, LocaleColumn::De),
            (std::vector<std::string>{"Hund", "Katze"}));
}

TEST(Vocabulary, RefusesMalformedFiles) {
  struct Case {
    std::string text;
    VocabularyError::Kind kind;
    std::size_t line;
    std::string detail;  // the id, or the locale for a missing name
  };
  const std::string ok = "\tp\tA\tA\tA\tA\tA\tA\tA\tA\n";
  const std::vector<Case> cases = {
      {"id\tprompt\ten\tde\tfr\tit\thu\tru\tja\tzh \n" + kDog, VocabularyError::Kind::Header, 0, ""},
      {"ID\tprompt\ten\tde\tfr\tit\thu\tru\tja\tzh\n", VocabularyError::Kind::Header, 0, ""},
      {"# only a comment\n\n", VocabularyError::Kind::Header, 0, ""},
      {kVocabularyHeader + "dog\ta dog\tDog\tHund\tChien\tCane\tKutya\tСобака\t犬\t狗\t\n",
       VocabularyError::Kind::CellCount, 2, ""},
      {kVocabularyHeader + "Dog" + ok, VocabularyError::Kind::Id, 2, "Dog"},
      {kVocabularyHeader + "palm-tree" + ok, VocabularyError::Kind::Id, 2, "palm-tree"},
      {kVocabularyHeader + " dog" + ok, VocabularyError::Kind::Id, 2, " dog"},
      {kVocabularyHeader + ok, VocabularyError::Kind::Id, 2, ""},
      {kVocabularyHeader + kDog + "\n" + kDog, VocabularyError::Kind::Id, 4, "dog"},
      {kVocabularyHeader + "dog\ta dog\tDog\tHund\t | |\tCane\tKutya\tСобака\t犬\t狗\n",
       VocabularyError::Kind::MissingName, 2, "fr"},
  };
  for (const Case& c : cases) {
    auto parsed = vocabulary_parse(c.text);
    ASSERT_FALSE(parsed) << c.text;
    EXPECT_EQ(parsed.error().kind, c.kind) << c.text;
    EXPECT_EQ(parsed.error().line, c.line) << c.text;
    if (c.kind == VocabularyError::Kind::CellCount) {
      EXPECT_EQ(parsed.error().found, 11u);
    }
    if (c.kind == VocabularyError::Kind::Id) {
      EXPECT_EQ(parsed.error().id, c.detail);
    }
    if (c.kind == VocabularyError::Kind::MissingName) {
      EXPECT_EQ(parsed.error().locale, c.detail);
    }
  }
}

TEST(Themes, ParsesRanksAndRefusesALabelListedTwice) {
  const std::string header = "id\ten\tde\tfr\tit\thu\tru\tja\tzh\tlabels\n";
  auto parsed = themes_parse(header + "a\tA\tA\tA\tA\tA\tA\tA\tA\tdog  cat\tdog\n");
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.error().kind, ThemesError::Kind::CellCount);

  parsed = themes_parse(header + "pets\tPets\tTiere\tx\tx\tx\tx\tx\tx\tdog  cat dog\r\n\nwild\tWild\tWild\tx\tx\tx\tx\tx\tx\t\n");
  ASSERT_TRUE(parsed) << parsed.error().message();  // a label repeated on one line passes
  ASSERT_EQ(parsed->themes.size(), 2u);
  EXPECT_EQ(parsed->themes[0].labels, (std::vector<std::string>{"dog", "cat", "dog"}));
  EXPECT_EQ(parsed->themes[1].rank, 1u);
  EXPECT_TRUE(parsed->themes[1].labels.empty());
  EXPECT_EQ(parsed->of_label("cat"), &parsed->themes[0]);

  parsed = themes_parse(header + "a\tA\tA\tA\tA\tA\tA\tA\tA\tdog\n# x\nb\tB\tB\tB\tB\tB\tB\tB\tB\tcat dog\n");
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.error().kind, ThemesError::Kind::Label);
  EXPECT_EQ(parsed.error().line, 4u);
  EXPECT_EQ(parsed.error().label, "dog");
}

TEST(LabelFiles, ErrorsSayWhatFailedAndWhere) {
  using V = VocabularyError::Kind;
  EXPECT_EQ(VocabularyError{}.message(), "the header line is missing or is not the expected one");
  EXPECT_EQ((VocabularyError{V::CellCount, 3, 11, {}, {}}.message()), "line 3: expected 10 cells, found 11");
  EXPECT_EQ((VocabularyError{V::Id, 4, 0, "Dog", {}}.message()), "line 4: label id \"Dog\" is empty, malformed or repeated");
  EXPECT_EQ((VocabularyError{V::MissingName, 5, 0, "dog", "fr"}.message()), "line 5: label \"dog\" has no name in column fr");
  EXPECT_EQ(ThemesError{}.message(), VocabularyError{}.message());
  EXPECT_EQ((ThemesError{ThemesError::Kind::CellCount, 2, 9, {}}.message()), "line 2: expected 10 cells, found 9");
  EXPECT_EQ((ThemesError{ThemesError::Kind::Label, 6, 0, "cat"}.message()),
            "line 6: label \"cat\" is already listed by an earlier theme");
}

std::vector<std::uint8_t> embeddings_file(std::uint32_t version, std::uint32_t dim, std::uint32_t count,
                                          std::size_t floats) {
  std::vector<std::uint8_t> bytes = {'L', 'T', 'L', 'E'};
  for (std::uint32_t v : {version, dim, count}) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  bytes.resize(48, 7);
  for (std::size_t i = 0; i < floats; ++i) {
    const float value = static_cast<float>(i) + 0.5f;
    std::uint8_t raw[4];
    std::memcpy(raw, &value, 4);
    bytes.insert(bytes.end(), raw, raw + 4);
  }
  return bytes;
}

TEST(LabelEmbeddings, ParsesRowsAndRefusesBadHeadersAndLengths) {
  auto parsed = label_embeddings_parse(embeddings_file(1, 3, 2, 6));
  ASSERT_TRUE(parsed) << parsed.error().message();
  EXPECT_EQ(parsed->rows(), 2u);
  EXPECT_EQ(parsed->values[4], 4.5f);
  EXPECT_EQ(parsed->digest[0], 7);
  // Written back, the same bytes.
  const std::vector<std::uint8_t> file = embeddings_file(1, 3, 2, 6);
  EXPECT_EQ(label_embeddings_bytes(*parsed), std::string(file.begin(), file.end()));

  std::vector<std::uint8_t> short_file(47, 'L');
  EXPECT_EQ(label_embeddings_parse(short_file).error().kind, LabelEmbeddingsError::Kind::Magic);
  auto version = label_embeddings_parse(embeddings_file(2, 3, 2, 6));
  EXPECT_EQ(version.error().kind, LabelEmbeddingsError::Kind::Version);
  EXPECT_EQ(version.error().version, 2u);
  auto length = label_embeddings_parse(embeddings_file(1, 3, 2, 5));
  EXPECT_EQ(length.error().kind, LabelEmbeddingsError::Kind::Length);
  EXPECT_EQ(length.error().expected, 24u);
  EXPECT_EQ(length.error().found, 20u);
}

TEST(LocaleColumn, ReadsTheTwoLetterLanguagePart) {
  const std::vector<std::pair<std::string, LocaleColumn>> cases = {
      {"de", LocaleColumn::De},   {"DE-CH", LocaleColumn::De}, {"zh-Hant-TW", LocaleColumn::Zh},
      {"zh_CN", LocaleColumn::Zh}, {"hu", LocaleColumn::Hu},    {"ja", LocaleColumn::Ja},
      {"pt-BR", LocaleColumn::En}, {"deu", LocaleColumn::En},   {"", LocaleColumn::En},
      {"x-de", LocaleColumn::En},  {"en-GB", LocaleColumn::En}, {"Ru", LocaleColumn::Ru},
  };
  for (const auto& [locale, column] : cases) EXPECT_EQ(vocabulary_locale_column(locale), column) << locale;
}

TEST(BuiltinTagData, HoldsEveryLabelOnceInOneTheme) {
  const Vocabulary& vocabulary = builtin_vocabulary();
  const Themes& themes = builtin_themes();
  ASSERT_EQ(vocabulary.labels.size(), 213u);
  EXPECT_EQ(vocabulary.labels.front().id, "dog");
  EXPECT_EQ(vocabulary.labels.back().id, "black_and_white");
  ASSERT_EQ(themes.themes.size(), 12u);
  EXPECT_EQ(themes.themes[2].id, "animals");
  EXPECT_EQ(themes.themes[11].names[1], "Bildstil");
  std::multiset<std::string> themed;
  for (const Theme& theme : themes.themes) themed.insert(theme.labels.begin(), theme.labels.end());
  EXPECT_EQ(themed.size(), 213u);
  for (const VocabularyLabel& label : vocabulary.labels) EXPECT_EQ(themed.count(label.id), 1u) << label.id;
  const VocabularyLabel* sheep = vocabulary.find("sheep");
  ASSERT_NE(sheep, nullptr);
  EXPECT_EQ(sheep->names[4], (std::vector<std::string>{"Juh", "bárány"}));
}

}  // namespace
}  // namespace quillory
