#pragma once
// The rules every walk of an import or reconcile shares: which names are never looked at, how
// an entry is inspected (links are never followed) and the order in which a folder is listed.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace quillory {

// Names beginning with "." and the system and NAS clutter folders and files (ASCII case ignored).
bool is_ignored_entry_name(std::string_view name);

enum class EntryKind { File, Folder, Other };

struct EntryMetadata {
  EntryKind kind = EntryKind::Other;
  std::uint64_t size = 0;
  std::optional<std::int64_t> mtime_ms;  // none before 1970
};

// The entry itself, links not followed. None for an ignored name (when it is valid UTF-8), an
// entry whose metadata cannot be read, and every symbolic link: a link is never walked through.
std::optional<EntryMetadata> entry_metadata(const std::filesystem::path& path);
// The same without the name rule: the folder a walk starts from is walked whatever its name
// (a library root called ".photos" or "@eaDir").
std::optional<EntryMetadata> entry_metadata_any_name(const std::filesystem::path& path);

// The folder's entries as full paths, sorted by their names' bytes; empty when it cannot be
// listed, and entries the listing fails on are left out.
std::vector<std::filesystem::path> read_dir_sorted(const std::filesystem::path& folder);

}  // namespace quillory
