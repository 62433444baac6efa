// The GTK dialogs and clipboard on a virtual display: dialogs open over the calling window
// without blocking, answer once (also when their window closes under them), and the pages'
// window.confirm reaches the same dialogs (run as children of GtkOnDisplay).
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "app/shell/clipboard.h"
#include "app/shell/gtk_native_dialogs.h"
#include "app/shell/gtk_window_host.h"
#include "tests/app/shell/gtk_display.h"
#include "tests/app/shell/shell_test_support.h"

namespace quillory::testing {
namespace {

using shell::WindowLabel;

// Finds a dialog by searching all top-level windows, since the dialogs object hands out no widget.
// Hidden ones are skipped, and null means none is showing. The list belongs to the caller but its
// windows do not, so only the list is freed.
GtkWindow* open_message_dialog() {
  GtkWindow* found = nullptr;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item != nullptr; item = item->next) {
    if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
      found = GTK_WINDOW(item->data);
    }
  }
  g_list_free(toplevels);
  return found;
}

// Builds real windows on the fixture's server and the dialogs on those windows. Each member
// depends on the one declared before it, so the order of declaration is also the order in which
// they must be made.
class GtkDialogsChild : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!display_ready()) GTEST_SKIP() << "no display: these run as children of GtkOnDisplay";
    windows = std::make_unique<shell::GtkWindowHost>(*fixture.server, false, nullptr);
    dialogs = std::make_unique<shell::GtkNativeDialogs>(*windows);
  }
  void TearDown() override {
    // GoogleTest runs TearDown even after SetUp has skipped, and then there are no windows to
    // close.
    if (windows == nullptr) return;
    dialogs.reset();
    for (const WindowLabel label : {WindowLabel::Splash, WindowLabel::Main}) {
      // The pointer is null for a window that is already gone, as after the test that closes the
      // splash window itself.
      if (GtkWindow* window = windows->gtk_window(label)) gtk_widget_destroy(GTK_WIDGET(window));
    }
    // One test installs dialogs that refer to this fixture's windows. They must be replaced before
    // the windows are destroyed with the fixture.
    shell::native_dialogs_install(std::make_unique<shell::HeadlessNativeDialogs>());
    pump_until([] { return true; });
  }

  ServerFixture fixture{[](shell::InvokedCall) { return false; }};
  std::unique_ptr<shell::GtkWindowHost> windows;
  std::unique_ptr<shell::GtkNativeDialogs> dialogs;
};

TEST_F(GtkDialogsChild, MessageAndQuestionOpenOverTheirWindowAndAnswerOnce) {
  int answers = 0;
  dialogs->message(WindowLabel::Main, {"Export finished", std::nullopt, shell::MessageKind::Warning}, [&] { ++answers; });
  // Shown without waiting for the user.
  EXPECT_EQ(answers, 0);
  GtkWindow* dialog = open_message_dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(gtk_window_get_transient_for(dialog), windows->gtk_window(WindowLabel::Main));
  EXPECT_TRUE(gtk_window_get_modal(dialog));
  // No title was given, so the dialog takes the program's name. The question below brings its own,
  // "Albums".
  EXPECT_STREQ(gtk_window_get_title(dialog), "Quillory");
  // GTK emits the response signal within this call, so the answer is counted by the next line
  // without running the main loop.
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  EXPECT_EQ(answers, 1);
  ASSERT_TRUE(pump_until([] { return open_message_dialog() == nullptr; }));
  // Counted again once the dialog is gone, because closing it could otherwise report a second
  // answer.
  EXPECT_EQ(answers, 1);

  std::optional<bool> confirmed;
  dialogs->confirm(WindowLabel::Main, {"Delete?", "Albums", shell::MessageKind::Info},
                   [&](bool ok) { confirmed = ok; });
  dialog = open_message_dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_STREQ(gtk_window_get_title(dialog), "Albums");
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  // An optional without a value is not equal to false, so this also proves that the callback ran.
  EXPECT_EQ(confirmed, false);
}

TEST_F(GtkDialogsChild, ADialogWhoseWindowClosesStillAnswers) {
  std::optional<bool> confirmed;
  dialogs->confirm(WindowLabel::Splash, {"Go on?", std::nullopt, shell::MessageKind::Info},
                   [&](bool ok) { confirmed = ok; });
  ASSERT_NE(open_message_dialog(), nullptr);
  // Closes the window under an open question. The caller still has to hear something, and that is
  // false, as if the user had cancelled.
  gtk_widget_destroy(GTK_WIDGET(windows->gtk_window(WindowLabel::Splash)));
  ASSERT_TRUE(pump_until([&] { return confirmed.has_value(); }));
  EXPECT_EQ(confirmed, false);
  EXPECT_EQ(open_message_dialog(), nullptr);
}

TEST_F(GtkDialogsChild, PageConfirmUsesTheNativeQuestion) {
  // The page's confirm uses the installed dialogs and not the fixture's own object, so a second
  // one is installed for this test.
  shell::native_dialogs_install(std::make_unique<shell::GtkNativeDialogs>(*windows));
  WebKitWebView* view = windows->web_view(WindowLabel::Main);
  struct Outcome {
    bool done = false;
    bool value = false;
  } outcome;
  // This call returns at once, but window.confirm holds the script until the dialog is answered.
  // The callback therefore runs only after the OK below, and it writes to outcome through the
  // pointer passed last.
  webkit_web_view_evaluate_javascript(
      view, "window.confirm('Leave the editor?')", -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* out = static_cast<Outcome*>(data);
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
        // Set even when the script failed and value is null, so the wait below ends and the check
        // of the value reports the failure.
        out->done = true;
        if (value != nullptr) {
          out->value = jsc_value_to_boolean(value) != FALSE;
          g_object_unref(value);
        }
      },
      &outcome);
  ASSERT_TRUE(pump_until([] { return open_message_dialog() != nullptr; }));
  GtkWindow* dialog = open_message_dialog();
  EXPECT_EQ(gtk_window_get_transient_for(dialog), windows->gtk_window(WindowLabel::Main));
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  ASSERT_TRUE(pump_until([&] { return outcome.done; }));
  EXPECT_TRUE(outcome.value);
}

TEST(GtkClipboardChild, TextAndImageReachTheSystemClipboard) {
  if (!display_ready()) GTEST_SKIP() << "no display: this runs as a child of GtkOnDisplay";
  shell::GtkSystemClipboard board;
  ASSERT_TRUE(board.write_text("Zürich 2024"));
  ::GtkClipboard* system = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  // Reads back through GTK's own clipboard and not through the board under test. The returned
  // string belongs to the caller, hence the g_free.
  gchar* text = gtk_clipboard_wait_for_text(system);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "Zürich 2024");
  g_free(text);

  // Four bytes for each pixel, so 3 x 2 pixels need 24 bytes.
  const std::vector<std::uint8_t> pixels(3 * 2 * 4, 200);
  ASSERT_TRUE(board.write_image(pixels, 3, 2));
  GdkPixbuf* image = gtk_clipboard_wait_for_image(system);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(gdk_pixbuf_get_width(image), 3);
  EXPECT_EQ(gdk_pixbuf_get_height(image), 2);
  g_object_unref(image);
  // 2 x 2 pixels would need 16 bytes, and a buffer of 24 that does not fit the stated size is
  // refused.
  EXPECT_FALSE(board.write_image(pixels, 2, 2));
}

}  // namespace
}  // namespace quillory::testing
