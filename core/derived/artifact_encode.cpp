#include "core/derived/artifact.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <utility>
#include <variant>

#include "core/derived/cbor_writer.h"

namespace quillory {

namespace {

void write_uuid(CborWriter& out, const Uuid& id) { out.bytes(id.bytes()); }

void write_text(CborWriter& out, std::string_view key, std::string_view value) {
  out.text(key);
  out.text(value);
}

// A record of text and float64 entries, its size counted from them.
using ScalarEntry = std::pair<std::string_view, std::variant<std::string_view, double>>;
void write_record(CborWriter& out, std::initializer_list<ScalarEntry> entries) {
  out.map(entries.size());
  for (const auto& [key, value] : entries) {
    out.text(key);
    if (const double* number = std::get_if<double>(&value)) {
      out.float64(*number);
    } else {
      out.text(std::get<std::string_view>(value));
    }
  }
}

void write_outcome(CborWriter& out, ArtifactOutcome outcome) {
  write_text(out, "outcome", artifact_outcome_token(outcome));
}

template <class Item, class WriteItem>
void write_sequence(CborWriter& out, std::string_view key, const std::vector<Item>& items, WriteItem write_item) {
  out.text(key);
  out.array(items.size());
  for (const Item& item : items) write_item(item);
}

void write_face(CborWriter& out, const ArtifactFace& face) {
  out.map(6);
  out.text("id");
  write_uuid(out, face.id);
  out.text("bbox");
  out.array(4);
  for (double value : face.bbox) out.float64(value);
  out.text("quality");
  if (face.quality) {
    out.float64(*face.quality);
  } else {
    out.null();
  }
  out.text("person_id");
  if (face.person_id) {
    write_uuid(out, *face.person_id);
  } else {
    out.null();
  }
  out.text("assigned_by_user");
  out.boolean(face.assigned_by_user);
  write_sequence(out, "embedding", face.embedding, [&](float value) { out.float32(value); });
}

void write_body(CborWriter& out, const FacesArtifact& body) {
  out.map(2);
  write_outcome(out, body.outcome);
  write_sequence(out, "faces", body.faces, [&](const ArtifactFace& face) { write_face(out, face); });
}

void write_body(CborWriter& out, const OcrArtifact& body) {
  out.map(3);
  write_outcome(out, body.outcome);
  out.text("source");
  out.array(2);
  out.unsigned_integer(body.source[0]);
  out.unsigned_integer(body.source[1]);
  write_sequence(out, "lines", body.lines, [&](const ArtifactOcrLine& line) {
    write_record(out, {{"text", line.text}, {"confidence", line.confidence}, {"quad_json", line.quad_json}});
  });
}

void write_body(CborWriter& out, const TagsArtifact& body) {
  out.map(4);
  write_outcome(out, body.outcome);
  write_sequence(out, "tags", body.tags, [&](const ArtifactTag& tag) {
    write_record(out, {{"label_id", tag.label_id}, {"probability", tag.probability}});
  });
  write_text(out, "search_text", body.search_text);
  out.text("vectors");
  if (body.vectors) {
    out.text(*body.vectors);
  } else {
    out.null();
  }
}

void write_body(CborWriter& out, const MediaTypesArtifact& body) {
  out.map(1);
  write_sequence(out, "media_types", body.media_types, [&](MediaType type) { out.text(media_type_token(type)); });
}

}  // namespace

std::string_view artifact_outcome_token(ArtifactOutcome outcome) {
  switch (outcome) {
    case ArtifactOutcome::Done:
      return "done";
    case ArtifactOutcome::DecodeFailed:
      return "decode_failed";
    case ArtifactOutcome::ProcessingFailed:
      return "processing_failed";
  }
  return "done";
}

ArtifactOutcome artifact_outcome_of_status(std::string_view status) {
  if (status == "decode_failed") return ArtifactOutcome::DecodeFailed;
  if (status == "processing_failed") return ArtifactOutcome::ProcessingFailed;
  return ArtifactOutcome::Done;
}

std::vector<std::uint8_t> artifact_encode(const Artifact& artifact) {
  CborWriter out;
  out.map(1);
  out.text(derived_variant_name(artifact_kind(artifact)));
  std::visit([&](const auto& body) { write_body(out, body); }, artifact);
  return out.take();
}

namespace {

constexpr std::array<std::string_view, 4> kStatusColumns{"face_scan_status", "ocr_status", "tag_status",
                                                         "media_type_scan_status"};
constexpr std::array<std::string_view, 4> kVariantNames{"Faces", "Ocr", "Tags", "MediaTypes"};

}  // namespace

std::string_view derived_status_column(DerivedKind kind) { return kStatusColumns[static_cast<std::size_t>(kind)]; }

std::string_view derived_variant_name(DerivedKind kind) { return kVariantNames[static_cast<std::size_t>(kind)]; }

}  // namespace quillory
