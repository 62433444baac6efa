#include "core/import/file_head.h"

#include "core/hash/read_only_file.h"

namespace quillory {

Result<std::vector<std::uint8_t>, IoError> read_file_head(const std::filesystem::path& path, std::size_t max_bytes) {
  auto file = ReadOnlyFile::open(path);
  if (!file) return make_unexpected(file.error());
  std::vector<std::uint8_t> head(max_bytes);
  auto got = file->read_at(0, head);
  if (!got) return make_unexpected(got.error());
  head.resize(*got);
  return head;
}

}  // namespace quillory
