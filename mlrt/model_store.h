#pragma once
// The per-user model store (the "onnx" folder of the per-user "quillory" folder), the presence
// of a set's files, the SHA-256 digests downloads are verified with, and the check of a file's
// digest before it is loaded.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/base/json_io.h"
#include "core/base/result.h"

namespace quillory {

struct ModelSet;

// The per-user folder could not be resolved.
struct ModelStoreError {
  std::string message() const;
};

// The per-user "quillory" folder, or none when it cannot be resolved; not created.
std::optional<std::filesystem::path> per_user_folder();
// Its "onnx" folder; not created.
Result<std::filesystem::path, ModelStoreError> model_store_dir();

struct ModelFileStatus {
  std::string filename;
  std::filesystem::path path;
  bool present = false;    // something exists there
  bool published = false;  // and it is the catalogued file: its digest is the one the model table names
};

// Whether a file of the set (or its runtime library) is there with the catalogued bytes. A file
// copied into the store by hand with other bytes is NotPublished, so that the features say so
// before anything tries to load it. The digest is computed once per file and remembered by its
// size and modification time (file_digests.h), so a status read hashes only what is new or
// changed. A name the set does not list is Missing.
enum class ModelFileVerdict { Missing, Published, NotPublished };
ModelFileVerdict model_file_verdict(const ModelSet& set, const std::string& file);

// One entry per spec, in order, then the installed runtime library when the set has a package.
std::vector<ModelFileStatus> model_set_status(const ModelSet& set);
// Every entry there with the catalogued bytes: the feature can run (an empty list cannot).
bool model_set_all_published(const std::vector<ModelFileStatus>& list);
// The names of the entries there with other bytes than the catalogued ones, in list order.
Json model_files_not_published(const std::vector<ModelFileStatus>& list);
// True when the set lists the file and something exists at its path.
bool model_set_is_installed(const ModelSet& set, const std::string& file);
// {"filename","path","present","published"} per entry; fails for a path that is not valid UTF-8.
Result<Json, std::string> model_status_list_to_json(const std::vector<ModelFileStatus>& list);

// 64 lower-case hex digits, read through a fixed 64 KiB buffer.
Result<std::string, std::error_code> file_sha256_hex(const std::filesystem::path& path);
// The same of bytes in memory.
std::string sha256_hex(std::string_view bytes);
// Same length and equal ignoring ASCII case.
bool digest_equal(const std::string& computed, const std::string& expected);

// A set's model file is opened only once its bytes are the catalogued ones: a file copied into
// the store by hand with other bytes (or damaged since) is refused, never loaded. Presence alone
// still counts as installed for the status queries, which never hash.
//
// The file's path in the set's folder when it matches its spec's digest, or when there is no
// file (its opener reports that in its own words); else why not, in a plain sentence. The
// file's digest is remembered by its size, modification time and identity (file_digests.h), so
// loading it again hashes nothing.
Result<std::filesystem::path, std::string> model_file_checked(const ModelSet& set, const std::string& file);

// The same for any file against an expected digest (the runtime library in the store).
Status<std::string> file_checked(const std::filesystem::path& path, const std::string& expected);

}  // namespace quillory
