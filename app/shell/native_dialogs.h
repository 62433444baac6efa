#pragma once
// The native dialogs the pages ask for: choosing files or a folder to open, a path to save to,
// a message with OK and a question with OK and Cancel. Every call is made on the main thread and
// returns at once; the answer arrives later, once, through `done` on the main thread (or before
// the call returns), so an open dialog never holds up the commands that the main thread runs.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/invoked_call.h"
#include "core/compute/unique_function.h"

namespace quillory::shell {

struct FileFilter {
  std::string name;                     // "Images"
  std::vector<std::string> extensions;  // without the dot: "jpg", "png"
};

struct FileDialogOptions {
  std::optional<std::string> title;
  std::optional<std::string> default_path;  // a folder to start in, or a file's path or name
  std::vector<FileFilter> filters;
  bool directory = false;  // open only: choose folders instead of files
  bool multiple = false;   // open only: more than one may be chosen
};

enum class MessageKind { Info, Warning, Error };

struct MessageOptions {
  std::string message;
  std::optional<std::string> title;
  MessageKind kind = MessageKind::Info;
};

// The window a file dialog is modal over, and the page that asked for it (none when the
// program itself asks).
struct DialogParent {
  WindowLabel window = WindowLabel::Main;
  std::shared_ptr<PageLink> page;
};

// The chosen paths, or nothing when the user cancelled.
using OpenDone = UniqueFunction<void(std::optional<std::vector<std::string>>)>;
using SaveDone = UniqueFunction<void(std::optional<std::string>)>;

class NativeDialogs {
 public:
  virtual ~NativeDialogs() = default;
  // Each dialog is modal over `parent`'s window while that window exists.
  virtual void open(const DialogParent& parent, const FileDialogOptions& options, OpenDone done) = 0;
  virtual void save(const DialogParent& parent, const FileDialogOptions& options, SaveDone done) = 0;
  virtual void message(WindowLabel parent, const MessageOptions& options, UniqueFunction<void()> done) = 0;
  // True when the user chose OK.
  virtual void confirm(WindowLabel parent, const MessageOptions& options, UniqueFunction<void(bool)> done) = 0;
};

// Without windows, the page that asks for a file dialog shows its own path dialog, and what it
// answers is checked as a native dialog's choice would be (a dialog that no page asked for
// answers as cancelled); a question is declined (so no page goes on as though the user had
// agreed), and messages are only logged.
class HeadlessNativeDialogs final : public NativeDialogs {
 public:
  void open(const DialogParent& parent, const FileDialogOptions& options, OpenDone done) override;
  void save(const DialogParent& parent, const FileDialogOptions& options, SaveDone done) override;
  void message(WindowLabel parent, const MessageOptions& options, UniqueFunction<void()> done) override;
  void confirm(WindowLabel parent, const MessageOptions& options, UniqueFunction<void(bool)> done) override;
};

// The process's dialogs: the headless ones until start-up installs the real ones.
NativeDialogs& native_dialogs();
// Called once by start-up, before the server serves calls.
void native_dialogs_install(std::unique_ptr<NativeDialogs> dialogs);

}  // namespace quillory::shell
