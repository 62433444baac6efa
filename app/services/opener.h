#pragma once
// Handing a web address or a folder to the desktop's opener (xdg-open), which picks the
// browser or the file manager. The target is passed as one argument of an argument vector,
// never through a shell, so nothing in it is interpreted.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "core/base/result.h"
#include "core/compute/asio.h"

namespace quillory {

class Opener {
 public:
  virtual ~Opener() = default;
  // Blocks until the opener has taken the target; the system's error text on failure.
  virtual Status<std::string> open(const std::string& target) = 0;
};

// Runs `program target` (found on the PATH) and waits for it, at most `wait_limit`; a non-zero
// exit is a failure, and so is an opener still running at the limit (left to end on its own).
class ProcessOpener final : public Opener {
 public:
  explicit ProcessOpener(std::string program = "xdg-open", std::chrono::milliseconds wait_limit = std::chrono::seconds(10))
      : program_(std::move(program)), wait_limit_(wait_limit) {}
  Status<std::string> open(const std::string& target) override;

 private:
  std::string program_;
  std::chrono::milliseconds wait_limit_;
};

// The program's opener: xdg-open until another is installed (tests install a recorder).
std::shared_ptr<Opener> opener();
void opener_install(std::shared_ptr<Opener> replacement);

// Only http and https addresses (scheme compared ignoring ASCII case) are opened:
// "refusing to open non-web URL: <text>", or "failed to open <text> in the system browser:
// <error>".
Status<std::string> open_web_url(const std::string& url);

// Shows the folder in the file manager: "failed to open <path> in the file browser: <error>".
Status<std::string> open_folder(const std::filesystem::path& folder);

// The two above on a blocking thread, for tasks of the runtime.
asio::awaitable<Status<std::string>> open_web_url_blocking(std::string url);
asio::awaitable<Status<std::string>> open_folder_blocking(std::filesystem::path folder);

}  // namespace quillory
