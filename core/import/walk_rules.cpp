#include "core/import/walk_rules.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <system_error>

#include "core/base/path_text.h"
#include "core/import/file_times.h"

namespace quillory {
namespace {

constexpr std::array<std::string_view, 9> kIgnoredNames = {
    "$recycle.bin", "recycler", "#recycle", "thumbs.db", "ehthumbs.db",
    "desktop.ini",  "@eadir",   "lost+found", "system volume information"};

bool equals_ignoring_ascii_case(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

}  // namespace

bool is_ignored_entry_name(std::string_view name) {
  if (name.starts_with('.')) return true;
  return std::any_of(kIgnoredNames.begin(), kIgnoredNames.end(),
                     [&](std::string_view ignored) { return equals_ignoring_ascii_case(name, ignored); });
}

std::optional<EntryMetadata> entry_metadata(const std::filesystem::path& path) {
  const std::string name = path.filename().native();
  if (utf8_valid(name) && is_ignored_entry_name(name)) return std::nullopt;
  return entry_metadata_any_name(path);
}

std::optional<EntryMetadata> entry_metadata_any_name(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || S_ISLNK(info.st_mode)) return std::nullopt;
  EntryMetadata meta;
  meta.kind = S_ISREG(info.st_mode) ? EntryKind::File : S_ISDIR(info.st_mode) ? EntryKind::Folder : EntryKind::Other;
  meta.size = static_cast<std::uint64_t>(info.st_size);
  meta.mtime_ms = stat_time_ms(info.st_mtim);
  return meta;
}

std::vector<std::filesystem::path> read_dir_sorted(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> entries;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return entries;
  for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    entries.push_back(it->path());
  }
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.native() < b.native(); });
  return entries;
}

}  // namespace quillory
