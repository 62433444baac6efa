#pragma once
// The exchange's view of the shared library folder: listing a folder, reading a file with a size
// cap and publishing a new file. Every reader and writer of segments and snapshots goes through
// it, so tests can stand in a share that lags, tears, hides or fails.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/io_error.h"
#include "core/base/result.h"

namespace quillory {

struct ShareEntry {
  std::string name;
  bool is_directory = false;  // a real directory, not a link to one
};

class ShareFs {
 public:
  virtual ~ShareFs() = default;
  // Kind not found when `dir` does not exist.
  virtual Result<std::vector<ShareEntry>, IoError> list(const std::filesystem::path& dir) const = 0;
  // A file larger than `max_bytes` is refused (kind file too large) without being read.
  virtual Result<std::string, IoError> read(const std::filesystem::path& path, std::size_t max_bytes) const = 0;
  // The local path through which a database engine may open a file of the share itself, once
  // the same checks as a read have passed; not found when it is not there.
  virtual Result<std::filesystem::path, IoError> database_file(const std::filesystem::path& path) const = 0;
  // A new file under dir/name, visible complete at once; kind already exists when the name is taken.
  virtual Status<IoError> publish(const std::filesystem::path& dir, std::string_view name,
                                  std::string_view bytes) const = 0;
  // The same with the content of the local file `source`, streamed.
  virtual Status<IoError> publish_file(const std::filesystem::path& dir, std::string_view name,
                                       const std::filesystem::path& source) const = 0;
  // Removes one file; kind not found when it is not there. Only for this computer's own files.
  virtual Status<IoError> remove(const std::filesystem::path& path) const = 0;
};

// The real file system. Reads accept only regular files whose real path stays inside `within`
// (the sync folder), so a link or FIFO planted by another computer leads nowhere.
class LocalShareFs final : public ShareFs {
 public:
  explicit LocalShareFs(std::filesystem::path within) : within_(std::move(within)) {}
  Result<std::vector<ShareEntry>, IoError> list(const std::filesystem::path& dir) const override;
  Result<std::string, IoError> read(const std::filesystem::path& path, std::size_t max_bytes) const override;
  Result<std::filesystem::path, IoError> database_file(const std::filesystem::path& path) const override;
  Status<IoError> publish(const std::filesystem::path& dir, std::string_view name,
                          std::string_view bytes) const override;
  Status<IoError> publish_file(const std::filesystem::path& dir, std::string_view name,
                               const std::filesystem::path& source) const override;
  Status<IoError> remove(const std::filesystem::path& path) const override;

 private:
  std::filesystem::path within_;
};

}  // namespace quillory
