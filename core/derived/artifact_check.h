#pragma once
// What this computer takes over of the results other computers publish: only what its own passes
// could have made. A face's embedding has the face embedder's length; boxes, scores and
// probabilities lie in their ranges; texts stay within what a recognised line or a tag text can
// be; and a tag result means here what it meant where it was made, which only the tag module can
// say (its labels are this version's vocabulary). An artifact that fails is passed over like one
// that does not read: its asset stays pending, to be computed here.
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "core/base/result.h"
#include "core/derived/artifact.h"

namespace quillory {

// The length of the face embedder's vectors; the face pass makes no other.
inline constexpr std::size_t kFaceEmbeddingValues = 512;
// A recognised line is at most a few hundred characters, its quadrilateral a few numbers; a
// tag text is the names of a photo's labels in every language, a few kilobytes at most.
inline constexpr std::size_t kOcrLineTextMaxBytes = 4096;
inline constexpr std::size_t kOcrQuadMaxBytes = 1024;
inline constexpr std::size_t kTagSearchTextMaxBytes = 64 * 1024;

// Whether a tag result is one this program takes over, beyond its numbers and sizes: none when it
// is, else the reason in a plain sentence. The tag module installs it once, at start; until then
// no tag result is taken over.
using TagResultCheck = std::function<std::optional<std::string>(const TagsArtifact&)>;
void artifact_tag_check_install(TagResultCheck check);

// None when the artifact is one this computer takes over; else why not, in a plain sentence.
std::optional<std::string> artifact_refusal(const Artifact& artifact);

// The file's artifact of the kind when it reads and is taken over; else the reason, the reader's
// error or the refusal.
Result<Artifact, std::string> artifact_accept(DerivedKind kind, std::span<const std::uint8_t> bytes);

}  // namespace quillory
