#pragma once
// What the shell is told before the first window opens: the product, the two windows, the
// content-security policy of the pages and which of the shell's own operations each window may
// call. Fixed data, read for the life of the process.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quillory {

struct InnerSize {
  int width = 0;
  int height = 0;
};

struct WindowRecord {
  std::string_view label;     // "splash", "main"
  std::string_view page;      // "splash", "index.html"
  std::string_view url_path;  // where the page is opened on the program's server
  std::string_view title;
  InnerSize inner_size;
  std::optional<InnerSize> min_inner_size;
  bool visible_at_creation = true;
  bool decorations = true;
  bool transparent = false;
  bool centered = false;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool shown_in_taskbar = true;
  bool focus_when_shown = true;
  bool shadow = true;
  bool file_drop = true;
};

// The shell's own operations (names "<area>:<operation>") that one window's page may call; the
// application's commands may be called from every window.
struct WindowCapabilities {
  std::string_view window;
  std::span<const std::string_view> shell_operations;
};

struct ShellConfiguration {
  std::string_view product_name;
  std::string_view version;
  std::string_view identifier;
  std::array<WindowRecord, 2> windows;  // created in this order, splash first
  std::string_view content_security_policy;
  std::span<const std::string_view> policy_no_rewrite;  // directives the shell never adds to
  bool asset_protocol_enabled = true;                   // its scope is granted at run time
  std::array<WindowCapabilities, 2> capabilities;
};

const ShellConfiguration& shell_configuration();

// The window record with this label, or nullptr.
const WindowRecord* find_window(std::string_view label);

// Whether the page of `window` may call the shell's own operation `operation`.
bool window_may_call(std::string_view window, std::string_view operation);

// The policy a page is served with: the configured one, with the page's inline-script hashes
// ("sha256-...") added to script-src and the program's socket origin ("ws://127.0.0.1:<port>")
// to connect-src. Directives on the no-rewrite list are left as they are.
std::string page_content_security_policy(std::string_view socket_origin,
                                         std::span<const std::string_view> script_hashes);

}  // namespace quillory
