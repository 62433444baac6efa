/*
 * Holds the program's fixed window, permission and content policy settings and answers questions
 * about them. The windows and their permitted operations are separate lists joined by the window
 * label, which find_window and window_may_call look up. page_content_security_policy builds the
 * policy for one page from the fixed text, adding the script hashes and socket origin it is given.
 * The settings are constant, so the functions need no lock.
 */
#include "app/shell/shell_config.h"

#include <algorithm>

#include "core/base/version.h"

namespace quillory {
namespace {

// Originals, thumbnails, map resources and the command socket are paths of the page's own
// origin, so 'self' covers what the pages reach besides inline data.
constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; connect-src 'self'; "
    "img-src 'self' data: blob:; media-src 'self'; worker-src 'self' blob:; font-src 'self' data:; "
    "object-src 'none'; base-uri 'self'; form-action 'self'; frame-src 'none'";

// Directives named here are copied as they stand. A hash added to style-src would make browsers
// ignore its 'unsafe-inline'.
constexpr std::string_view kNoRewrite[] = {"style-src"};

// Window-changing operations (show, hide, move, resize, flags), the clipboard and opening URLs or
// folders are on neither list: the pages reach those through the application's commands.
constexpr std::string_view kMainOperations[] = {
    "app:version", "app:name", "app:identifier", "app:shell_version", "app:package_type",
    "app:listener_register", "app:listener_remove", "app:multiple_windows",
    "event:listen", "event:unlisten", "event:emit", "event:emit_to",
    "image:from_pixels", "image:from_bytes", "image:from_path", "image:pixels", "image:size",
    "menu:default",
    "path:basename", "path:dirname", "path:extname", "path:is_absolute", "path:join", "path:normalize",
    "path:resolve", "path:resolve_directory",
    "resources:close",
    "tray:default",
    "webview:list", "webview:position", "webview:size", "webview:devtools_toggle",
    "window:title", "window:theme", "window:inner_position", "window:outer_position", "window:inner_size",
    "window:outer_size", "window:scale_factor", "window:monitors", "window:cursor_position",
    "window:is_visible", "window:is_focused", "window:is_maximized", "window:is_minimized",
    "window:is_decorated", "window:is_resizable", "window:maximize_toggle",
    "dialog:answer", "dialog:message", "dialog:open", "dialog:save",
};

// With this one entry the splash page cannot send events either, since PageSocket asks for
// event:emit or event:emit_to.
constexpr std::string_view kSplashOperations[] = {"app:version"};

// The labels under windows and capabilities must match: a window without an entry in capabilities
// may call no shell operation. The splash window is visible at creation and the main one is not,
// so main has to be shown by a later step.
const ShellConfiguration kConfiguration{
    .product_name = "Quillory",
    .version = kAppVersion,
    .identifier = "app.quillory.Quillory",
    .windows = {{
        {.label = "splash",
         .page = "splash",
         .url_path = "/splash",
         .title = "Quillory",
         .inner_size = {600, 400},
         .min_inner_size = std::nullopt,
         .visible_at_creation = true,
         .decorations = false,
         .transparent = true,
         .centered = true,
         .resizable = false,
         .maximizable = false,
         .minimizable = false,
         .shown_in_taskbar = false},
        {.label = "main",
         .page = "index.html",
         .url_path = "/",
         .title = "Quillory",
         .inner_size = {1280, 800},
         .min_inner_size = InnerSize{800, 600},
         .visible_at_creation = false},
    }},
    .content_security_policy = kContentSecurityPolicy,
    .policy_no_rewrite = kNoRewrite,
    .asset_protocol_enabled = true,
    .capabilities = {{{"main", kMainOperations}, {"splash", kSplashOperations}}},
};

bool contains(std::span<const std::string_view> list, std::string_view item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

const ShellConfiguration& shell_configuration() {
  return kConfiguration;
}

// The pointer refers to the constant configuration, so the caller does not own it; an unknown
// label gives null.
const WindowRecord* find_window(std::string_view label) {
  for (const WindowRecord& window : kConfiguration.windows) {
    if (window.label == label) return &window;
  }
  return nullptr;
}

// Refuses by default: an unknown window and an unlisted operation both give false. For example,
// "event:emit" is allowed for "main" and refused for "splash".
bool window_may_call(std::string_view window, std::string_view operation) {
  for (const WindowCapabilities& capabilities : kConfiguration.capabilities) {
    if (capabilities.window == window) return contains(capabilities.shell_operations, operation);
  }
  return false;
}

// Walks the fixed policy one directive at a time and extends two of them. With the hash
// "sha256-abc", "script-src 'self'" becomes "script-src 'self' 'sha256-abc'"; the quotes are added
// here, so hashes are passed without them. An empty socket_origin leaves connect-src unchanged.
std::string page_content_security_policy(std::string_view socket_origin,
                                         std::span<const std::string_view> script_hashes) {
  std::string policy;
  std::string_view rest = kConfiguration.content_security_policy;
  while (!rest.empty()) {
    // The separator is a semicolon and one space. Were the space missing in the fixed text, two
    // directives would be read as one and the second would not be extended.
    const std::size_t end = rest.find("; ");
    const std::string_view directive = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 2);
    const std::string_view name = directive.substr(0, directive.find(' '));
    if (!policy.empty()) policy += "; ";
    policy += directive;
    // Comes after the directive has been appended, so a listed one is kept but gets no additions.
    if (contains(kConfiguration.policy_no_rewrite, name)) continue;
    if (name == "script-src") {
      for (const std::string_view hash : script_hashes) {
        policy += " '";
        policy += hash;
        policy += '\'';
      }
    } else if (name == "connect-src" && !socket_origin.empty()) {
      policy += ' ';
      policy += socket_origin;
    }
  }
  return policy;
}

}  // namespace quillory
