#pragma once
// A path the user typed in place of choosing one in a native file dialog stands only where the
// dialog could have returned it: absolute, an existing file or folder of the kind asked for (and
// of the filters' extensions) to open, a file in an existing folder to save.
#include <string>
#include <vector>

#include "app/shell/native_dialogs.h"
#include "core/base/result.h"

namespace quillory::shell {

enum class PathDialogKind { Open, Save };

// The typed paths as the dialog would answer them, or a plain sentence that says what to mend.
Result<std::vector<std::string>, std::string> typed_paths_check(PathDialogKind kind, const FileDialogOptions& options,
                                                                const std::vector<std::string>& typed);

}  // namespace quillory::shell
