#pragma once
// The table of every file the downloads fetch (and of the built-in label vectors): server path,
// size, SHA-256 digest and whether that digest is a published file's. Generated at build time
// from mlrt/model_files.tsv, which the mirror script reads too, so both verify against the same
// digests.
#include <cstdint>
#include <span>
#include <string_view>

namespace quillory {

enum class ModelFileState {
  Published,    // the digest is the published file's
  Placeholder,  // no published file yet: no digest, so nothing of it can be verified or used
  StandIn,      // built in and not the real thing; the digest only tells this copy apart
};

struct ModelFileRow {
  std::string_view file;
  std::string_view path;  // on the model server; empty when not served on its own
  std::uint64_t size = 0;
  std::string_view sha256;  // 64 lower-case hex digits; empty for a placeholder
  ModelFileState state = ModelFileState::Placeholder;
};

// The rows in table order. This function is alone in its object file: a test program links its
// own definition (scripts/stand_in_model_files.py: the generated test models' digests under the
// real names) and the shipping program's is then never linked in.
std::span<const ModelFileRow> model_file_rows();

// The row of a file; a name the table lacks is a build defect and panics.
const ModelFileRow& model_file(std::string_view file);

inline constexpr std::string_view kRuntimeLibraryName = "libonnxruntime.so.1";
inline constexpr std::string_view kRuntimeArchiveName = "onnxruntime-node-1.30.0.tgz";
inline constexpr std::string_view kLabelVectorsFile = "label-embeddings.bin";

}  // namespace quillory
