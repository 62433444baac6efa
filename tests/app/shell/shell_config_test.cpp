/*
 * Pins the built-in shell configuration to exact values: the two windows and their flags, the
 * commands each window may call, and the content security policy of the pages. A deliberate change
 * to that configuration has to be made here as well. The tests only read it, so their order does
 * not matter.
 */
#include "app/shell/shell_config.h"

#include <gtest/gtest.h>

#include <string>

namespace quillory {
namespace {

TEST(ShellConfig, WindowsInCreationOrderWithTheirFlags) {
  const ShellConfiguration& config = shell_configuration();
  EXPECT_EQ(config.product_name, "Quillory");
  EXPECT_EQ(config.version, "2026.12.0");
  ASSERT_EQ(config.windows[0].label, "splash");
  ASSERT_EQ(config.windows[1].label, "main");

  const WindowRecord& splash = config.windows[0];
  EXPECT_EQ(splash.url_path, "/splash");
  EXPECT_EQ(splash.inner_size.width, 600);
  EXPECT_EQ(splash.inner_size.height, 400);
  EXPECT_TRUE(splash.visible_at_creation);
  EXPECT_TRUE(splash.centered);
  EXPECT_TRUE(splash.transparent);
  // One flag that is set makes the whole chain true, so this demands that all five are off.
  EXPECT_FALSE(splash.decorations || splash.resizable || splash.maximizable || splash.minimizable ||
               splash.shown_in_taskbar);

  const WindowRecord& main = config.windows[1];
  EXPECT_EQ(main.page, "index.html");
  EXPECT_EQ(main.url_path, "/");
  EXPECT_EQ(main.inner_size.width, 1280);
  EXPECT_EQ(main.inner_size.height, 800);
  ASSERT_TRUE(main.min_inner_size.has_value());
  EXPECT_EQ(main.min_inner_size->width, 800);
  EXPECT_EQ(main.min_inner_size->height, 600);
  EXPECT_FALSE(main.visible_at_creation) << "shown only at hand-over";
  EXPECT_TRUE(main.decorations && main.resizable && main.shown_in_taskbar && main.file_drop);

  // Compares addresses: the lookup must return the configuration's own record, not a copy. An
  // unknown label gives null.
  EXPECT_EQ(find_window("main"), &main);
  EXPECT_EQ(find_window("other"), nullptr);
}

TEST(ShellConfig, SplashMayOnlyReadTheVersion) {
  EXPECT_TRUE(window_may_call("splash", "app:version"));
  EXPECT_FALSE(window_may_call("splash", "event:listen"));
  EXPECT_FALSE(window_may_call("splash", "dialog:open"));
  EXPECT_TRUE(window_may_call("main", "dialog:open"));
  EXPECT_TRUE(window_may_call("main", "event:listen"));
  // Even the main window may not call these, so its permissions are a list and not a blanket yes.
  for (const std::string_view changing : {"window:show", "window:hide", "window:set_size", "clipboard:write_text",
                                          "opener:open_url"}) {
    EXPECT_FALSE(window_may_call("main", changing)) << changing;
  }
  EXPECT_FALSE(window_may_call("nobody", "app:version"));
}

TEST(ShellConfig, PagePolicyAddsScriptHashesAndTheSocketButLeavesStyleAlone) {
  const std::string_view hashes[] = {"sha256-AAA=", "sha256-BBB="};
  const std::string policy = page_content_security_policy("ws://127.0.0.1:4321", hashes);
  // Each hash is quoted and follows 'self' in script-src. In style-src a hash would make browsers
  // ignore 'unsafe-inline', so that directive must stay as it is.
  EXPECT_EQ(policy,
            "default-src 'self'; script-src 'self' 'sha256-AAA=' 'sha256-BBB='; style-src 'self' 'unsafe-inline'; "
            "connect-src 'self' ws://127.0.0.1:4321; img-src 'self' data: blob:; media-src 'self'; "
            "worker-src 'self' blob:; font-src 'self' data:; object-src 'none'; base-uri 'self'; "
            "form-action 'self'; frame-src 'none'");
  // With nothing to add, the configured policy comes back unchanged.
  EXPECT_EQ(page_content_security_policy("", {}), shell_configuration().content_security_policy);
}

}  // namespace
}  // namespace quillory
