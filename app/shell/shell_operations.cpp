#include "app/shell/shell_operations.h"

#include <string>

#include "app/shell/launch_tokens.h"
#include "app/shell/shell_config.h"

namespace quillory::shell {

bool is_shell_operation(std::string_view name) { return name.find(':') != std::string_view::npos; }

void answer_shell_operation(CallPeer& peer, std::string_view operation) {
  const std::string_view window = window_label_text(peer.window());
  if (!window_may_call(window, operation)) {
    peer.answer_error(Json(std::string(operation) + " is not allowed on the " + std::string(window) + " window"));
    return;
  }
  const ShellConfiguration& config = shell_configuration();
  if (operation == "app:version" || operation == "app:shell_version") {
    peer.answer_json(json_write_compact(Json(config.version)));
  } else if (operation == "app:name") {
    peer.answer_json(json_write_compact(Json(config.product_name)));
  } else if (operation == "app:identifier") {
    peer.answer_json(json_write_compact(Json(config.identifier)));
  } else {
    peer.answer_error(Json(std::string(operation) + " is not available in this shell"));
  }
}

}  // namespace quillory::shell
