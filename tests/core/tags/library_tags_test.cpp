// The search text of an asset's labels and the entries of the library's tag list.
#include "core/tags/library_tags.h"

#include <gtest/gtest.h>

#include "core/tags/builtin_tag_data.h"

namespace quillory {
namespace {

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t space = text.find(' ', start);
    out.push_back(text.substr(start, space == std::string::npos ? std::string::npos : space - start));
    if (space == std::string::npos) break;
    start = space + 1;
  }
  return out;
}

TEST(TagSearchText, JoinsEveryNameOfEveryColumnInOrder) {
  const Vocabulary& vocabulary = builtin_vocabulary();
  const std::vector<std::string> dog_cat = words(tag_search_text(vocabulary, {"dog", "cat"}));
  ASSERT_EQ(dog_cat.size(), 46u);
  EXPECT_EQ(dog_cat.front(), "Dog");
  EXPECT_EQ(dog_cat[22], "小狗");
  EXPECT_EQ(dog_cat[23], "Cat");
  EXPECT_EQ(tag_search_text(vocabulary, {"aquarium"}),
            "Aquarium Aquarium Aquarium Acquario Akvárium Аквариум 水族館 水槽 水族馆 鱼缸");
  EXPECT_EQ(tag_search_text(vocabulary, {"not_a_label"}), "");
  EXPECT_EQ(tag_search_text(vocabulary, {}), "");
  // Names with spaces stay whole.
  EXPECT_EQ(words(tag_search_text(vocabulary, {"palm_tree"})).size(), 17u);
}

TEST(LibraryTagsList, NamesTheLabelAndItsThemeInTheColumn) {
  const Vocabulary& vocabulary = builtin_vocabulary();
  const Themes& themes = builtin_themes();
  auto aquarium = library_tags_list(vocabulary, themes, LocaleColumn::De, "aquarium", 3);
  ASSERT_TRUE(aquarium);
  EXPECT_EQ(aquarium->name, "Aquarium");
  EXPECT_EQ(aquarium->names, (std::vector<std::string>{"Aquarium", "Acquario", "Akvárium", "Аквариум", "水族館", "水槽",
                                                       "水族馆", "鱼缸"}));
  EXPECT_EQ(aquarium->count, 3u);
  EXPECT_EQ(aquarium->theme, "animals");
  EXPECT_EQ(aquarium->theme_name, "Tiere");
  EXPECT_EQ(aquarium->theme_rank, 2u);
  auto dog = library_tags_list(vocabulary, themes, LocaleColumn::Zh, "dog", 1);
  ASSERT_TRUE(dog);
  EXPECT_EQ(dog->name, "狗");
  EXPECT_EQ(library_tags_list(vocabulary, themes, LocaleColumn::En, "unicorn", 1), std::nullopt);
  Themes without_dog = themes;
  without_dog.themes[2].labels.erase(without_dog.themes[2].labels.begin());
  EXPECT_EQ(library_tags_list(vocabulary, without_dog, LocaleColumn::En, "dog", 1), std::nullopt);
}

}  // namespace
}  // namespace quillory
