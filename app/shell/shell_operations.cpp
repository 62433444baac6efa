/*
 * Turns a page's call to a shell operation into a reply on its CallPeer. The window's capabilities
 * are checked first; product values are then answered on the calling thread, while dialog calls
 * have their JSON arguments checked into typed options there before any work is posted to the main
 * thread. The posted work and the dialog callbacks share ownership of the peer, so a reply can
 * come long after answer_shell_operation has returned. Argument readers return an error text in
 * place of a value, and that text becomes the page's error reply.
 */
#include "app/shell/shell_operations.h"

#include <cstdint>
#include <optional>
#include <string>

#include "app/shell/launch_tokens.h"
#include "app/shell/native_dialogs.h"
#include "app/shell/page_path_dialogs.h"
#include "app/shell/shell_config.h"

namespace quillory::shell {
namespace {

// The arguments of the dialog operations as the pages send them (camelCase, absent or null for
// "not given"): {title, defaultPath, filters: [{name, extensions}], directory, multiple} for
// opening and saving, {message, title, kind: "info" | "warning" | "error"} for messages, and
// {request, paths: [text] | null} for a page's answer to the path dialog it shows.
struct PathDialogAnswer {
  std::int64_t request = 0;
  std::optional<std::vector<std::string>> paths;  // nothing when the user cancelled
};

// The value of `key`, or nullptr when it is absent or null.
const Json* given(const Json& args, const char* key) {
  // Args that are not an object hold no key, so they read as a call with nothing given. The
  // pointer aims into args and is good only while args lives.
  const auto found = args.find(key);
  return found == args.end() || found->is_null() ? nullptr : &*found;
}

bool has_nul(const std::string& text) { return text.find('\0') != std::string::npos; }

std::string fault(std::string_view operation, std::string_view text) { return std::string(operation) + ": " + std::string(text); }

// Three outcomes: an error for a wrong type, an empty optional for absent or null, and otherwise
// the text. An empty text counts as given.
Result<std::optional<std::string>, std::string> optional_text(std::string_view operation, const Json& args,
                                                              const char* key) {
  const Json* value = given(args, key);
  if (value == nullptr) return std::optional<std::string>{};
  if (!value->is_string()) return tl::unexpected(fault(operation, std::string(key) + " must be a text"));
  return std::optional<std::string>(value->get<std::string>());
}

// Absent or null reads as false. Nothing is converted: 1 or "true" is an error.
Result<bool, std::string> flag(std::string_view operation, const Json& args, const char* key) {
  const Json* value = given(args, key);
  if (value == nullptr) return false;
  if (!value->is_boolean()) return tl::unexpected(fault(operation, std::string(key) + " must be true or false"));
  return value->get<bool>();
}

// One bad entry rejects the whole list, so no partly read list gets through. {name: "Images",
// extensions: ["png", "jpg"]} becomes one FileFilter with two extensions; an empty extensions list
// passes, an empty extension does not.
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
      if (!extension.is_string() || extension.get<std::string>().empty()) {
        return tl::unexpected(fault(operation, "a filter's extensions must be non-empty texts"));
      }
      filter.extensions.push_back(extension.get<std::string>());
    }
    result.push_back(std::move(filter));
  }
  return result;
}


// An error names the operation and the argument: "dialog:open: multiple must be true or false".
Result<FileDialogOptions, std::string> file_dialog_arguments(std::string_view operation, const Json& args) {
  FileDialogOptions options;
  // The first bad argument ends the reading, so a call with title 5 and multiple "yes" hears only
  // about the title.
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

Result<MessageOptions, std::string> message_arguments(std::string_view operation, const Json& args) {
  MessageOptions options;
  const Json* message = given(args, "message");
  // Unlike title and kind, the message is required; an empty text passes, null does not.
  if (message == nullptr || !message->is_string()) return tl::unexpected(fault(operation, "message must be a text"));
  options.message = message->get<std::string>();
  auto title = optional_text(operation, args, "title");
  if (!title) return tl::unexpected(title.error());
  options.title = std::move(*title);
  auto kind = optional_text(operation, args, "kind");
  if (!kind) return tl::unexpected(kind.error());
  // Here kind is known to hold a value, so !*kind asks whether the page gave one. The match is
  // exact: "Error" or an empty text falls through to the refusal.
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
  if (paths == nullptr) return answer;
  const std::string shape = fault(operation, "paths must be a list of texts or null");
  if (!paths->is_array()) return tl::unexpected(shape);
  // Makes the list present before the loop, so that [] stays an empty list and is not taken for a
  // cancel, which left paths unset above.
  answer.paths.emplace();
  for (const Json& path : *paths) {
    if (!path.is_string()) return tl::unexpected(shape);
    if (has_nul(path.get<std::string>())) return tl::unexpected(fault(operation, "a path may not hold a NUL character"));
    answer.paths->push_back(path.get<std::string>());
  }
  return answer;
}

// An open dialog answers the path, or a list when more than one may be chosen; null when cancelled.
Json chosen_json(const std::optional<std::vector<std::string>>& paths, bool multiple) {
  if (!paths) return Json();
  if (multiple) return Json(*paths);
  // Without multiple the page gets a bare text, "/a/b" and not ["/a/b"]. front() needs a list with
  // at least one path.
  return Json(paths->front());
}

// Returns false when the operation is not a dialog.
bool answer_dialog(const std::shared_ptr<CallPeer>& peer, std::string_view operation, const Json& args,
                   MainThread& main_thread) {
  // True means the call has been dealt with, even when its arguments are refused: the peer already
  // has its error, and false would make the caller send a second one.
  if (operation == "dialog:open" || operation == "dialog:save") {
    Result<FileDialogOptions, std::string> options = file_dialog_arguments(operation, args);
    if (!options) {
      peer->answer_error(Json(options.error()));
    } else if (operation == "dialog:open") {
      // The work may run after this function has returned, so it owns its options and shares the
      // peer; operation and args are only borrowed and must not be captured.
      main_thread.post([peer, options = std::move(*options)] {
        // The callback keeps its own copy of multiple, because options belongs to the posted work
        // and need not last until the user answers.
        native_dialogs().open(DialogParent{peer->window(), peer->page()}, options, [peer, multiple = options.multiple](std::optional<std::vector<std::string>> paths) {
          peer->answer_json(json_write_compact(chosen_json(paths, multiple)));
        });
      });
    } else {
      main_thread.post([peer, options = std::move(*options)] {
        native_dialogs().save(DialogParent{peer->window(), peer->page()}, options, [peer](std::optional<std::string> path) {
          peer->answer_json(json_write_compact(path ? Json(*path) : Json()));
        });
      });
    }
    return true;
  }
  if (operation == "dialog:answer") {
    Result<PathDialogAnswer, std::string> answer = path_dialog_answer_arguments(operation, args);
    if (!answer) {
      peer->answer_error(Json(answer.error()));
    } else {
      // This call only delivers the user's answer; its own reply is null when page_path_dialogs()
      // takes it, or the error text that comes back when it is refused.
      main_thread.post([peer, answer = std::move(*answer)] {
        const Status<std::string> taken = page_path_dialogs().answer(peer->page().get(), answer.request, answer.paths);
        if (taken) {
          peer->answer_json("null");
        } else {
          peer->answer_error(Json(taken.error()));
        }
      });
    }
    return true;
  }
  if (operation == "dialog:message") {
    Result<MessageOptions, std::string> options = message_arguments(operation, args);
    if (!options) {
      peer->answer_error(Json(options.error()));
    } else {
      main_thread.post([peer, options = std::move(*options)] {
        native_dialogs().message(peer->window(), options, [peer] { peer->answer_json("null"); });
      });
    }
    return true;
  }
  return false;
}

}  // namespace

// Only the colon is looked for: "app:version" and an unknown "x:y" both count, and the unknown one
// is refused later by answer_shell_operation.
bool is_shell_operation(std::string_view name) { return name.find(':') != std::string_view::npos; }

void answer_shell_operation(const std::shared_ptr<CallPeer>& peer, std::string_view operation, const Json& args,
                            MainThread& main_thread) {
  const std::string_view window = window_label_text(peer->window());
  // Comes before the name is matched, so an operation the window may not call is refused whether
  // it exists or not, and its arguments are not read.
  if (!window_may_call(window, operation)) {
    peer->answer_error(Json(std::string(operation) + " is not allowed on the " + std::string(window) + " window"));
    return;
  }
  const ShellConfiguration& config = shell_configuration();
  if (operation == "app:version" || operation == "app:shell_version") {
    peer->answer_json(json_write_compact(Json(config.version)));
  } else if (operation == "app:name") {
    peer->answer_json(json_write_compact(Json(config.product_name)));
  } else if (operation == "app:identifier") {
    peer->answer_json(json_write_compact(Json(config.identifier)));
  } else if (!answer_dialog(peer, operation, args, main_thread)) {
    // Reached by a name the window is allowed to call but that no branch here handles.
    peer->answer_error(Json(std::string(operation) + " is not available in this shell"));
  }
}

}  // namespace quillory::shell
