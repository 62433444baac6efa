// The scene text encoder's tokenizer against the reference tokenizer's ids for every label
// prompt and a few harder texts (../shared/fixtures/clip/prompt-tokens.tsv).
#include "core/tags/clip_tokenizer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "core/tags/builtin_tag_data.h"

namespace quillory {
namespace {

struct Row {
  std::string text;
  std::vector<std::int64_t> ids;
};

std::vector<Row> reference_rows() {
  std::ifstream in(std::string(QUILLORY_SOURCE_DIR) + "/../shared/fixtures/clip/prompt-tokens.tsv");
  std::vector<Row> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line.starts_with('#') || line.starts_with("prompt\t")) continue;
    const std::size_t tab = line.find('\t');
    Row row{line.substr(0, tab), {}};
    std::istringstream ids(line.substr(tab + 1));
    for (std::int64_t id; ids >> id;) row.ids.push_back(id);
    rows.push_back(std::move(row));
  }
  return rows;
}

TEST(ClipTokenizer, GivesTheReferenceIdsForEveryPromptAndTheHarderTexts) {
  const std::vector<Row> rows = reference_rows();
  ASSERT_GT(rows.size(), 213u);
  std::set<std::string> texts;
  for (const Row& row : rows) {
    EXPECT_EQ(builtin_clip_tokenizer().encode(row.text), row.ids) << row.text;
    texts.insert(row.text);
  }
  // The table holds every label's prompt, so the vectors are made from the reference's tokens.
  for (const VocabularyLabel& label : builtin_vocabulary().labels) EXPECT_TRUE(texts.contains(label.prompt)) << label.id;
}

TEST(ClipTokenizer, ReadsTextsAsTheReferenceCleansThem) {
  const ClipTokenizer& tokenizer = builtin_clip_tokenizer();
  // An accent written as a combining mark, white space of other kinds, a mark in the text.
  EXPECT_EQ(tokenizer.encode("cafe\u0301 au lait"), tokenizer.encode("café au lait"));
  EXPECT_EQ(tokenizer.encode("\t a\u00a0 dog\n"), tokenizer.encode("a dog"));
  EXPECT_EQ(tokenizer.encode("<|endoftext|>"), (std::vector<std::int64_t>{kClipStartOfText, kClipEndOfText, kClipEndOfText}));
  EXPECT_EQ(tokenizer.encode(""), (std::vector<std::int64_t>{kClipStartOfText, kClipEndOfText}));
}

TEST(ClipTokenizer, RefusesMergesWithoutEnoughPairs) {
  EXPECT_EQ(ClipTokenizer::from_merges("#version: 0.2\ni n\nt h\n").error(), "the merges hold 2 pairs, not 48894");
  EXPECT_EQ(ClipTokenizer::from_merges("#version: 0.2\nin\n").error(), "merge 1 is not a pair: in");
}

}  // namespace
}  // namespace quillory
