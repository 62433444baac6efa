#pragma once
// A writer beside the program's reader: while a whole-file pass reads a file (a hash or a
// content read), the file is rewritten in place, same length, after the pass's first read, as
// a program saving over it would. Each rewrite gets a later modification time than the last,
// as a real writer's clock gives it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/hash/content_hash_file.h"

namespace quillory::testing {

class RewriteWhileRead {
 public:
  // The first `passes` passes over a file of that name each find it rewritten with the next of
  // `contents` (taken in turn, again from the first after the last).
  RewriteWhileRead(std::filesystem::path path, std::vector<std::string> contents, int passes)
      : path_(std::move(path)), contents_(std::move(contents)), passes_left_(passes) {
    active() = this;
    content_read_observer_set(&observe);
  }
  ~RewriteWhileRead() {
    content_read_observer_set(nullptr);
    active() = nullptr;
  }
  RewriteWhileRead(const RewriteWhileRead&) = delete;
  RewriteWhileRead& operator=(const RewriteWhileRead&) = delete;

  int rewrites() const { return rewrites_.load(); }

 private:
  static std::atomic<RewriteWhileRead*>& active() {
    static std::atomic<RewriteWhileRead*> instance{nullptr};
    return instance;
  }

  // After the first read of a pass the reader stands at no more than one read from the start.
  static void observe(const ReadOnlyFile& file) {
    RewriteWhileRead* self = active().load();
    if (self == nullptr || self->passes_left_.load() <= 0) return;
    if (::lseek(file.descriptor(), 0, SEEK_CUR) > 64 * 1024) return;
    struct stat read {};
    struct stat named {};
    if (::fstat(file.descriptor(), &read) != 0 || ::stat(self->path_.c_str(), &named) != 0 ||
        read.st_ino != named.st_ino) {
      return;
    }
    --self->passes_left_;
    const int n = self->rewrites_++;
    const std::string& bytes = self->contents_[static_cast<std::size_t>(n) % self->contents_.size()];
    const int fd = ::open(self->path_.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    const struct timespec times[2] = {{0, UTIME_OMIT}, {read.st_mtim.tv_sec + 1, read.st_mtim.tv_nsec}};
    ASSERT_EQ(::futimens(fd, times), 0);
    ::close(fd);
  }

  std::filesystem::path path_;
  std::vector<std::string> contents_;
  std::atomic<int> passes_left_;
  std::atomic<int> rewrites_{0};
};

// The whole file as bytes.
inline std::string file_bytes(const std::filesystem::path& path) {
  std::string out;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  char buffer[65536];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return out;
}

}  // namespace quillory::testing
