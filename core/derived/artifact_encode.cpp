#include "core/derived/artifact.h"

#include "core/derived/cbor_writer.h"
#include "core/derived/derived_kind.h"

namespace quillory {

namespace {

void write_uuid(CborWriter& out, const Uuid& id) { out.bytes(id.bytes()); }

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
  out.text("embedding");
  out.array(face.embedding.size());
  for (float value : face.embedding) out.float32(value);
}

void write_body(CborWriter& out, const FacesArtifact& body) {
  out.map(2);
  out.text("outcome");
  out.text(artifact_outcome_token(body.outcome));
  out.text("faces");
  out.array(body.faces.size());
  for (const auto& face : body.faces) write_face(out, face);
}

void write_body(CborWriter& out, const OcrArtifact& body) {
  out.map(3);
  out.text("outcome");
  out.text(artifact_outcome_token(body.outcome));
  out.text("source");
  out.array(2);
  out.unsigned_integer(body.source[0]);
  out.unsigned_integer(body.source[1]);
  out.text("lines");
  out.array(body.lines.size());
  for (const auto& line : body.lines) {
    out.map(3);
    out.text("text");
    out.text(line.text);
    out.text("confidence");
    out.float64(line.confidence);
    out.text("quad_json");
    out.text(line.quad_json);
  }
}

void write_body(CborWriter& out, const TagsArtifact& body) {
  out.map(3);
  out.text("outcome");
  out.text(artifact_outcome_token(body.outcome));
  out.text("tags");
  out.array(body.tags.size());
  for (const auto& tag : body.tags) {
    out.map(2);
    out.text("label_id");
    out.text(tag.label_id);
    out.text("probability");
    out.float64(tag.probability);
  }
  out.text("search_text");
  out.text(body.search_text);
}

void write_body(CborWriter& out, const MediaTypesArtifact& body) {
  out.map(1);
  out.text("media_types");
  out.array(body.media_types.size());
  for (MediaType type : body.media_types) out.text(media_type_token(type));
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

}  // namespace quillory
