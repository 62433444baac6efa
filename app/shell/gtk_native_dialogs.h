#pragma once
// The native dialogs as GTK dialogs over the program's windows: the desktop's file chooser
// (through its portal where there is one) and GTK message dialogs. The pages' window.alert and
// window.confirm are routed to the same message and question dialogs.
#include "app/shell/gtk_window_host.h"
#include "app/shell/native_dialogs.h"

namespace quillory::shell {

class GtkNativeDialogs final : public NativeDialogs {
 public:
  // On the GTK main thread, after the windows are made; `windows` outlives this object.
  explicit GtkNativeDialogs(const GtkWindowHost& windows);

  void open(const DialogParent& parent, const FileDialogOptions& options, OpenDone done) override;
  void save(const DialogParent& parent, const FileDialogOptions& options, SaveDone done) override;
  void message(WindowLabel parent, const MessageOptions& options, UniqueFunction<void()> done) override;
  void confirm(WindowLabel parent, const MessageOptions& options, UniqueFunction<void(bool)> done) override;

 private:
  const GtkWindowHost& windows_;
};

}  // namespace quillory::shell
