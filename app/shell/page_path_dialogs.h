#pragma once
// File dialogs that the asking page shows itself, for a program without windows: the page gets
// "path-dialog:show" with {request, kind: "open" | "save", title, defaultPath, directory,
// multiple, filters}, and answers with dialog:answer {request, paths} (null paths to cancel).
// A page has one such dialog at a time, and nothing waits on a page that has gone. Everything
// here runs on the main thread.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/invoked_call.h"
#include "app/shell/native_dialogs.h"
#include "core/base/result.h"

namespace quillory::shell {

// A path the user typed in place of choosing one in a native file dialog stands only where the
// dialog could have returned it: absolute, an existing file or folder of the kind asked for (and
// of the filters' extensions) to open, a file in an existing folder to save.
enum class PathDialogKind { Open, Save };

// The typed paths as the dialog would answer them, or a plain sentence that says what to mend.
Result<std::vector<std::string>, std::string> typed_paths_check(PathDialogKind kind, const FileDialogOptions& options,
                                                                const std::vector<std::string>& typed);

class PagePathDialogs {
 public:
  // Asks `page`; a dialog it still shows is cancelled first. A page that cannot be reached
  // answers as cancelled at once.
  void ask(const std::shared_ptr<PageLink>& page, PathDialogKind kind, const FileDialogOptions& options,
           OpenDone done);
  // The page's answer to its request: the checked paths complete it, null paths cancel it. An
  // error (the dialog stays open) says what to mend, or that the request is not this page's.
  Status<std::string> answer(const PageLink* page, std::int64_t request,
                             const std::optional<std::vector<std::string>>& paths);

 private:
  struct Pending {
    std::weak_ptr<PageLink> page;
    PathDialogKind kind;
    FileDialogOptions options;
    OpenDone done;
  };

  // Completes and forgets a request, if it still waits.
  void finish(std::int64_t request, std::optional<std::vector<std::string>> paths);

  std::int64_t next_request_ = 1;
  std::map<std::int64_t, Pending> pending_;
};

// The process's page dialogs, which the headless dialogs and dialog:answer share.
PagePathDialogs& page_path_dialogs();

}  // namespace quillory::shell
