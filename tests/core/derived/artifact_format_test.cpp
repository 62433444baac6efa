#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/derived/artifact.h"
#include "core/derived/cbor_writer.h"

namespace quillory {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes hex_bytes(std::string_view hex) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    while (hex[i] == ' ') ++i;
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

ArtifactFace sample_face(bool with_optionals, std::size_t embedding) {
  ArtifactFace face;
  face.id = *Uuid::parse("00112233-4455-6677-8899-aabbccddeeff");
  face.bbox = {0.125, 0.25, 0.5, 0.0625};
  if (with_optionals) {
    face.quality = 0.9;
    face.person_id = *Uuid::parse("ffeeddcc-bbaa-9988-7766-554433221100");
  }
  face.assigned_by_user = with_optionals;
  for (std::size_t i = 0; i < embedding; ++i) face.embedding.push_back(static_cast<float>(i) * 0.001f);
  return face;
}

Artifact faces_of(std::vector<ArtifactFace> faces) { return FacesArtifact{ArtifactOutcome::Done, std::move(faces)}; }

// Bytes written by hand, for the forms the writer never makes.
struct Cbor {
  Bytes bytes;
  Cbor& raw(std::string_view hex) {
    const Bytes more = hex_bytes(hex);
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
  }
  Cbor& text(std::string_view value) {
    CborWriter out;
    out.text(value);
    const Bytes more = out.take();
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
  }
};

// A file of one face whose record is `record` (its map head included).
Bytes one_face_file(const Cbor& record) {
  Cbor file;
  file.raw("A1").text("Faces").raw("A2").text("outcome").text("done").text("faces").raw("81");
  file.bytes.insert(file.bytes.end(), record.bytes.begin(), record.bytes.end());
  return file.bytes;
}

constexpr std::string_view kId = "50 07070707070707070707070707070707";
constexpr std::string_view kBbox = "84 FB3FF0000000000000 FB3FF0000000000000 FB3FF0000000000000 FB3FF0000000000000";
constexpr std::string_view kEmbedding = "81 FA3F000000";

// The record with the usual id, bbox, flag and embedding, written with `head` and `extra`
// entries after them.
Cbor face_record(std::string_view head, const Cbor& extra = {}) {
  Cbor record;
  record.raw(head).text("id").raw(kId).text("bbox").raw(kBbox).text("assigned_by_user").raw("F4");
  record.text("embedding").raw(kEmbedding);
  record.bytes.insert(record.bytes.end(), extra.bytes.begin(), extra.bytes.end());
  return record;
}

TEST(ArtifactFormat, WritesTheCanonicalBytes) {
  const Bytes ocr = artifact_encode(OcrArtifact{ArtifactOutcome::Done, {4032, 3024}, {}});
  EXPECT_EQ(ocr, hex_bytes("A1 634F6372 A3 676F7574636F6D65 64646F6E65 66736F75726365 82 190FC0 190BD0 656C696E6573 80"));
  EXPECT_EQ(ocr.size(), 40U);

  const Bytes selfie = artifact_encode(MediaTypesArtifact{{MediaType::Selfie}});
  EXPECT_EQ(selfie.size(), 33U);
  EXPECT_EQ(selfie[0], 0xA1);
  EXPECT_EQ(selfie[1], 0x6A);

  // A face of 512 values: 2 698 bytes with quality and person, 2 674 with both null.
  const std::size_t empty_faces = artifact_encode(faces_of({})).size();
  EXPECT_EQ(artifact_encode(faces_of({sample_face(true, 512)})).size() - empty_faces, 2698U);
  EXPECT_EQ(artifact_encode(faces_of({sample_face(false, 512)})).size() - empty_faces, 2674U);
}

TEST(ArtifactFormat, EveryKindReadsBackAsWritten) {
  const std::vector<Artifact> artifacts = {
      faces_of({sample_face(true, 3), sample_face(false, 0)}),
      FacesArtifact{ArtifactOutcome::DecodeFailed, {}},
      OcrArtifact{ArtifactOutcome::Done, {70000, 1}, {{"Straße", 0.75, "[[1,2],[3,4]]"}, {"", 0.0, "[]"}}},
      TagsArtifact{ArtifactOutcome::ProcessingFailed, {{"beach", 0.5}, {"dog", 0.25}}, "beach dog", "vectors-1"},
      TagsArtifact{ArtifactOutcome::Done, {}, "", std::nullopt},
      MediaTypesArtifact{{MediaType::Panorama, MediaType::ScreenRecording}},
  };
  for (const Artifact& artifact : artifacts) {
    const Bytes bytes = artifact_encode(artifact);
    EXPECT_EQ(artifact_encode(artifact), bytes);
    auto read = artifact_decode(artifact_kind(artifact), bytes);
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_EQ(*read, artifact);
    // Any cut of the file is refused, and garbage after it changes nothing.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
      EXPECT_FALSE(artifact_decode(artifact_kind(artifact), std::span(bytes).first(cut))) << cut;
    }
    Bytes padded = bytes;
    padded.insert(padded.end(), {0xFF, 0x00, 0x13});
    EXPECT_EQ(artifact_decode(artifact_kind(artifact), padded).value(), artifact);
  }
}

TEST(ArtifactFormat, ReadsTheFormsOtherWritersMayUse) {
  const Artifact plain = faces_of({[] {
    ArtifactFace face;
    face.id = Uuid(std::array<std::uint8_t, 16>{7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7});
    face.bbox = {1.0, 1.0, 1.0, 1.0};
    face.embedding = {0.5f};
    return face;
  }()});
  const struct {
    const char* name;
    Cbor record;
  } cases[] = {
      {"optional keys left out", face_record("A4")},
      {"optional keys null", face_record("A6", Cbor().text("quality").raw("F6").text("person_id").raw("F6"))},
      {"optional keys undefined", face_record("A6", Cbor().text("quality").raw("F7").text("person_id").raw("F7"))},
      {"an unknown key with a nested value",
       face_record("A5", Cbor().text("later").raw("A2 6161 9F C1 1A00000001 F93C00 FF 6162 D818 BF FF"))},
      {"an indefinite map", face_record("BF", Cbor().raw("FF"))},
      {"an unknown key twice", face_record("A6", Cbor().text("x").raw("01").text("x").raw("02"))},
  };
  for (const auto& c : cases) {
    auto read = artifact_decode(DerivedKind::Faces, one_face_file(c.record));
    ASSERT_TRUE(read) << c.name << ": " << read.error().text();
    EXPECT_EQ(*read, plain) << c.name;
  }

  // Chunked texts and ids, indefinite sequences, integers written wider than needed.
  Cbor ocr;
  ocr.raw("A1 7F 624F63 6172 FF A3").text("outcome").text("done").text("source").raw("82 1A00000FC0 18 20");
  ocr.text("lines").raw("9F A3").text("text").raw("7F 6161 6162 FF").text("confidence").raw("FB3FE0000000000000");
  ocr.text("quad_json").text("[]").raw("FF");
  auto read = artifact_decode(DerivedKind::Ocr, ocr.bytes);
  ASSERT_TRUE(read) << read.error().text();
  EXPECT_EQ(*read, Artifact(OcrArtifact{ArtifactOutcome::Done, {4032, 32}, {{"ab", 0.5, "[]"}}}));

  // Tags as writers wrote them before they named their label vectors: of unknown vectors.
  Cbor tags;
  tags.raw("A1").text("Tags").raw("A3").text("outcome").text("done").text("tags").raw("80").text("search_text").text("");
  EXPECT_EQ(artifact_decode(DerivedKind::Tags, tags.bytes).value(),
            Artifact(TagsArtifact{ArtifactOutcome::Done, {}, "", std::nullopt}));

  // A key the media-type body does not know, such as an outcome, is passed over.
  Cbor media;
  media.raw("A1").text("MediaTypes").raw("A2").text("outcome").text("done").text("media_types").raw("80");
  EXPECT_EQ(artifact_decode(DerivedKind::MediaTypes, media.bytes).value(), Artifact(MediaTypesArtifact{}));
}

// The kind whose variant name the file starts with (Faces when it names none), so that each
// refusal is that of the file's own kind, not a mismatch.
DerivedKind kind_named_in(const Bytes& file) {
  if (file.size() < 2 || (file[1] & 0xE0) != 0x60) return DerivedKind::Faces;
  const std::size_t length = std::min<std::size_t>(file[1] & 0x1F, file.size() - 2);
  const std::string name(file.begin() + 2, file.begin() + 2 + static_cast<std::ptrdiff_t>(length));
  if (name == "Ocr") return DerivedKind::Ocr;
  if (name == "Tags") return DerivedKind::Tags;
  if (name == "MediaTypes") return DerivedKind::MediaTypes;
  return DerivedKind::Faces;
}

TEST(ArtifactFormat, RefusesWhatItCannotTakeOverWhole) {
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"empty", {}},
      {"the id twice", one_face_file(face_record("A5", Cbor().text("id").raw(kId)))},
      {"no embedding", one_face_file(Cbor().raw("A3").text("id").raw(kId).text("bbox").raw(kBbox)
                                         .text("assigned_by_user").raw("F4"))},
      {"a bbox of 3", one_face_file(Cbor().raw("A4").text("id").raw(kId).text("bbox")
                                        .raw("83 FB3FF0000000000000 FB3FF0000000000000 FB3FF0000000000000")
                                        .text("assigned_by_user").raw("F4").text("embedding").raw("80"))},
      {"an indefinite bbox", one_face_file(Cbor().raw("A4").text("id").raw(kId).text("bbox")
                                               .raw("9F FB3FF0000000000000 FB3FF0000000000000 FB3FF0000000000000 "
                                                    "FB3FF0000000000000 FF")
                                               .text("assigned_by_user").raw("F4").text("embedding").raw("80"))},
      {"a half-precision quality", one_face_file(face_record("A5", Cbor().text("quality").raw("F93C00")))},
      {"a single-precision quality", one_face_file(face_record("A5", Cbor().text("quality").raw("FA3F800000")))},
      {"an integer quality", one_face_file(face_record("A5", Cbor().text("quality").raw("01")))},
      {"a double embedding value",
       one_face_file(Cbor().raw("A4").text("id").raw(kId).text("bbox").raw(kBbox).text("assigned_by_user").raw("F4")
                         .text("embedding").raw("81 FB3FF0000000000000"))},
      {"a flag written as 1",
       one_face_file(Cbor().raw("A4").text("id").raw(kId).text("bbox").raw(kBbox).text("assigned_by_user").raw("01")
                         .text("embedding").raw("80"))},
      {"a UUID of 15 bytes", one_face_file(face_record("A5", Cbor().text("person_id").raw("4F 070707070707070707070707070707")))},
      {"a UUID as text",
       one_face_file(face_record("A5", Cbor().text("person_id").text("00112233-4455-6677-8899-aabbccddeeff")))},
      {"a source with an 8-byte argument",
       Cbor().raw("A1").text("Ocr").raw("A3").text("outcome").text("done").text("source")
           .raw("82 1B0000000000000001 01").text("lines").raw("80").bytes},
      {"an outcome tagged", Cbor().raw("A1").text("Tags").raw("A3").text("outcome").text("tagged").text("tags")
                                .raw("80").text("search_text").text("").bytes},
      {"an outcome scanned", Cbor().raw("A1").text("Faces").raw("A2").text("outcome").text("scanned").text("faces")
                                 .raw("80").bytes},
      {"a label twice", Cbor().raw("A1").text("Tags").raw("A3").text("outcome").text("done").text("tags")
                            .raw("82 A2").text("label_id").text("dog").text("probability").raw("FB3FE0000000000000")
                            .raw("A2").text("label_id").text("dog").text("probability").raw("FB3FE0000000000000")
                            .text("search_text").text("").bytes},
      // Numbers that are not finite: a NaN confidence or probability has no place in the catalogue.
      {"a NaN quality", one_face_file(face_record("A5", Cbor().text("quality").raw("FB7FF8000000000000")))},
      {"an infinite bbox value",
       one_face_file(Cbor().raw("A4").text("id").raw(kId).text("bbox")
                         .raw("84 FB7FF0000000000000 FB3FF0000000000000 FB3FF0000000000000 FB3FF0000000000000")
                         .text("assigned_by_user").raw("F4").text("embedding").raw("80"))},
      {"a NaN embedding value",
       one_face_file(Cbor().raw("A4").text("id").raw(kId).text("bbox").raw(kBbox).text("assigned_by_user").raw("F4")
                         .text("embedding").raw("81 FA7FC00000"))},
      {"a NaN confidence", Cbor().raw("A1").text("Ocr").raw("A3").text("outcome").text("done").text("source")
                               .raw("82 01 01").text("lines").raw("81 A3").text("text").text("a").text("confidence")
                               .raw("FB7FF8000000000000").text("quad_json").text("[]").bytes},
      {"an infinite probability", Cbor().raw("A1").text("Tags").raw("A3").text("outcome").text("done").text("tags")
                                      .raw("81 A2").text("label_id").text("dog").text("probability")
                                      .raw("FBFFF0000000000000").text("search_text").text("").bytes},
      {"an unknown media type", Cbor().raw("A1").text("MediaTypes").raw("A1").text("media_types").raw("81")
                                    .text("hdr").bytes},
      {"an unknown variant", Cbor().raw("A1").text("Edits").raw("A0").bytes},
      {"an indefinite outer map", Cbor().raw("BF").text("MediaTypes").raw("A1").text("media_types").raw("80 FF").bytes},
      {"two outer entries", Cbor().raw("A2").text("MediaTypes").raw("A1").text("media_types").raw("80")
                                .text("x").raw("01").bytes},
      {"invalid UTF-8", Cbor().raw("A1").text("Tags").raw("A3").text("outcome").text("done").text("tags").raw("80")
                            .text("search_text").raw("62 C328").bytes},
      {"a byte string as text", Cbor().raw("A1").text("Tags").raw("A3").text("outcome").text("done").text("tags")
                                    .raw("80").text("search_text").raw("41 61").bytes},
      {"vectors named by a number", Cbor().raw("A1").text("Tags").raw("A4").text("outcome").text("done").text("tags")
                                        .raw("80").text("search_text").text("").text("vectors").raw("01").bytes},
      {"a length beyond the end", Cbor().raw("A1").text("Tags").raw("A3").text("outcome").text("done").text("tags")
                                      .raw("80").text("search_text").raw("7B 7FFFFFFFFFFFFFFF 61").bytes},
      {"a count beyond the end", Cbor().raw("A1").text("Faces").raw("A2").text("outcome").text("done")
                                     .text("faces").raw("9B 7FFFFFFFFFFFFFFF").bytes},
      {"nesting deeper than 255", [] {
         Cbor deep;
         deep.raw("A1").text("MediaTypes").raw("A2").text("x");
         for (int i = 0; i < 300; ++i) deep.raw("81");
         deep.raw("00").text("media_types").raw("80");
         return deep.bytes;
       }()},
  };
  for (const auto& c : cases) {
    const DerivedKind kind = kind_named_in(c.file);
    auto read = artifact_decode(kind, c.file);
    EXPECT_FALSE(read) << c.name;
    if (!read) {
      EXPECT_TRUE(read.error().text().starts_with("not a readable ")) << read.error().text();
    }
  }
}

TEST(ArtifactFormat, AFileOfAnotherKindSaysWhatItHolds) {
  const Bytes faces = artifact_encode(faces_of({}));
  auto read = artifact_decode(DerivedKind::Ocr, faces);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().text(), "not a readable Ocr artifact: it holds Faces");
  auto tags = artifact_decode(DerivedKind::Tags, artifact_encode(MediaTypesArtifact{}));
  ASSERT_FALSE(tags);
  EXPECT_EQ(tags.error().text(), "not a readable Tags artifact: it holds MediaTypes");
}

TEST(ArtifactFormat, AStatusGivesTheOutcomeOfItsArtifact) {
  EXPECT_EQ(artifact_outcome_of_status("tagged"), ArtifactOutcome::Done);
  EXPECT_EQ(artifact_outcome_of_status("scanned"), ArtifactOutcome::Done);
  EXPECT_EQ(artifact_outcome_of_status("decode_failed"), ArtifactOutcome::DecodeFailed);
  EXPECT_EQ(artifact_outcome_of_status("processing_failed"), ArtifactOutcome::ProcessingFailed);
  EXPECT_EQ(artifact_outcome_of_status("Processing_failed"), ArtifactOutcome::Done);
}

}  // namespace
}  // namespace quillory
