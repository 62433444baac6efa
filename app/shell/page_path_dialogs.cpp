/*
 * Runs file dialogs inside the asking page and checks the paths typed there. Asking stores a
 * pending request under a fresh number, sends it to the page and watches for the page's end. An
 * answer is matched by number and page, then checked against the options stored with the request.
 * Every ending, whether chosen, cancelled, replaced or page gone, passes through finish, which
 * removes the request and runs its callback.
 */
#include "app/shell/page_path_dialogs.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <utility>

namespace quillory::shell {
namespace {

Json filters_json(const std::vector<FileFilter>& filters) {
  Json list = Json::array();
  for (const FileFilter& filter : filters) list.push_back(Json{{"name", filter.name}, {"extensions", filter.extensions}});
  return list;
}

// An absent text becomes JSON null, which keeps it distinct from an empty string.
Json optional_json(const std::optional<std::string>& text) { return text ? Json(*text) : Json(); }

}  // namespace

void PagePathDialogs::ask(const std::shared_ptr<PageLink>& page, PathDialogKind kind,
                          const FileDialogOptions& options, OpenDone done) {
  for (auto it = pending_.begin(); it != pending_.end();) {
    // Steps on before finish erases the entry, as erasing from a map invalidates only the iterator
    // to that entry.
    const auto earlier = it++;
    if (earlier->second.page.lock() == page) finish(earlier->first, std::nullopt);
  }
  const std::int64_t request = next_request_++;
  const Json payload{{"request", request},
                     {"kind", kind == PathDialogKind::Save ? "save" : "open"},
                     {"title", optional_json(options.title)},
                     {"defaultPath", optional_json(options.default_path)},
                     {"directory", options.directory},
                     {"multiple", options.multiple},
                     {"filters", filters_json(options.filters)}};
  // Stored before the event is sent, so that finish can find the request if sending fails.
  pending_.emplace(request, Pending{page, kind, options, std::move(done)});
  if (!page->send_event("path-dialog:show", payload)) {
    // The page is already gone, so the callback runs with nothing before ask returns.
    finish(request, std::nullopt);
    return;
  }
  // Harmless after an answer: finish no longer finds the number, and since numbers are not reused,
  // a later dialog cannot be cancelled by mistake.
  page->on_gone([this, request] { finish(request, std::nullopt); });
}

Status<std::string> PagePathDialogs::answer(const PageLink* page, std::int64_t request,
                                            const std::optional<std::vector<std::string>>& paths) {
  const auto found = pending_.find(request);
  // Another page's request is answered as one that does not exist, so that it learns nothing.
  if (found == pending_.end() || found->second.page.lock().get() != page) {
    return tl::unexpected(std::string("This dialog is no longer open."));
  }
  if (!paths) {
    finish(request, std::nullopt);
    return {};
  }
  // Uses the kind and options kept from ask, so the page's answer cannot widen what the dialog
  // allows.
  Result<std::vector<std::string>, std::string> checked =
      typed_paths_check(found->second.kind, found->second.options, *paths);
  // The request stays pending here, so the user can mend the path and answer again under the same
  // number.
  if (!checked) return tl::unexpected(checked.error());
  finish(request, std::move(*checked));
  return {};
}

void PagePathDialogs::finish(std::int64_t request, std::optional<std::vector<std::string>> paths) {
  const auto found = pending_.find(request);
  if (found == pending_.end()) return;
  // The callback is moved out and the entry erased before it runs, because it may open another
  // dialog and so change the map. It also means a second finish for the same number does nothing.
  OpenDone done = std::move(found->second.done);
  pending_.erase(found);
  done(std::move(paths));
}

PagePathDialogs& page_path_dialogs() {
  static PagePathDialogs dialogs;
  return dialogs;
}

namespace {

namespace fs = std::filesystem;

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// As the native dialog's filters match: any of them, an extension in either case, "*" for all.
bool filters_accept(const std::vector<FileFilter>& filters, const fs::path& path) {
  if (filters.empty()) return true;
  // Only the last extension counts, without its dot and in lower case: "photo.JPG" gives "jpg" and
  // "a.tar.gz" gives "gz". A name without one gives an empty text, which "*" still accepts.
  const std::string extension = path.has_extension() ? lower(path.extension().string().substr(1)) : std::string();
  return std::ranges::any_of(filters, [&](const FileFilter& filter) {
    return std::ranges::any_of(filter.extensions,
                               [&](const std::string& wanted) { return wanted == "*" || lower(wanted) == extension; });
  });
}

std::string filter_names(const std::vector<FileFilter>& filters) {
  std::string names;
  for (const FileFilter& filter : filters) names += (names.empty() ? "" : ", ") + filter.name;
  return names;
}

// What is at `path`, following links as the dialog does; an error says why it cannot be told.
Result<fs::file_type, std::string> kind_at(const std::string& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  // Tested before the error code, because a missing path may set that too, and callers treat
  // missing as a normal result: a new file to save does not exist yet.
  if (status.type() == fs::file_type::not_found) return fs::file_type::not_found;
  if (error) return tl::unexpected(quoted(path) + " cannot be read: " + error.message() + ".");
  return status.type();
}

Result<std::string, std::string> open_path_check(const FileDialogOptions& options, const std::string& path) {
  Result<fs::file_type, std::string> kind = kind_at(path);
  if (!kind) return tl::unexpected(kind.error());
  if (*kind == fs::file_type::not_found) return tl::unexpected("There is no file or folder at " + quoted(path) + ".");
  const bool folder = *kind == fs::file_type::directory;
  if (options.directory && !folder) return tl::unexpected(quoted(path) + " is not a folder.");
  if (!options.directory && folder) return tl::unexpected(quoted(path) + " is a folder; type the path of a file.");
  // Filters apply to files only; a chosen folder is not matched against extensions.
  if (!options.directory && !filters_accept(options.filters, path)) {
    return tl::unexpected(quoted(path) + " is not a file of the kinds this dialog opens (" +
                          filter_names(options.filters) + ").");
  }
  return path;
}

// An existing file and a new name both pass, and the filters are not consulted when saving.
Result<std::string, std::string> save_path_check(const std::string& path) {
  Result<fs::file_type, std::string> kind = kind_at(path);
  if (!kind) return tl::unexpected(kind.error());
  if (*kind == fs::file_type::directory) {
    return tl::unexpected(quoted(path) + " is a folder; type the path of the file to save.");
  }
  // For "/tmp/new/a.txt" this is "/tmp/new", which must already be a folder. A trailing slash
  // counts as well: "/tmp/new/" also has the parent "/tmp/new", so it is refused when no such
  // folder exists.
  const std::string folder = fs::path(path).parent_path().string();
  Result<fs::file_type, std::string> folder_kind = kind_at(folder);
  if (!folder_kind) return tl::unexpected(folder_kind.error());
  if (*folder_kind != fs::file_type::directory) return tl::unexpected("There is no folder " + quoted(folder) + ".");
  return path;
}

Result<std::string, std::string> typed_path_check(PathDialogKind kind, const FileDialogOptions& options,
                                                  const std::string& path) {
  if (path.empty()) return tl::unexpected(std::string("Type a path."));
  // A relative path would be resolved against the program's working directory, which the user of
  // the page cannot see.
  if (!fs::path(path).is_absolute()) {
    return tl::unexpected(quoted(path) + " is not a full path: type it from the top, starting with /.");
  }
  return kind == PathDialogKind::Save ? save_path_check(path) : open_path_check(options, path);
}

}  // namespace

Result<std::vector<std::string>, std::string> typed_paths_check(PathDialogKind kind, const FileDialogOptions& options,
                                                                const std::vector<std::string>& typed) {
  if (typed.empty()) return tl::unexpected(std::string("Type a path."));
  // Saving takes one path even if the options allow several, which the save callback depends on.
  if (typed.size() > 1 && (kind == PathDialogKind::Save || !options.multiple)) {
    return tl::unexpected(std::string("Type only one path here."));
  }
  std::vector<std::string> paths;
  for (const std::string& path : typed) {
    Result<std::string, std::string> checked = typed_path_check(kind, options, path);
    // The first bad path refuses the whole list, so a caller never gets part of a selection.
    if (!checked) return tl::unexpected(checked.error());
    paths.push_back(std::move(*checked));
  }
  return paths;
}

}  // namespace quillory::shell
