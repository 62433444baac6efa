#include "core/oplog/op.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/oplog/oplog_test_db.h"

namespace quillory {
namespace {

const Uuid kDevice = *Uuid::parse("67e55044-10b1-426f-9247-bb680e5fe0c8");
const Uuid kId = *Uuid::parse("0e1a2b3c-4d5e-4f60-8172-839405a6b7c8");
const ContentHash kHash =
    *ContentHash::from_hex("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
const std::string kHlc = R"({"wall_ms":5,"counter":1,"device":"67e55044-10b1-426f-9247-bb680e5fe0c8"})";
const std::string kAsset = "asset:" + kHash.to_hex();

std::string line(std::string_view entity, std::string_view field, std::string_view value) {
  std::string out = R"({"hlc":)" + kHlc + R"(,"entity":")" + std::string(entity) + R"(","field":")" +
                    std::string(field) + "\"";
  if (!value.empty()) out += R"(,"value":)" + std::string(value);
  return out + "}";
}

TEST(OpLine, EncodesEveryShapeAndReadsItBack) {
  const Hlc hlc{5, 1, kDevice};
  const std::vector<Op> ops{
      {hlc, AssetKey{kHash}, OpField::Favorite, true},
      {hlc, AssetKey{kHash}, OpField::Rating, std::uint64_t{4294967295u}},
      {hlc, AssetKey{kHash}, OpField::Rating, std::monostate{}},
      {hlc, AssetKey{kHash}, OpField::DeletedAt, std::int64_t{-3}},
      {hlc, AssetKey{kHash}, OpField::EditStack, Json::parse(R"({"ops":[{"type":"background_removal","mask":"subject"}]})")},
      {hlc, AlbumKey{kId}, OpField::AlbumName, std::string("Holiday\n\"2026\"")},
      {hlc, AlbumKey{kId}, OpField::AlbumCover, kHash},
      {hlc, MemberKey{kId, kHash}, OpField::MemberPosition, std::string("e00001")},
      {hlc, PersonKey{kId}, OpField::PersonMergedInto, kDevice},
      {hlc, FaceKey{kId}, OpField::FacePerson, FaceAssignment{kDevice, OpSource::User}},
      {hlc, FaceKey{kId}, OpField::FacePerson, FaceAssignment{std::nullopt, OpSource::Automatic}},
      {hlc, SettingKey{"theme"}, OpField::Setting, Json::parse(R"({"b":[1,2],"a":null})")},
      {hlc, DerivedKey{DerivedKind::Ocr}, OpField::ArtifactsWritten, std::uint64_t{18446744073709551615u}},
      {hlc, AssetKey{kHash}, OpField::FileAdded, std::string("2026/01/a.jpg")},
  };
  for (const auto& op : ops) {
    auto text = op_to_json(op);
    ASSERT_TRUE(text) << text.error().message();
    EXPECT_EQ(text->find('\n'), std::string::npos) << *text;
    auto back = op_from_json(*text);
    ASSERT_TRUE(back) << back.error() << "\n" << *text;
    EXPECT_EQ(*back, op) << *text;
  }
  EXPECT_EQ(op_to_json(ops[9]).value(),
            R"({"hlc":{"wall_ms":5,"counter":1,"device":"67e55044-10b1-426f-9247-bb680e5fe0c8"},)"
            R"("entity":"face:0e1a2b3c-4d5e-4f60-8172-839405a6b7c8","field":"face_person",)"
            R"("value":{"person_id":"67e55044-10b1-426f-9247-bb680e5fe0c8","source":"user"}})");
  EXPECT_EQ(op_to_json(ops[2]).value(), line(kAsset, "rating", "null"));
}

TEST(OpLine, ValueOfTheWrongShapeIsAnEncodeError) {
  auto text = op_to_json(Op{Hlc{}, AssetKey{kHash}, OpField::Favorite, std::monostate{}});
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().kind, LibraryErrorKind::OpEncode);
  EXPECT_FALSE(op_to_json(Op{Hlc{}, AssetKey{kHash}, OpField::Rating, std::uint64_t{4294967296u}}));
}

TEST(OpLine, ReadingIsLenientInOrderAndStrictInShape) {
  // Extra keys and value before field decode.
  EXPECT_TRUE(op_from_json(R"({"x":1,"value":true,"field":"favorite","entity":")" + kAsset + R"(","hlc":)" + kHlc +
                           "}"));
  // Absent optional values read as absent; the key may be left out.
  EXPECT_EQ(op_from_json(line(kAsset, "rating", "")).value().value, OpValue{});
  EXPECT_EQ(op_from_json(line("face:" + kId.to_string(), "face_person", R"({"source":"automatic"})")).value().value,
            OpValue(FaceAssignment{std::nullopt, OpSource::Automatic}));
  EXPECT_EQ(op_from_json(line("album:" + kId.to_string(), "album_cover", "\"" + kHash.to_hex() + "\"")).value().value,
            OpValue(kHash));
  // An edit stack reads by the editor's rules (its object with other keys dropped, or the list in
  // a one-element array) and is kept in its canonical form.
  const OpValue stack(Json::parse(R"({"ops":[{"type":"background_removal","mask":"subject"}]})"));
  EXPECT_EQ(op_from_json(line(kAsset, "edit_stack", R"({"v":2,"ops":[{"mask":"subject","type":"background_removal"}]})"))
                .value()
                .value,
            stack);
  EXPECT_EQ(op_from_json(line(kAsset, "edit_stack", R"([[["background_removal",{}]]])")).value().value, stack);

  struct Bad {
    std::string text;
    std::string error;  // empty: any message
  };
  // Another computer's stack past the operations' bound is refused like any malformed value.
  std::string many_adjusts = R"(["adjust",1])";
  for (int i = 1; i < 17; ++i) many_adjusts += R"(,["adjust",1])";
  const std::vector<Bad> bad{
      {line(kAsset, "favorite", ""), ""},
      {line(kAsset, "favorite", "null"), ""},
      {line(kAsset, "FAVORITE", "true"), ""},
      {line(kAsset, "deleted_at", "1.5"), ""},
      {line(kAsset, "rating", "-1"), ""},
      {line(kAsset, "rating", "4294967296"), ""},
      {line(kAsset, "album_name", "\"x\""), "album_name is not a field of " + kAsset},
      {line("album:" + kId.to_string(), "album_cover", "\"abc\""), "not a content hash: abc"},
      {line("face:" + kId.to_string(), "face_person", R"({"person_id":null})"), ""},
      {line("face:" + kId.to_string(), "face_person", R"({"source":"robot"})"), ""},
      {line("asset:xyz", "favorite", "true"), "not an entity key: asset:xyz"},
      {line(kAsset, "favorite", "true") + " x", ""},
      {line(kAsset, "edit_stack", R"({"operations":[]})"), ""},
      {line(kAsset, "edit_stack", R"([1])"), ""},
      {line(kAsset, "edit_stack", R"({"ops":[{"type":"crop"}]})"), ""},
      {line(kAsset, "edit_stack", "[[" + many_adjusts + "]]"),
       "the value of `edit_stack` is no edit stack: edit stack JSON is malformed: too many operations: 17, an edit "
       "stack holds at most 16"},
      {line(kAsset, "edit_stack", R"({"ops":[["adjust",1e39]]})"),
       "the value of `edit_stack` is no edit stack: edit stack JSON is malformed: invalid value: `1e+39` lies outside "
       "the range of a 32-bit float (largest 3.4028235e+38)"},
      {R"({"hlc":)" + kHlc + R"(,"entity":")" + kAsset + R"(","field":"favorite","field":"favorite","value":true})", ""},
      {"[1]", ""},
  };
  for (const auto& b : bad) {
    auto op = op_from_json(b.text);
    ASSERT_FALSE(op) << b.text;
    if (!b.error.empty()) {
      EXPECT_EQ(op.error(), b.error);
    }
  }
}

std::string quoted(std::size_t letters) { return "\"" + std::string(letters, 'x') + "\""; }

std::string nested_arrays(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// A value longer or deeper than its field allows is refused where another computer's line is
// read, and the same value is refused where this computer would journal it, so that no computer
// journals what the others refuse.
TEST(OpLine, ValuesPastTheirFieldsBoundsAreRefusedWhereReadAndWhereWritten) {
  const EntityKey album = AlbumKey{kId};
  const EntityKey theme = SettingKey{"theme"};
  const EntityKey long_key = SettingKey{std::string(kOpLineMaxBytes, 'k')};
  const struct {
    EntityKey entity;
    OpField field;
    std::string value;
    std::string error;  // empty: it fits
  } cases[] = {
      // A setting counts its compact JSON, a text field its text.
      {theme, OpField::Setting, quoted(kOpSettingMaxBytes - 2), ""},
      {theme, OpField::Setting, quoted(kOpSettingMaxBytes - 1),
       "the value of `setting` holds 65537 bytes, more than the 65536 it may hold"},
      {theme, OpField::Setting, nested_arrays(kOpValueMaxDepth), ""},
      {theme, OpField::Setting, nested_arrays(kOpValueMaxDepth + 1), "the value nests deeper than 33 levels"},
      {album, OpField::AlbumName, quoted(kOpTextMaxBytes), ""},
      {album, OpField::AlbumName, quoted(kOpTextMaxBytes + 1),
       "the value of `album_name` holds 65537 bytes, more than the 65536 it may hold"},
      {album, OpField::AlbumRules, quoted(kOpRulesMaxBytes), ""},
      {album, OpField::AlbumRules, quoted(kOpRulesMaxBytes + 1),
       "the value of `album_rules` holds 262145 bytes, more than the 262144 it may hold"},
      {AssetKey{kHash}, OpField::FileAdded, quoted(kOpTextMaxBytes + 1),
       "the value of `file_added` holds 65537 bytes, more than the 65536 it may hold"},
      {long_key, OpField::Setting, "1", "the op's line holds 1048705 bytes, more than the 1048576 a line may hold"},
  };
  for (const auto& c : cases) {
    const std::string field(op_field_name(c.field));
    const Json value = Json::parse(c.value);
    const Op op{Hlc{5, 1, kDevice}, c.entity, c.field,
                c.field == OpField::Setting ? OpValue(value) : OpValue(value.get<std::string>())};
    auto read = op_from_json(line(entity_key_to_string(c.entity), field, c.value));
    auto written = op_to_json(op);
    if (c.error.empty()) {
      ASSERT_TRUE(read) << field << ": " << read.error();
      EXPECT_EQ(*read, op);
      EXPECT_TRUE(written) << field << ": " << written.error().message();
      continue;
    }
    ASSERT_FALSE(read) << field << " " << c.value.size();
    EXPECT_EQ(read.error(), c.error);
    ASSERT_FALSE(written) << field << " " << c.value.size();
    EXPECT_EQ(written.error().kind, LibraryErrorKind::OpEncode);
  }
}

TEST(OpLine, NoNameTextOrSettingKeyHoldsANulWhereReadOrWhereWritten) {
  const std::string nul("a\0b", 3);
  const struct {
    EntityKey entity;
    std::string entity_text;  // as a line escapes it
    OpField field;
    OpValue value;
    std::string value_text;
    std::string error;
  } cases[] = {
      {AlbumKey{kId}, "album:" + kId.to_string(), OpField::AlbumName, nul, R"("a\u0000b")",
       "the value of `album_name` holds a NUL character"},
      {PersonKey{kId}, "person:" + kId.to_string(), OpField::PersonName, nul, R"("a\u0000b")",
       "the value of `person_name` holds a NUL character"},
      {AssetKey{kHash}, kAsset, OpField::FileAdded, nul, R"("a\u0000b")", "the value of `file_added` holds a NUL character"},
      {SettingKey{nul}, R"(setting:a\u0000b)", OpField::Setting, Json(1), "1", "not an entity key: setting:" + nul},
  };
  for (const auto& c : cases) {
    const std::string field(op_field_name(c.field));
    auto read = op_from_json(line(c.entity_text, field, c.value_text));
    ASSERT_FALSE(read) << field;
    EXPECT_EQ(read.error(), c.error);
    auto written = op_to_json(Op{Hlc{5, 1, kDevice}, c.entity, c.field, c.value});
    ASSERT_FALSE(written) << field;
    EXPECT_EQ(written.error().kind, LibraryErrorKind::OpEncode);
  }
}

TEST(OpFields, NamesKindsAndPrecedence) {
  EXPECT_EQ(op_field_name(OpField::Favorite), "favorite");
  EXPECT_EQ(op_field_name(OpField::FileRemoved), "file_removed");
  for (std::size_t i = 0; i < kOpFieldCount; ++i) {
    const auto field = static_cast<OpField>(i);
    EXPECT_EQ(op_field_from_name(op_field_name(field)), field);
  }
  EXPECT_EQ(op_field_entity_kind(OpField::MemberPresent), EntityKind::Member);
  EXPECT_EQ(op_field_entity_kind(OpField::ArtifactsWritten), EntityKind::Derived);
  EXPECT_EQ(op_precedence(OpField::FacePerson, FaceAssignment{std::nullopt, OpSource::User}), 1u);
  EXPECT_EQ(op_precedence(OpField::FacePerson, FaceAssignment{std::nullopt, OpSource::Automatic}), 0u);
  EXPECT_EQ(op_precedence(OpField::Setting, Json(1)), 0u);
}

}  // namespace
}  // namespace quillory
