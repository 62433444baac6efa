#include "core/derived/artifact_check.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace quillory {

namespace {

struct InstalledTagCheck {
  std::mutex mutex;
  TagResultCheck check;
};

InstalledTagCheck& installed_tag_check() {
  static InstalledTagCheck installed;
  return installed;
}

std::string number_text(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::optional<std::string> outside_unit(std::string_view what, double value) {
  if (value >= 0.0 && value <= 1.0) return std::nullopt;
  return std::string(what) + " of " + number_text(value) + " outside 0 to 1";
}

std::optional<std::string> too_long(std::string_view what, std::size_t size, std::size_t most) {
  if (size <= most) return std::nullopt;
  return std::string(what) + " of " + std::to_string(size) + " bytes, more than " + std::to_string(most);
}

std::optional<std::string> faces_refusal(const FacesArtifact& artifact) {
  for (const ArtifactFace& face : artifact.faces) {
    if (face.embedding.size() != kFaceEmbeddingValues) {
      return "a face embedding of " + std::to_string(face.embedding.size()) + " values, not " +
             std::to_string(kFaceEmbeddingValues);
    }
    for (double value : face.bbox) {
      if (auto outside = outside_unit("a face box value", value)) return outside;
    }
    if (face.quality) {
      if (auto outside = outside_unit("a face quality", *face.quality)) return outside;
    }
  }
  return std::nullopt;
}

std::optional<std::string> ocr_refusal(const OcrArtifact& artifact) {
  for (const ArtifactOcrLine& line : artifact.lines) {
    if (auto outside = outside_unit("a text line's confidence", line.confidence)) return outside;
    if (auto longer = too_long("a text line", line.text.size(), kOcrLineTextMaxBytes)) return longer;
    if (auto longer = too_long("a text line's quadrilateral", line.quad_json.size(), kOcrQuadMaxBytes)) return longer;
  }
  return std::nullopt;
}

std::optional<std::string> tags_refusal(const TagsArtifact& artifact) {
  for (const ArtifactTag& tag : artifact.tags) {
    if (auto outside = outside_unit("a tag probability", tag.probability)) return outside;
  }
  if (auto longer = too_long("a tag text", artifact.search_text.size(), kTagSearchTextMaxBytes)) return longer;
  InstalledTagCheck& installed = installed_tag_check();
  TagResultCheck check;
  {
    std::lock_guard guard(installed.mutex);
    check = installed.check;
  }
  if (!check) return "this program knows no scene tag vocabulary";
  return check(artifact);
}

}  // namespace

void artifact_tag_check_install(TagResultCheck check) {
  InstalledTagCheck& installed = installed_tag_check();
  std::lock_guard guard(installed.mutex);
  installed.check = std::move(check);
}

std::optional<std::string> artifact_refusal(const Artifact& artifact) {
  switch (artifact_kind(artifact)) {
    case DerivedKind::Faces:
      return faces_refusal(std::get<FacesArtifact>(artifact));
    case DerivedKind::Ocr:
      return ocr_refusal(std::get<OcrArtifact>(artifact));
    case DerivedKind::Tags:
      return tags_refusal(std::get<TagsArtifact>(artifact));
    case DerivedKind::MediaTypes:
      return std::nullopt;  // the reader takes only the seven known tokens
  }
  return std::nullopt;
}

Result<Artifact, std::string> artifact_accept(DerivedKind kind, std::span<const std::uint8_t> bytes) {
  auto artifact = artifact_decode(kind, bytes);
  if (!artifact) return make_unexpected(artifact.error().text());
  if (auto refused = artifact_refusal(*artifact)) return make_unexpected("not taken over: " + *refused);
  return std::move(*artifact);
}

}  // namespace quillory
