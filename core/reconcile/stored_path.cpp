#include "core/reconcile/stored_path.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>

#include "core/base/path_text.h"
#include "core/compute/task.h"
#include "core/hash/content_hash_file.h"
#include "core/import/file_times.h"
#include "core/library/library_paths.h"
#include "core/observability/log.h"

namespace quillory {
namespace {

// Pieces this computer never writes: empty ones, "." and "..".
bool plain_pieces(std::string_view rel) {
  if (rel.empty()) return false;
  std::size_t start = 0;
  while (start <= rel.size()) {
    const std::size_t slash = std::min(rel.find('/', start), rel.size());
    const std::string_view piece = rel.substr(start, slash - start);
    if (piece.empty() || piece == "." || piece == "..") return false;
    start = slash + 1;
  }
  return true;
}

std::optional<std::filesystem::path> real_path(const std::filesystem::path& path) {
  const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  if (!real) return std::nullopt;
  return std::filesystem::path(real.get());
}

}  // namespace

std::string_view path_refusal_text(PathRefusal refusal) {
  switch (refusal) {
    case PathRefusal::Unsafe:
      return "not a plain relative path";
    case PathRefusal::ThroughLink:
      return "a piece of it is a symbolic link";
    case PathRefusal::OutsideRoot:
      return "it leads outside the library";
  }
  return "refused";
}

StoredPathResolver::StoredPathResolver(std::filesystem::path root)
    : root_(std::move(root)), real_root_(real_path(root_).value_or(root_.lexically_normal())) {}

Result<StoredFile, PathRefusal> StoredPathResolver::resolve(std::string_view rel, bool from_peer) const {
  if (from_peer ? !relative_path_is_safe(rel) : !plain_pieces(rel)) return make_unexpected(PathRefusal::Unsafe);
  StoredFile file;
  file.path = root_;
  struct stat info {};
  std::size_t start = 0;
  while (start < rel.size()) {
    const std::size_t slash = std::min(rel.find('/', start), rel.size());
    file.path /= std::string(rel.substr(start, slash - start));
    start = slash + 1;
    if (::lstat(file.path.c_str(), &info) != 0) {
      file.presence = errno == ENOENT || errno == ENOTDIR ? Presence::Absent : Presence::Unknown;
      file.path = library_path_resolve(root_, rel);
      return file;
    }
    if (S_ISLNK(info.st_mode)) return make_unexpected(PathRefusal::ThroughLink);
  }
  const auto real = real_path(file.path);
  if (!real) {
    file.presence = Presence::Unknown;
    return file;
  }
  if (!path_is_within(*real, real_root_) || *real == real_root_) return make_unexpected(PathRefusal::OutsideRoot);
  file.presence = Presence::Present;
  file.regular = S_ISREG(info.st_mode);
  if (file.regular) {
    file.size = static_cast<std::uint64_t>(info.st_size);
    file.mtime_ms = stat_time_ms(info.st_mtim);
  }
  return file;
}

asio::awaitable<Result<HashedFile, HashFailure>> stored_file_hash(StoredPathResolver resolver, std::string rel,
                                                                   bool from_peer) {
  auto job = [resolver = std::move(resolver), rel = std::move(rel), from_peer]() -> Result<HashedFile, HashFailure> {
    auto resolved = resolver.resolve(rel, from_peer);
    if (!resolved) return make_unexpected(HashFailure{resolved.error(), std::string(path_refusal_text(resolved.error()))});
    // Opened as the check found it: a folder swapped for a link since leads nowhere.
    auto file = ReadOnlyFile::open_below(resolver.root(), resolved->path);
    if (!file) return make_unexpected(HashFailure{std::nullopt, file.error().text()});
    auto hashed = steady_pass(*file, [&] { return content_hash_opened(*file); });
    if (!hashed) return make_unexpected(HashFailure{std::nullopt, hashed.error().text()});
    // The size and time kept with the hash are those its bytes were read under, not the path's
    // from before the open.
    resolved->size = hashed->stamp.size;
    resolved->mtime_ms = stat_time_ms(hashed->stamp.modified);
    return HashedFile{std::move(*resolved), hashed->value, hashed->stamp};
  };
  auto ran = co_await run_blocking(std::move(job));
  if (!ran) co_return make_unexpected(HashFailure{std::nullopt, ran.error().text()});
  co_return std::move(*ran);
}

void log_refused_stored_path(const std::string& rel, PathRefusal refusal) {
  log_warn("quillory::reconcile", "[reconcile] refused a catalogue path",
           {{"path", utf8_lossy(rel)}, {"reason", std::string(path_refusal_text(refusal))}});
}

}  // namespace quillory
