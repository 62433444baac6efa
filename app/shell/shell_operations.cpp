#include "app/shell/shell_operations.h"

#include <string>

#include "app/shell/dialog_arguments.h"
#include "app/shell/launch_tokens.h"
#include "app/shell/native_dialogs.h"
#include "app/shell/page_path_dialogs.h"
#include "app/shell/shell_config.h"

namespace quillory::shell {
namespace {

// An open dialog answers the path, or a list when more than one may be chosen; null when cancelled.
Json chosen_json(const std::optional<std::vector<std::string>>& paths, bool multiple) {
  if (!paths) return Json();
  if (multiple) return Json(*paths);
  return Json(paths->front());
}

// Returns false when the operation is not a dialog.
bool answer_dialog(const std::shared_ptr<CallPeer>& peer, std::string_view operation, const Json& args,
                   MainThread& main_thread) {
  if (operation == "dialog:open" || operation == "dialog:save") {
    Result<FileDialogOptions, std::string> options = file_dialog_arguments(operation, args);
    if (!options) {
      peer->answer_error(Json(options.error()));
    } else if (operation == "dialog:open") {
      main_thread.post([peer, options = std::move(*options)] {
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

bool is_shell_operation(std::string_view name) { return name.find(':') != std::string_view::npos; }

void answer_shell_operation(const std::shared_ptr<CallPeer>& peer, std::string_view operation, const Json& args,
                            MainThread& main_thread) {
  const std::string_view window = window_label_text(peer->window());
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
    peer->answer_error(Json(std::string(operation) + " is not available in this shell"));
  }
}

}  // namespace quillory::shell
