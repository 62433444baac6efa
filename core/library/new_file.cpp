#include "core/library/new_file.h"

#include <system_error>

#include "core/base/path_text.h"
#include "core/library/share_files.h"

namespace quillory {

Result<NewFileOutcome, IoError> write_new_file(const std::filesystem::path& path, std::string_view bytes) {
  const auto folder = path.parent_path();
  const auto name = path.filename();
  if (folder.empty() || name.empty() || name == "." || name == ".." || !utf8_valid(name.native())) {
    return make_unexpected(
        IoError::with_message(std::errc::invalid_argument, path_text(path) + " has no directory and file name"));
  }
  const auto published = share_file_publish(folder, name.native(), bytes);
  if (published) return NewFileOutcome::Written;
  if (published.error().is_already_exists()) return NewFileOutcome::AlreadyExisted;
  return make_unexpected(published.error());
}

}  // namespace quillory
