#pragma once
// A regular file opened for reading, closed on every path, with reads that retry on interruption
// and report the operating system's error. Anything else (a FIFO, a device, a folder) is refused
// at the open, without waiting for a writer.
#include <cstdint>
#include <filesystem>
#include <span>
#include <sys/stat.h>

#include "core/base/io_error.h"
#include "core/base/result.h"
#include "platform/owned_fd.h"

namespace quillory {

// What a write changes of a file, as its open descriptor sees it (a file renamed over its path
// leaves it as it was): the length and the modification time. Not the status-change time, which
// moving the file into the library changes too.
struct FileStamp {
  std::uint64_t size = 0;
  struct timespec modified {};
  bool operator==(const FileStamp& other) const;
};

class ReadOnlyFile {
 public:
  static Result<ReadOnlyFile, IoError> open(const std::filesystem::path& path);
  // The same for a file of a folder that others write (the library): no link as the file itself,
  // none on the way that leads out of `folder`.
  static Result<ReadOnlyFile, IoError> open_below(const std::filesystem::path& folder, const std::filesystem::path& path);
  // A file this process opened itself (for writing, too): refused unless it is a regular file.
  static Result<ReadOnlyFile, IoError> adopt(platform::OwnedFd fd);
  ReadOnlyFile(ReadOnlyFile&&) noexcept = default;
  ReadOnlyFile& operator=(ReadOnlyFile&&) = delete;

  // One read at the current position: 0 at the end of the file.
  Result<std::size_t, IoError> read_some(std::span<std::uint8_t> buffer) const;
  // Reads at offset until the buffer is full or the file ends; gives the count read.
  Result<std::size_t, IoError> read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) const;
  Result<std::uint64_t, IoError> length() const;
  Result<FileStamp, IoError> stamp() const;
  // Back to the start, for another pass over the whole file.
  Status<IoError> rewind() const;
  // The open descriptor, for handing the same file to another reader (a child program); it
  // stays this object's.
  int descriptor() const { return fd_.get(); }

 private:
  explicit ReadOnlyFile(int fd) : fd_(fd) {}
  platform::OwnedFd fd_;
};

}  // namespace quillory
