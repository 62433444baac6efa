/*
 * Shows file choosers and message boxes without blocking and passes the user's answer to a
 * callback. Each dialog carries its callback as object data: the response handler takes it out and
 * runs it, and if the dialog is destroyed first, the data's destructor runs it as unaccepted. Open
 * and save go through chooser_show, message and confirm through message_show. The pages' own alert
 * and confirm calls are caught on each web view and sent through the same dialogs.
 */
#include "app/shell/gtk_native_dialogs.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/shell/shell_config.h"
#include "core/base/path_text.h"

namespace quillory::shell {
namespace {

namespace fs = std::filesystem;

// Runs once: with the dialog when the user answers it, or unaccepted with no dialog when the
// dialog goes away unanswered (its window closed under it), so every call gets its answer.
using Answer = UniqueFunction<void(GObject* dialog, bool accepted)>;

constexpr char kAnswerKey[] = "quillory-answer";

// GLib calls this when the dialog's data is released, after an answer as well as without one. The
// emptiness test tells the two apart, since answer_give leaves an empty function behind.
void answer_drop(gpointer data) {
  std::unique_ptr<Answer> answer(static_cast<Answer*>(data));
  if (*answer) (*answer)(nullptr, false);
}

// The dialog owns the heap copy from here on, and answer_drop frees it.
void answer_hold(gpointer dialog, Answer answer) {
  g_object_set_data_full(G_OBJECT(dialog), kAnswerKey, new Answer(std::move(answer)), &answer_drop);
}

void answer_give(GObject* dialog, bool accepted) {
  auto* held = static_cast<Answer*>(g_object_get_data(dialog, kAnswerKey));
  if (held == nullptr || !*held) return;
  // Moved out before the call, so that a second response or the dialog's destruction finds nothing
  // left to run.
  Answer answer = std::move(*held);
  answer(dialog, accepted);
}

void on_chooser_response(GtkNativeDialog* chooser, gint response, gpointer) {
  // The answer comes before the unref, because the callback still reads the chosen files from the
  // chooser.
  answer_give(G_OBJECT(chooser), response == GTK_RESPONSE_ACCEPT);
  // Gives back the reference from gtk_file_chooser_native_new, which no parent window holds for
  // us.
  g_object_unref(chooser);
}

void on_message_response(GtkDialog* dialog, gint response, gpointer) {
  // Cancel, Escape and closing the window all arrive as other responses and so count as not
  // accepted.
  answer_give(G_OBJECT(dialog), response == GTK_RESPONSE_OK);
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

std::string upper(std::string text) {
  // toupper is undefined for negative values, which a plain char can hold for bytes above 127.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Extensions come without a dot: "jpg" yields "*.jpg" and "*.JPG", while "JPG" yields only
// "*.JPG". A lone "*" matches every file, including names with no dot, which "*.*" would miss.
void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const FileFilter& wanted : filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, wanted.name.c_str());
    for (const std::string& extension : wanted.extensions) {
      if (extension == "*") {
        gtk_file_filter_add_pattern(filter, "*");
        continue;
      }
      // Patterns are matched case-sensitively, and cameras name their files in capitals.
      gtk_file_filter_add_pattern(filter, ("*." + extension).c_str());
      if (upper(extension) != extension) gtk_file_filter_add_pattern(filter, ("*." + upper(extension)).c_str());
    }
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  }
}

// A folder to start in, a file whose folder to start in, or (saving) the name to suggest.
void apply_default_path(GtkFileChooser* chooser, bool saving, const std::string& text) {
  const fs::path path(text);
  std::error_code error;
  // The error_code overload reports a missing or unreadable path as false instead of throwing.
  if (fs::is_directory(path, error)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
    return;
  }
  if (path.has_parent_path() && fs::is_directory(path.parent_path(), error)) {
    gtk_file_chooser_set_current_folder(chooser, path.parent_path().c_str());
  }
  // When saving, "/photos/new.jpg" opens /photos if that folder exists and suggests "new.jpg". A
  // bare "new.jpg" only sets the name.
  if (saving && path.has_filename()) gtk_file_chooser_set_current_name(chooser, path.filename().c_str());
}

void chooser_show(GtkWindow* parent, GtkFileChooserAction action, const FileDialogOptions& options, Answer answer) {
  const char* title = options.title ? options.title->c_str() : nullptr;
  GtkFileChooserNative* native = gtk_file_chooser_native_new(title, parent, action, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
  // Limits the choice to local files, as chosen_paths asks for file names and not URIs.
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_select_multiple(chooser, options.multiple ? TRUE : FALSE);
  if (action == GTK_FILE_CHOOSER_ACTION_SAVE) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  // Filters describe files, so they are left out when a folder is chosen.
  if (action != GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER) add_filters(chooser, options.filters);
  if (options.default_path) apply_default_path(chooser, action == GTK_FILE_CHOOSER_ACTION_SAVE, *options.default_path);
  // Attached before the dialog is shown, so that a response finds its callback in place.
  answer_hold(native, std::move(answer));
  g_signal_connect(native, "response", G_CALLBACK(&on_chooser_response), nullptr);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

// The chosen paths, or nothing when the user cancelled or chose nothing.
std::optional<std::vector<std::string>> chosen_paths(GObject* dialog, bool accepted) {
  // Tested first because the dialog is null when it went away unanswered.
  if (!accepted) return std::nullopt;
  std::vector<std::string> paths;
  GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
  for (GSList* item = names; item != nullptr; item = item->next) {
    // File names are bytes and need not be UTF-8, while the answer is passed on as text.
    paths.push_back(utf8_lossy(static_cast<const char*>(item->data)));
  }
  // The caller owns both the list and each name in it.
  g_slist_free_full(names, &g_free);
  // Keeps a returned list from ever being empty, which save relies on when it takes the first
  // path.
  if (paths.empty()) return std::nullopt;
  return paths;
}

GtkMessageType message_type(MessageKind kind) {
  switch (kind) {
    case MessageKind::Info:
      return GTK_MESSAGE_INFO;
    case MessageKind::Warning:
      return GTK_MESSAGE_WARNING;
    case MessageKind::Error:
      return GTK_MESSAGE_ERROR;
  }
  // Reached only by a value outside the enumerators.
  return GTK_MESSAGE_INFO;
}

void message_show(GtkWindow* parent, const MessageOptions& options, GtkMessageType type, GtkButtonsType buttons,
                  Answer answer) {
  // The message is passed as an argument to "%s", so a percent sign in it, as in "50% done", is
  // not read as a format. The parent's destruction takes the dialog along, which triggers the
  // unaccepted answer.
  GtkWidget* dialog = gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                             type, buttons, "%s", options.message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog),
                       options.title ? options.title->c_str() : std::string(shell_configuration().product_name).c_str());
  answer_hold(dialog, std::move(answer));
  g_signal_connect(dialog, "response", G_CALLBACK(&on_message_response), nullptr);
  gtk_widget_show(dialog);
}

// window.alert and window.confirm: the page waits until the native dialog is answered.
gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
  // Other script dialogs, such as window.prompt, return FALSE and are left to WebKit's own
  // handling.
  if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
  const auto window = static_cast<WindowLabel>(GPOINTER_TO_INT(data));
  MessageOptions options;
  options.message = webkit_script_dialog_get_message(dialog);
  // The answer comes after this handler has returned, so the script dialog needs a reference of
  // its own until finish releases it.
  webkit_script_dialog_ref(dialog);
  const auto finish = [dialog] {
    // Closing is what lets the waiting page script go on, so each path must end in finish.
    webkit_script_dialog_close(dialog);
    webkit_script_dialog_unref(dialog);
  };
  if (type == WEBKIT_SCRIPT_DIALOG_ALERT) {
    native_dialogs().message(window, options, [finish] { finish(); });
  } else {
    native_dialogs().confirm(window, options, [dialog, finish](bool confirmed) {
      // The result has to be set before finish closes the dialog, since the page then reads it.
      webkit_script_dialog_confirm_set_confirmed(dialog, confirmed ? TRUE : FALSE);
      finish();
    });
  }
  // Claims the signal, so that WebKit does not show a dialog of its own.
  return TRUE;
}

}  // namespace

// Only web views that exist at this moment are connected. The window label travels as an integer
// inside the signal's data pointer, and on_script_dialog turns it back to pick the parent window.
GtkNativeDialogs::GtkNativeDialogs(const GtkWindowHost& windows) : windows_(windows) {
  for (const WindowLabel window : {WindowLabel::Splash, WindowLabel::Main}) {
    if (WebKitWebView* view = windows_.web_view(window)) {
      g_signal_connect(view, "script-dialog", G_CALLBACK(&on_script_dialog), GINT_TO_POINTER(static_cast<int>(window)));
    }
  }
}

void GtkNativeDialogs::open(const DialogParent& parent, const FileDialogOptions& options, OpenDone done) {
  const GtkFileChooserAction action =
      options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
  chooser_show(windows_.gtk_window(parent.window), action, options,
               [done = std::move(done)](GObject* dialog, bool accepted) mutable {
                 done(chosen_paths(dialog, accepted));
               });
}

void GtkNativeDialogs::save(const DialogParent& parent, const FileDialogOptions& options, SaveDone done) {
  chooser_show(windows_.gtk_window(parent.window), GTK_FILE_CHOOSER_ACTION_SAVE, options,
               [done = std::move(done)](GObject* dialog, bool accepted) mutable {
                 std::optional<std::vector<std::string>> paths = chosen_paths(dialog, accepted);
                 // A cancelled save gives nothing, otherwise the first path.
                 done(paths ? std::optional<std::string>(std::move(paths->front())) : std::nullopt);
               });
}

void GtkNativeDialogs::message(WindowLabel parent, const MessageOptions& options, UniqueFunction<void()> done) {
  message_show(windows_.gtk_window(parent), options, message_type(options.kind), GTK_BUTTONS_OK,
               [done = std::move(done)](GObject*, bool) mutable { done(); });
}

// Shows a question whatever options.kind says. A dialog that disappears unanswered reports false,
// the same as Cancel.
void GtkNativeDialogs::confirm(WindowLabel parent, const MessageOptions& options, UniqueFunction<void(bool)> done) {
  message_show(windows_.gtk_window(parent), options, GTK_MESSAGE_QUESTION, GTK_BUTTONS_OK_CANCEL,
               [done = std::move(done)](GObject*, bool accepted) mutable { done(accepted); });
}

}  // namespace quillory::shell
