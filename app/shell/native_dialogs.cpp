/*
 * Holds the process's dialog implementation and supplies the one used without windows. There, file
 * dialogs go to the asking page through the page path dialogs, which later complete the callback
 * with checked paths or with nothing. Messages and questions are logged and answered before the
 * call returns.
 */
#include "app/shell/native_dialogs.h"

#include <memory>

#include "app/shell/launch_tokens.h"
#include "app/shell/page_path_dialogs.h"
#include "core/observability/log.h"

namespace quillory::shell {
namespace {

constexpr std::string_view kTarget = "quillory::shell::dialogs";

std::string_view kind_text(MessageKind kind) {
  switch (kind) {
    case MessageKind::Info:
      return "info";
    case MessageKind::Warning:
      return "warning";
    case MessageKind::Error:
      return "error";
  }
  // Reached only by a value outside the enumeration, since the switch returns for each named kind.
  return "info";
}

void log_unshown(std::string_view what, WindowLabel parent, const MessageOptions& options) {
  log_info(kTarget, what,
           {{"window", std::string(window_label_text(parent))},
            {"kind", std::string(kind_text(options.kind))},
            {"title", options.title.value_or("")},
            {"message", options.message}});
}

// Built on the first call, so the headless dialogs are in place even when nothing has been
// installed.
std::unique_ptr<NativeDialogs>& installed_dialogs() {
  static std::unique_ptr<NativeDialogs> dialogs = std::make_unique<HeadlessNativeDialogs>();
  return dialogs;
}

}  // namespace

void HeadlessNativeDialogs::open(const DialogParent& parent, const FileDialogOptions& options, OpenDone done) {
  // Without a page there is nobody to ask, so the callback runs inside this call; callers must be
  // ready for that.
  if (!parent.page) {
    done(std::nullopt);
    return;
  }
  page_path_dialogs().ask(parent.page, PathDialogKind::Open, options, std::move(done));
}

void HeadlessNativeDialogs::save(const DialogParent& parent, const FileDialogOptions& options, SaveDone done) {
  if (!parent.page) {
    done(std::nullopt);
    return;
  }
  page_path_dialogs().ask(parent.page, PathDialogKind::Save, options,
                          [done = std::move(done)](std::optional<std::vector<std::string>> paths) mutable {
                            // The shared dialogs answer with a list, while saving wants one path.
                            // Taking the front is sound because typed_paths_check refuses an empty
                            // list, and more than one path for a save: {"/tmp/a.txt"} becomes
                            // "/tmp/a.txt", and a cancelled dialog stays empty.
                            done(paths ? std::optional<std::string>(std::move(paths->front())) : std::nullopt);
                          });
}

void HeadlessNativeDialogs::message(WindowLabel parent, const MessageOptions& options, UniqueFunction<void()> done) {
  log_unshown("message not shown without windows", parent, options);
  done();
}

void HeadlessNativeDialogs::confirm(WindowLabel parent, const MessageOptions& options,
                                    UniqueFunction<void(bool)> done) {
  log_unshown("question declined without windows", parent, options);
  done(false);
}

NativeDialogs& native_dialogs() { return *installed_dialogs(); }

// Replacing the pointer destroys the previous dialogs, so a reference obtained earlier from
// native_dialogs() must not be used afterwards.
void native_dialogs_install(std::unique_ptr<NativeDialogs> dialogs) { installed_dialogs() = std::move(dialogs); }

}  // namespace quillory::shell
