#pragma once
// The arguments of the dialog operations as the pages send them (camelCase, absent or null for
// "not given"): {title, defaultPath, filters: [{name, extensions}], directory, multiple} for
// opening and saving, {message, title, kind: "info" | "warning" | "error"} for messages, and
// {request, paths: [text] | null} for a page's answer to the path dialog it shows.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/native_dialogs.h"
#include "core/base/json_io.h"
#include "core/base/result.h"

namespace quillory::shell {

struct PathDialogAnswer {
  std::int64_t request = 0;
  std::optional<std::vector<std::string>> paths;  // nothing when the user cancelled
};

// An error names the operation and the argument: "dialog:open: multiple must be true or false".
Result<FileDialogOptions, std::string> file_dialog_arguments(std::string_view operation, const Json& args);
Result<MessageOptions, std::string> message_arguments(std::string_view operation, const Json& args);
Result<PathDialogAnswer, std::string> path_dialog_answer_arguments(std::string_view operation, const Json& args);

}  // namespace quillory::shell
