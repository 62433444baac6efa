/*
 * Parses entity key text into typed keys and writes them back, from one table of accepted
 * spellings and one of refused ones. Different spellings of the same entity must end as one
 * canonical text, or text comparison would treat them as different entities.
 */
#include "core/oplog/entity_key.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillory {
namespace {

const std::string kHash = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
const std::string kAlbum = "67e55044-10b1-426f-9247-bb680e5fe0c8";

// toupper is undefined for negative values, so each character goes through unsigned char first.
std::string upper(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

TEST(EntityKey, ParsesEveryKindAndWritesItCanonically) {
  struct Case {
    std::string text;
    EntityKind kind;
    std::string canonical;
  };
  // Hex digits and UUIDs may come in upper case, in braces, without dashes or with the urn prefix,
  // and are written back in lower case with dashes. A setting name is everything after the first
  // colon, so it may hold colons or be empty.
  const std::vector<Case> cases{
      {"asset:" + kHash, EntityKind::Asset, "asset:" + kHash},
      {"asset:" + upper(kHash), EntityKind::Asset, "asset:" + kHash},
      {"album:" + kAlbum, EntityKind::Album, "album:" + kAlbum},
      {"album:{" + upper(kAlbum) + "}", EntityKind::Album, "album:" + kAlbum},
      {"member:" + kAlbum + ":" + kHash, EntityKind::Member, "member:" + kAlbum + ":" + kHash},
      {"member:67e5504410b1426f9247bb680e5fe0c8:" + upper(kHash), EntityKind::Member, "member:" + kAlbum + ":" + kHash},
      {"person:urn:uuid:" + kAlbum, EntityKind::Person, "person:" + kAlbum},
      {"face:" + kAlbum, EntityKind::Face, "face:" + kAlbum},
      {"setting:faces_generation", EntityKind::Setting, "setting:faces_generation"},
      {"setting:", EntityKind::Setting, "setting:"},
      {"setting:a:b:c", EntityKind::Setting, "setting:a:b:c"},
      {"derived:faces", EntityKind::Derived, "derived:faces"},
      {"derived:media_types", EntityKind::Derived, "derived:media_types"},
  };
  for (const auto& c : cases) {
    auto key = entity_key_parse(c.text);
    // A failed parse must stop the test here, as the next lines read the key.
    ASSERT_TRUE(key) << c.text;
    EXPECT_EQ(entity_kind(*key), c.kind) << c.text;
    EXPECT_EQ(entity_key_to_string(*key), c.canonical);
  }
  EXPECT_EQ(std::get<SettingKey>(entity_key_parse("setting:a:b").value()).key, "a:b");
}

TEST(EntityKey, RefusesWhatIsNoKeyAndNamesTheText) {
  // Hashes of 63 and 65 digits are both refused. Unlike hex digits, the prefix and the derived
  // kind are case-sensitive.
  for (const std::string& bad : std::vector<std::string>{
           "",
           "asset",
           "asset:" + kHash.substr(1),
           "asset:" + kHash + "0",
           "Asset:" + kHash,
           "album:not-a-uuid",
           "member:" + kAlbum + kHash,  // no second ":"
           "member:" + kAlbum + ":",
           "derived:Faces",
           "derived:",
           "thing:x",
       }) {
    auto key = entity_key_parse(bad);
    ASSERT_FALSE(key) << bad;
    // The error repeats the whole input unchanged, even when it is empty.
    EXPECT_EQ(key.error(), "not an entity key: " + bad);
  }
}

}  // namespace
}  // namespace quillory
