#pragma once
// What each machine-learning feature (and the offline basemap) needs on disk: the files, their
// server paths, sizes and digests, and the inference runtime package. A set is a plain value
// built afresh on every use; only its folder is computed at run time.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "mlrt/model_store.h"

namespace quillory {

struct ModelSpec {
  std::string file;    // name inside the set's folder
  std::string url;     // base address followed by the server path
  std::string sha256;  // 64 lower-case hex digits
  std::uint64_t size = 0;
};

enum class RuntimeArchiveKind { Zip, TarGz };

struct RuntimePackage {
  std::string archive;  // the archive's name in the set's folder while it is installed
  std::string url;
  std::string archive_sha256;
  std::string entry;  // the library's path inside the archive
  std::string file;   // the library's name in the set's folder
  std::string file_sha256;
  std::uint64_t size = 0;  // of the archive
  RuntimeArchiveKind kind = RuntimeArchiveKind::TarGz;
};

struct ModelSet {
  std::filesystem::path dir;
  std::vector<ModelSpec> specs;  // download order; file names unique
  std::optional<RuntimePackage> runtime;
};

// The text recognition language packs, in their fixed order (the number is the identifier).
enum class OcrPack : std::uint8_t { Latin = 0, Cjk = 1, Cyrillic = 2 };

// Replaces the entry with the same file name in place, else appends.
void model_spec_insert(std::vector<ModelSpec>& specs, ModelSpec spec);

// The library's name in a set's folder, also when the set carries no runtime package.
std::string runtime_library_file(const ModelSet& set);

const RuntimePackage& builtin_runtime_package();
Result<ModelSet, ModelStoreError> face_model_set();
Result<ModelSet, ModelStoreError> ocr_pack_model_set(const std::vector<OcrPack>& packs);
Result<ModelSet, ModelStoreError> tag_model_set();
Result<ModelSet, ModelStoreError> subject_model_set();
// None when the per-user folder cannot be resolved.
std::optional<ModelSet> map_pack_model_set();
// The same set with its file in `dir`, for a stand-in folder.
ModelSet map_pack_model_set_in(std::filesystem::path dir);

// The address actually requested for a catalogued address: the model server's address that takes
// the built-in one's place (trailing slashes dropped; none: no override); addresses elsewhere are
// left alone.
std::string model_download_url(const std::string& address, const std::optional<std::string>& override_base);

// The built-in model server's address.
std::string_view model_server_builtin();
// A server address from the environment: the variable's value when it is set to valid UTF-8 text
// other than empty (an empty one is no address).
std::optional<std::string> server_address_from_environment(const char* variable);
// QUILLORY_MODELS_URL, as server_address_from_environment reads it.
std::optional<std::string> model_server_from_environment();
// The address downloads use in place of the built-in one: the variable's when it is set (it wins),
// else the one the user saved, else none.
std::optional<std::string> model_server_override(const std::optional<std::string>& saved);
// A model server's address as the user may save it: an http or https address with a host, and
// without a user name, password, query or fragment (the server paths are appended to it). The
// address without its surrounding white space, or why it is refused, in a plain sentence.
Result<std::string, std::string> model_server_address_check(std::string_view text);

// The table of every file the downloads fetch: server path, size, SHA-256 digest and whether that
// digest is a published file's. Generated at build time
// from mlrt/model_files.tsv, which the mirror script reads too, so both verify against the same
// digests.
enum class ModelFileState {
  Published,    // the digest is the published file's
  Placeholder,  // no published file yet: no digest, so nothing of it can be verified or used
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
// The scene model's two files: its image encoder, and the text encoder the labels' vectors are
// computed with.
inline constexpr std::string_view kSceneImageModelFile = "clip-vit-b-32-vision-quantized.onnx";
inline constexpr std::string_view kSceneTextModelFile = "clip-vit-b-32-text-quantized.onnx";
inline constexpr std::string_view kRuntimeArchiveName = "onnxruntime-node-1.30.0.tgz";

}  // namespace quillory
