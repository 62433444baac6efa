// The viewer in the desktop window's web view: the real program (headless, on a library of real
// fixtures) serves the main page to a GTK window of this test, which drives it as a user would.
// Run as a child of GtkOnDisplay.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/commands/headless_program.h"
#include "tests/app/commands/page_calls.h"
#include "tests/app/shell/gtk_display.h"
#include "tests/support/real_fixtures.h"
#include "tests/support/temp_dir.h"

namespace quillory::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kHeic = "heic-iphone15pro-offset-gps.heic";

std::vector<std::string> program_environment(const TempDir& home) {
  const char* path = std::getenv("PATH");
  return {"HOME=" + home.path().native(),
          "XDG_CONFIG_HOME=" + (home / "config").native(),
          "XDG_DATA_HOME=" + (home / "data").native(),
          "XDG_CACHE_HOME=" + (home / "cache").native(),
          std::string("PATH=") + (path != nullptr ? path : "/usr/bin:/bin"),
          // No test reaches the internet: the map's tile service is a closed loopback port.
          "QUILLORY_MAP_TILES_URL=http://127.0.0.1:9"};
}

// The whole virtual screen, tooltips and all, as a PNG beside the other tests' screenshots.
void shoot_screen(const std::string& name) {
  const fs::path folder = std::getenv("QUILLORY_SCREENSHOTS") != nullptr ? fs::path(std::getenv("QUILLORY_SCREENSHOTS"))
                                                                        : fs::path(QUILLORY_BUILD_DIR) / "screenshots";
  fs::create_directories(folder);
  GdkWindow* root = gdk_get_default_root_window();
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
  ASSERT_NE(shot, nullptr);
  EXPECT_TRUE(gdk_pixbuf_save(shot, (folder / (name + ".png")).c_str(), "png", nullptr, nullptr));
  g_object_unref(shot);
}

class GtkViewerChild : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!display_ready()) GTEST_SKIP() << "no display: these run as children of GtkOnDisplay";
    QUILLORY_NEEDS_PROGRAM();
    QUILLORY_NEEDS_REAL_FIXTURES();
    program = std::make_unique<HeadlessProgram>(program_environment(home));
    std::uint16_t port = 0;
    std::string token;
    ASSERT_TRUE(program->read_main_page(port, token));
    {
      PageCalls page(port, token);
      ASSERT_EQ(page.ok("library_create", Json{{"path", (home / "Library").native()}})["kind"], "ready");
      const Json paths = Json::array({(fs::canonical(real_fixtures_dir()) / kHeic).native()});
      page.ok("import_paths", Json{{"paths", paths}, {"importerOffsetMinutes", 0}, {"onEvent", Json{{"channel", 1}}}});
      const Json rows = page.ok("library_assets_page", Json{{"cursor", nullptr}, {"limit", 10}})["rows"];
      ASSERT_EQ(rows.size(), 1u) << rows;
      heic_id = rows[0]["id"].get<std::string>();
    }
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
    g_object_unref(context);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show_all(window);
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/?token=" + token;
    webkit_web_view_load_uri(view, url.c_str());
    ASSERT_TRUE(until_true(tile_script() + " !== null")) << "the grid showed no tile";
  }
  void TearDown() override {
    if (window != nullptr) gtk_widget_destroy(window);
    pump_until([] { return true; });
    program.reset();
  }

  // Evaluates `condition` every 100 ms until it is true, for at most `seconds`.
  bool until_true(const std::string& condition, int seconds = 30) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (evaluate_script(view, "String(" + condition + ")") != "true") {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pump_for(std::chrono::milliseconds(100));
    }
    return true;
  }
  static void pump_for(std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    pump_until([&] { return std::chrono::steady_clock::now() > end; });
  }
  std::string tile_script() const { return "document.querySelector('.tile[data-asset-id=\"" + heic_id + "\"]')"; }
  void double_click(const std::string& element) {
    ASSERT_EQ(evaluate_script(view, "(" + element + ").dispatchEvent(new MouseEvent('dblclick', {bubbles: true})), 'sent'"),
              "sent");
  }

  // The pointer moved over the element's centre, as the user moves it: the virtual display's
  // pointer is warped there, so the web view gets the display's own motion events.
  void hover(const std::string& element) {
    const std::optional<std::string> centre = evaluate_script(
        view, "(() => { const box = (" + element + ").getBoundingClientRect(); return `${Math.round(box.x + box.width / 2)} ${Math.round(box.y + box.height / 2)}`; })()");
    ASSERT_TRUE(centre) << element;
    int x = 0;
    int y = 0;
    ASSERT_EQ(std::sscanf(centre->c_str(), "%d %d", &x, &y), 2) << *centre;
    GdkWindow* target = gtk_widget_get_window(GTK_WIDGET(view));
    int origin_x = 0;
    int origin_y = 0;
    gdk_window_get_origin(target, &origin_x, &origin_y);
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(target)));
    gdk_device_warp(pointer, gdk_window_get_screen(target), origin_x + x, origin_y + y);
  }
  // Whether the web view carries a native tooltip (an element's title under the pointer).
  bool native_tooltip() const { return gtk_widget_get_has_tooltip(GTK_WIDGET(view)) != FALSE; }

  TempDir home;
  std::unique_ptr<HeadlessProgram> program;
  std::string heic_id;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
};

constexpr const char* kPhoto = "document.querySelector('[role=\"dialog\"] img.photo')";

TEST_F(GtkViewerChild, AZoomedHeicIsShownFromAPictureOfItsOwnSize) {
  double_click(tile_script());
  ASSERT_TRUE(until_true(std::string(kPhoto) + "?.classList.contains('loaded')")) << "the viewer showed no photo";
  const std::optional<std::string> fitted = evaluate_script(view, std::string(kPhoto) + ".naturalWidth");
  ASSERT_TRUE(fitted);
  EXPECT_LT(std::stoi(*fitted), 3024) << "the fitted picture is the stage's size";
  double_click(kPhoto);
  EXPECT_TRUE(until_true(std::string(kPhoto) + ".naturalWidth === 3024 && " + kPhoto + ".naturalHeight === 4032"))
      << evaluate_script(view, std::string(kPhoto) + ".naturalWidth").value_or("?");
  pump_for(std::chrono::milliseconds(500));
  shoot_screen("gtk-viewer-heic-zoomed");
}

// A native tooltip (an element's title) stays up after the element has gone, until the pointer
// moves: the editor's buttons that close it carry none. And its panel's buttons do not wrap.
TEST_F(GtkViewerChild, TheEditorsClosingButtonsLeaveNoNativeTooltipBehind) {
  double_click(tile_script());
  ASSERT_TRUE(until_true(std::string(kPhoto) + "?.classList.contains('loaded')"));
  ASSERT_EQ(evaluate_script(view, "document.querySelector('[aria-label=\"Edit photo\"]').click(), 'sent'"), "sent");
  ASSERT_TRUE(until_true("document.querySelector('[role=\"dialog\"][aria-label=\"Photo editor\"]') !== null"));
  pump_for(std::chrono::milliseconds(500));
  const auto button = [](const std::string& text) {
    return "[...document.querySelectorAll('[aria-label=\"Photo editor\"] header button')].find((b) => b.textContent.trim() === '" +
           text + "' || b.getAttribute('aria-label') === '" + text + "')";
  };
  // The Adjustments panel's buttons keep their labels on one line here too.
  EXPECT_EQ(evaluate_script(view, "[...document.querySelectorAll('[aria-label=\"Adjustments\"] header button')].map((button) => {"
                                  " const range = document.createRange(); range.selectNodeContents(button);"
                                  " return button.textContent + ' ' + new Set([...range.getClientRects()].filter((r) => r.width > 0)"
                                  ".map((r) => Math.round(r.top))).size; }).join(', ')"),
            "Snap to scale 1, Copy adjustments 1");
  // Revert keeps its native tooltip: the pointer's moves reach the web view.
  hover(button("Revert"));
  EXPECT_TRUE(pump_until([&] { return native_tooltip(); }, 5)) << "no tooltip over Revert: the pointer did not reach the view";
  for (const char* closing : {"Save a copy", "Close editor"}) {
    hover(button(closing));
    pump_for(std::chrono::milliseconds(1500));
    EXPECT_FALSE(native_tooltip()) << closing << " carries a native tooltip";
  }
  shoot_screen("gtk-editor-close-hovered");
  ASSERT_EQ(evaluate_script(view, "(" + button("Close editor") + ").click(), 'sent'"), "sent");
  ASSERT_TRUE(until_true("document.querySelector('[aria-label=\"Photo editor\"]') === null"));
  pump_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(native_tooltip()) << "a tooltip stayed after the editor closed";
  shoot_screen("gtk-editor-closed");
}

}  // namespace
}  // namespace quillory::testing
