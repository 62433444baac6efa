#include "core/actions/export_copy.h"

#include <system_error>

#include "core/base/uuid.h"
#include "platform/files.h"

namespace quillory {

Status<std::string> export_copy_original(const std::filesystem::path& source, const std::filesystem::path& destination) {
  auto failure = [&](const std::string& why) {
    return make_unexpected("copying " + source.string() + " to " + destination.string() + ": " + why);
  };
  const std::filesystem::path temporary =
      destination.parent_path() / ("." + destination.filename().string() + "." + Uuid::new_v4().to_string() + ".part");
  std::error_code error;
  // A fresh name: copy_file refuses to write through anything already there.
  std::filesystem::copy_file(source, temporary, std::filesystem::copy_options::none, error);
  if (error) {
    const std::string why = error.message();
    std::filesystem::remove(temporary, error);
    return failure(why);
  }
  if (Status<IoError> moved = platform::rename_no_replace(temporary, destination); !moved) {
    std::filesystem::remove(temporary, error);
    return failure(moved.error().text());
  }
  return {};
}

}  // namespace quillory
