/*
 * Turns the JSON arguments of the dialog operations into the option structs that the native
 * dialogs and the path dialog's answer use. Small readers for one member each (a text, a flag, the
 * filter list) sit on a lookup that treats a null member like an absent one. The public functions
 * call them in a fixed order and return at the first fault, so an error text speaks of one
 * argument. Optional members fall back to the struct's own value or an empty one, while a member
 * of the wrong type is refused, not converted. Members with other names are ignored.
 */
#include "app/shell/dialog_arguments.h"

#include <optional>

namespace quillory::shell {
namespace {

// The value of `key`, or nullptr when it is absent or null.
const Json* given(const Json& args, const char* key) {
  // On a value that is not an object, find gives end(), so arguments sent as null or as a list
  // read as having no members. The returned pointer points into args and lasts only as long as
  // args is left unchanged.
  const auto found = args.find(key);
  return found == args.end() || found->is_null() ? nullptr : &*found;
}

// Searches by the string's length, so it finds a NUL in the middle where a C string function would
// stop.
bool has_nul(const std::string& text) { return text.find('\0') != std::string::npos; }

// Puts the operation in front, as in "dialog:open: " followed by the text.
std::string fault(std::string_view operation, std::string_view text) { return std::string(operation) + ": " + std::string(text); }

// The answer has two layers: the outer one fails on a wrong type, the inner one is empty when the
// member was not given. Callers therefore test the result first and then the optional inside it.
// An empty string counts as given.
Result<std::optional<std::string>, std::string> optional_text(std::string_view operation, const Json& args,
                                                              const char* key) {
  const Json* value = given(args, key);
  if (value == nullptr) return std::optional<std::string>{};
  if (!value->is_string()) return tl::unexpected(fault(operation, std::string(key) + " must be a text"));
  return std::optional<std::string>(value->get<std::string>());
}

// Absent or null means false. Only a JSON boolean passes: 1 and "true" are both refused.
Result<bool, std::string> flag(std::string_view operation, const Json& args, const char* key) {
  const Json* value = given(args, key);
  if (value == nullptr) return false;
  if (!value->is_boolean()) return tl::unexpected(fault(operation, std::string(key) + " must be true or false"));
  return value->get<bool>();
}

// Builds the list item by item and gives it up whole at the first bad item, so no partly read list
// reaches a dialog. Absent filters give an empty list. A filter may have an empty extensions list,
// but not a missing one.
Result<std::vector<FileFilter>, std::string> filters(std::string_view operation, const Json& args) {
  std::vector<FileFilter> result;
  const Json* value = given(args, "filters");
  if (value == nullptr) return result;
  const std::string shape = fault(operation, "filters must be a list of {name, extensions}");
  if (!value->is_array()) return tl::unexpected(shape);
  for (const Json& item : *value) {
    if (!item.is_object()) return tl::unexpected(shape);
    const Json* name = given(item, "name");
    const Json* extensions = given(item, "extensions");
    if (name == nullptr || !name->is_string() || extensions == nullptr || !extensions->is_array()) {
      return tl::unexpected(shape);
    }
    FileFilter filter{name->get<std::string>(), {}};
    for (const Json& extension : *extensions) {
      // An empty extension would become the pattern "*." in the file chooser.
      if (!extension.is_string() || extension.get<std::string>().empty()) {
        return tl::unexpected(fault(operation, "a filter's extensions must be non-empty texts"));
      }
      filter.extensions.push_back(extension.get<std::string>());
    }
    result.push_back(std::move(filter));
  }
  return result;
}

}  // namespace

// Reads each argument into a local first and fills the options only once all of them have passed.
Result<FileDialogOptions, std::string> file_dialog_arguments(std::string_view operation, const Json& args) {
  FileDialogOptions options;
  auto title = optional_text(operation, args, "title");
  if (!title) return tl::unexpected(title.error());
  auto default_path = optional_text(operation, args, "defaultPath");
  if (!default_path) return tl::unexpected(default_path.error());
  // The dialog would read the path only up to a NUL.
  if (*default_path && has_nul(**default_path)) {
    return tl::unexpected(fault(operation, "defaultPath may not hold a NUL character"));
  }
  auto chosen_filters = filters(operation, args);
  if (!chosen_filters) return tl::unexpected(chosen_filters.error());
  auto directory = flag(operation, args, "directory");
  if (!directory) return tl::unexpected(directory.error());
  auto multiple = flag(operation, args, "multiple");
  if (!multiple) return tl::unexpected(multiple.error());
  options.title = std::move(*title);
  options.default_path = std::move(*default_path);
  options.filters = std::move(*chosen_filters);
  options.directory = *directory;
  options.multiple = *multiple;
  return options;
}

// The message is the one argument that must be there, though it may be empty.
Result<MessageOptions, std::string> message_arguments(std::string_view operation, const Json& args) {
  MessageOptions options;
  const Json* message = given(args, "message");
  if (message == nullptr || !message->is_string()) return tl::unexpected(fault(operation, "message must be a text"));
  options.message = message->get<std::string>();
  auto title = optional_text(operation, args, "title");
  if (!title) return tl::unexpected(title.error());
  options.title = std::move(*title);
  auto kind = optional_text(operation, args, "kind");
  if (!kind) return tl::unexpected(kind.error());
  // The kind is compared exactly, so "Warning" is refused; leaving it out means Info.
  if (!*kind || **kind == "info") {
    options.kind = MessageKind::Info;
  } else if (**kind == "warning") {
    options.kind = MessageKind::Warning;
  } else if (**kind == "error") {
    options.kind = MessageKind::Error;
  } else {
    return tl::unexpected(fault(operation, "kind must be \"info\", \"warning\" or \"error\""));
  }
  return options;
}

Result<PathDialogAnswer, std::string> path_dialog_answer_arguments(std::string_view operation, const Json& args) {
  PathDialogAnswer answer;
  const Json* request = given(args, "request");
  if (request == nullptr || !request->is_number_integer()) {
    return tl::unexpected(fault(operation, "request must be a whole number"));
  }
  answer.request = request->get<std::int64_t>();
  const Json* paths = given(args, "paths");
  // Null or absent paths leave the optional empty, which stands for a cancelled dialog.
  if (paths == nullptr) return answer;
  const std::string shape = fault(operation, "paths must be a list of texts or null");
  if (!paths->is_array()) return tl::unexpected(shape);
  // Engages the optional before the loop, so that an empty list stays a given answer with no paths
  // and does not turn into a cancel.
  answer.paths.emplace();
  for (const Json& path : *paths) {
    if (!path.is_string()) return tl::unexpected(shape);
    if (has_nul(path.get<std::string>())) return tl::unexpected(fault(operation, "a path may not hold a NUL character"));
    answer.paths->push_back(path.get<std::string>());
  }
  return answer;
}

}  // namespace quillory::shell
