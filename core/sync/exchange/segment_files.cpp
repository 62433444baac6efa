#include "core/sync/exchange/segment_files.h"

#include <algorithm>

#include "core/base/path_text.h"
#include "core/observability/log.h"
#include "core/sync/exchange/segment_name.h"

namespace quillory {

Result<std::vector<std::uint64_t>, IoError> journal_segment_list(const ShareFs& share,
                                                                 const std::filesystem::path& dir) {
  auto entries = share.list(dir);
  if (!entries) {
    if (entries.error().is_not_found()) return std::vector<std::uint64_t>{};
    return make_unexpected(entries.error());
  }
  std::vector<std::uint64_t> sequences;
  for (const auto& entry : *entries) {
    if (const auto sequence = segment_name_parse(entry.name)) sequences.push_back(*sequence);
  }
  std::sort(sequences.begin(), sequences.end());
  return sequences;
}

Result<std::uint64_t, IoError> journal_segment_write_next(const ShareFs& share, const std::filesystem::path& dir,
                                                          std::string_view bytes, std::uint64_t published_before) {
  auto listed = journal_segment_list(share, dir);
  if (!listed) return make_unexpected(listed.error());
  const std::uint64_t highest = std::max(listed->empty() ? 0 : listed->back(), published_before);
  const std::uint64_t next = highest + 1;
  if (auto published = share.publish(dir, segment_file_name(next), bytes); !published) {
    return make_unexpected(published.error());
  }
  return next;
}

Result<std::vector<DeviceDir>, IoError> sync_dir_scan(const ShareFs& share, const std::filesystem::path& sync_folder) {
  auto entries = share.list(sync_folder);
  if (!entries) {
    if (entries.error().is_not_found()) return std::vector<DeviceDir>{};
    return make_unexpected(entries.error());
  }
  std::vector<DeviceDir> dirs;
  for (const auto& entry : *entries) {
    const auto device = Uuid::parse(entry.name);
    if (!device || !entry.is_directory) continue;
    const auto path = sync_folder / entry.name;
    auto sequences = journal_segment_list(share, path);
    if (!sequences) {
      log_warn("quillory::sync", "op log: a device folder could not be listed, passed by in this pull",
               {{"device", device->to_string()}, {"path", path_text(path)}, {"error", sequences.error().text()}});
      continue;
    }
    dirs.push_back({path, *device, std::move(*sequences)});
  }
  return dirs;
}

}  // namespace quillory
