#pragma once
// The derived results module: the machine-learning results computers exchange through the shared
// folder (artifacts, their export and ingest, the catalogue rows they stand for, the faces
// generation and its reset). It uses the catalogue, the op log, the person graph, the text
// index, the asset reads and media types.
//
// One asset's machine-learning results of one kind as computers exchange them: the value, its
// one canonical CBOR form (artifact_encode) and the strict reader of files that other computers
// wrote (artifact_decode), which refuses anything it cannot take over whole.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/base/content_hash.h"
#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/media_types/media_type.h"
#include "core/oplog/entity_key.h"

namespace quillory {

// The kinds of machine-learning results that the computers of a library share, and the column
// of `assets` that says whether an asset has its result of a kind ("pending" until it has).
inline constexpr std::array<DerivedKind, 4> kDerivedKinds{DerivedKind::Faces, DerivedKind::Ocr, DerivedKind::Tags,
                                                          DerivedKind::MediaTypes};

// "face_scan_status", "ocr_status", "tag_status", "media_type_scan_status". SQL texts are built
// with these fixed names only, never with input.
std::string_view derived_status_column(DerivedKind kind);

// The artifact variant of the kind: "Faces", "Ocr", "Tags", "MediaTypes".
std::string_view derived_variant_name(DerivedKind kind);

enum class ArtifactOutcome { Done, DecodeFailed, ProcessingFailed };

struct ArtifactFace {
  Uuid id;
  std::array<double, 4> bbox{};  // x, y, width, height
  std::optional<double> quality;
  std::optional<Uuid> person_id;
  bool assigned_by_user = false;
  std::vector<float> embedding;
  bool operator==(const ArtifactFace&) const = default;
};

struct ArtifactOcrLine {
  std::string text;
  double confidence = 0.0;
  std::string quad_json;  // verbatim, as `asset_texts.quad_json` holds it
  bool operator==(const ArtifactOcrLine&) const = default;
};

struct ArtifactTag {
  std::string label_id;
  double probability = 0.0;
  bool operator==(const ArtifactTag&) const = default;
};

struct FacesArtifact {
  ArtifactOutcome outcome = ArtifactOutcome::Done;
  std::vector<ArtifactFace> faces;
  bool operator==(const FacesArtifact&) const = default;
};
struct OcrArtifact {
  ArtifactOutcome outcome = ArtifactOutcome::Done;
  std::array<std::uint32_t, 2> source{};  // width, height of the image recognition ran on
  std::vector<ArtifactOcrLine> lines;
  bool operator==(const OcrArtifact&) const = default;
};
struct TagsArtifact {
  ArtifactOutcome outcome = ArtifactOutcome::Done;
  std::vector<ArtifactTag> tags;
  std::string search_text;
  // The version of the label vectors the tags were scored against (key "vectors", null when
  // unknown; readers that do not know the key pass over it).
  std::optional<std::string> vectors;
  bool operator==(const TagsArtifact&) const = default;
};
struct MediaTypesArtifact {
  std::vector<MediaType> media_types;
  bool operator==(const MediaTypesArtifact&) const = default;
};

// The alternatives in the order of DerivedKind.
using Artifact = std::variant<FacesArtifact, OcrArtifact, TagsArtifact, MediaTypesArtifact>;

inline DerivedKind artifact_kind(const Artifact& artifact) { return static_cast<DerivedKind>(artifact.index()); }

// "done", "decode_failed", "processing_failed".
std::string_view artifact_outcome_token(ArtifactOutcome outcome);

// The reader's refusal: "not a readable <Variant> artifact: <message>".
struct ArtifactReadError {
  DerivedKind expected = DerivedKind::Faces;
  std::string message;
  std::string text() const;
};

std::vector<std::uint8_t> artifact_encode(const Artifact& artifact);
Result<Artifact, ArtifactReadError> artifact_decode(DerivedKind kind, std::span<const std::uint8_t> bytes);

// One asset the export offers: the outcome written is that of its status word.
struct ExportCandidate {
  Uuid asset_id;
  ContentHash hash;
  ArtifactOutcome outcome = ArtifactOutcome::Done;
};
// "decode_failed" and "processing_failed" are failures; every other status is done.
ArtifactOutcome artifact_outcome_of_status(std::string_view status);

}  // namespace quillory
