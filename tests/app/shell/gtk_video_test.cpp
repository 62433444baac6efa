// Video in the real window: the web view plays an H.264 MP4 from the asset scope, as the viewer
// does (its decoders come from GStreamer's plug-ins, which set-up installs). Run as a child of
// GtkOnDisplay.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>

#include "app/shell/asset_scope.h"
#include "app/shell/gtk_window_host.h"
#include "tests/app/shell/gtk_display.h"
#include "tests/app/shell/shell_test_support.h"
#include "tests/support/real_fixtures.h"

namespace quillory::testing {
namespace {

using shell::WindowLabel;

// Starts the video muted and looping, drawn over the page at its own size.
std::string start_script(const std::string& asset_url) {
  return "(() => { const v = document.createElement('video'); v.id = 'under-test'; v.muted = true;"
         " v.playsInline = true; v.style = 'position:fixed;left:0;top:0;height:100vh;z-index:99999;background:#000';"
         " window.playError = null; v.onerror = () => { window.playError = 'error ' + (v.error && v.error.code); };"
         " v.src = '" + asset_url + "'; document.body.append(v);"
         " v.play().catch((e) => { window.playError = String(e); }); return 'started'; })()";
}

// Where the video is: its time, and how much the luma of its current frame varies (a black or
// empty frame does not vary).
constexpr const char* kProbeScript =
    "(() => { const v = document.getElementById('under-test'); let spread = 0;"
    " if (v.videoWidth > 0) { const c = document.createElement('canvas'); c.width = 58; c.height = 106;"
    "  const g = c.getContext('2d'); g.drawImage(v, 0, 0, c.width, c.height);"
    "  const d = g.getImageData(0, 0, c.width, c.height).data; let sum = 0, sq = 0, n = 0;"
    "  for (let i = 0; i < d.length; i += 4) { const y = 0.299 * d[i] + 0.587 * d[i + 1] + 0.114 * d[i + 2];"
    "   sum += y; sq += y * y; n += 1; }"
    "  spread = Math.sqrt(Math.max(0, sq / n - (sum / n) ** 2)); }"
    " return JSON.stringify({time: v.currentTime, width: v.videoWidth, spread, error: window.playError}); })()";

TEST(GtkVideoChild, TheWindowPlaysAnH264Mp4WithPicture) {
  if (!display_ready()) GTEST_SKIP() << "no display: this runs as a child of GtkOnDisplay";
  QUILLORY_NEEDS_REAL_FIXTURES();
  const std::filesystem::path folder = std::filesystem::canonical(real_fixtures_dir());
  const std::filesystem::path video = folder / "mp4-portrait-h264.mp4";
  shell::AssetScope scope;
  scope.allow_directory(folder);
  ServerFixture fixture{[](shell::InvokedCall) { return false; }, &scope};
  shell::GtkWindowHost windows(*fixture.server, false, nullptr);
  WebKitWebView* view = windows.web_view(WindowLabel::Main);
  gtk_widget_show(GTK_WIDGET(windows.gtk_window(WindowLabel::Main)));
  ASSERT_TRUE(pump_until([&] { return !webkit_web_view_is_loading(view); }));

  gchar* escaped = g_uri_escape_string(video.c_str(), nullptr, FALSE);
  const std::string asset_url = std::string("/asset/") + escaped;
  g_free(escaped);
  ASSERT_EQ(evaluate_script(view, start_script(asset_url)), "started");

  // Played: its time moved on between two looks and the frame shown has a picture.
  nlohmann::json last;
  std::optional<double> first_time;
  const bool played = pump_until(
      [&] {
        const std::optional<std::string> probe = evaluate_script(view, kProbeScript);
        if (!probe) return false;
        last = nlohmann::json::parse(*probe);
        if (!last["error"].is_null()) return true;
        const double time = last["time"].get<double>();
        if (!first_time && time > 0) first_time = time;
        return first_time && time != *first_time && last["spread"].get<double>() > 8;
      },
      30);
  EXPECT_TRUE(played) << last.dump();
  EXPECT_TRUE(last["error"].is_null()) << last.dump();
  EXPECT_EQ(last["width"], 464) << last.dump();

  for (const WindowLabel label : {WindowLabel::Splash, WindowLabel::Main}) {
    if (GtkWindow* window = windows.gtk_window(label)) gtk_widget_destroy(GTK_WIDGET(window));
  }
  pump_until([] { return true; });
}

}  // namespace
}  // namespace quillory::testing
