#include "app/shell/page_path_dialogs.h"

#include <utility>

namespace quillory::shell {
namespace {

Json filters_json(const std::vector<FileFilter>& filters) {
  Json list = Json::array();
  for (const FileFilter& filter : filters) list.push_back(Json{{"name", filter.name}, {"extensions", filter.extensions}});
  return list;
}

Json optional_json(const std::optional<std::string>& text) { return text ? Json(*text) : Json(); }

}  // namespace

void PagePathDialogs::ask(const std::shared_ptr<PageLink>& page, PathDialogKind kind,
                          const FileDialogOptions& options, OpenDone done) {
  for (auto it = pending_.begin(); it != pending_.end();) {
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
  pending_.emplace(request, Pending{page, kind, options, std::move(done)});
  if (!page->send_event("path-dialog:show", payload)) {
    finish(request, std::nullopt);
    return;
  }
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
  Result<std::vector<std::string>, std::string> checked =
      typed_paths_check(found->second.kind, found->second.options, *paths);
  if (!checked) return tl::unexpected(checked.error());
  finish(request, std::move(*checked));
  return {};
}

void PagePathDialogs::finish(std::int64_t request, std::optional<std::vector<std::string>> paths) {
  const auto found = pending_.find(request);
  if (found == pending_.end()) return;
  OpenDone done = std::move(found->second.done);
  pending_.erase(found);
  done(std::move(paths));
}

PagePathDialogs& page_path_dialogs() {
  static PagePathDialogs dialogs;
  return dialogs;
}

}  // namespace quillory::shell
