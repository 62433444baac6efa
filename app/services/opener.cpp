#include "app/services/opener.h"

#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string_view>

#include "core/base/ascii.h"
#include "core/base/path_text.h"
#include "core/compute/asio.h"
#include "core/compute/task.h"
#include "core/process/child_process.h"

namespace quillory {

namespace {

struct OpenerSlot {
  std::mutex mutex;
  std::shared_ptr<Opener> opener = std::make_shared<ProcessOpener>();
};

OpenerSlot& opener_slot() {
  static OpenerSlot slot;
  return slot;
}

template <class F>
asio::awaitable<Status<std::string>> blocking(F job) {
  auto opened = co_await run_blocking(std::move(job));
  if (!opened) co_return make_unexpected(opened.error().text());
  co_return std::move(*opened);
}

bool is_web_url(std::string_view url) {
  const std::size_t separator = url.find("://");
  if (separator == std::string_view::npos) return false;
  const std::string_view scheme = url.substr(0, separator);
  return ascii_iequals(scheme, "http") || ascii_iequals(scheme, "https");
}

}  // namespace

Status<std::string> ProcessOpener::open(const std::string& target) {
  const auto give_up = std::chrono::steady_clock::now() + wait_limit_;
  auto child = child_spawn(ChildCommand{program_, {target}}, ChildOutput::Inherited, ProgramLookup::SearchPath);
  if (!child) return make_unexpected(program_ + " could not be started: " + std::strerror(child.error()));
  Result<int, int> waited = child_wait(*child, give_up);
  if (!waited && waited.error() == ETIMEDOUT) {
    // Left to finish on its own (it may still be starting the browser); it is reaped when it ends.
    return make_unexpected(program_ + " did not finish within " + std::to_string(wait_limit_.count()) + " ms");
  }
  if (!waited) return make_unexpected(program_ + " could not be waited for: " + std::strerror(waited.error()));
  const int status = *waited;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  if (WIFEXITED(status)) return make_unexpected(program_ + " exited with status " + std::to_string(WEXITSTATUS(status)));
  return make_unexpected(program_ + " ended by signal " + std::to_string(WTERMSIG(status)));
}

std::shared_ptr<Opener> opener() {
  OpenerSlot& slot = opener_slot();
  std::lock_guard guard(slot.mutex);
  return slot.opener;
}

void opener_install(std::shared_ptr<Opener> replacement) {
  OpenerSlot& slot = opener_slot();
  std::lock_guard guard(slot.mutex);
  slot.opener = std::move(replacement);
}

Status<std::string> open_web_url(const std::string& url) {
  if (!is_web_url(url)) return make_unexpected("refusing to open non-web URL: " + url);
  Status<std::string> opened = opener()->open(url);
  if (!opened) return make_unexpected("failed to open " + url + " in the system browser: " + opened.error());
  return {};
}

Status<std::string> open_folder(const std::filesystem::path& folder) {
  // An absolute path, so that no folder name is taken for an option of the opener.
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
  Status<std::string> opened = opener()->open((ec ? folder : absolute).native());
  if (!opened) {
    return make_unexpected("failed to open " + path_text(folder) + " in the file browser: " + opened.error());
  }
  return {};
}

asio::awaitable<Status<std::string>> open_web_url_blocking(std::string url) {
  auto job = [url = std::move(url)] { return open_web_url(url); };
  return blocking(std::move(job));
}

asio::awaitable<Status<std::string>> open_folder_blocking(std::filesystem::path folder) {
  auto job = [folder = std::move(folder)] { return open_folder(folder); };
  return blocking(std::move(job));
}

}  // namespace quillory
