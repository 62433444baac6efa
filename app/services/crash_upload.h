#pragma once
// The upload pass of pending crash reports: one at a time, oldest first, each POSTed as it is
// to the crash-report service. A report leaves the pending folder when the service took it
// (2xx), refused it for good (400, 413), or when it is too large or unreadable; everything else
// stays for the next pass. At most one pass runs at a time.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/compute/asio.h"

namespace quillory {

class LibraryState;

inline constexpr std::uintmax_t kCrashUploadMaxBytes = 65536;

struct AppConfig;

// The crash-report service's base address: QUILLORY_CRASH_URL, else the one saved in the
// configuration; none while no service is set, when no pass runs and nothing is sent.
std::optional<std::string> crash_service_base(const AppConfig& config);

struct UploadSummary {
  std::uint64_t sent = 0;
  std::uint64_t kept = 0;
  std::uint64_t dropped = 0;
  bool operator==(const UploadSummary&) const = default;
};

// The per-user crash folder: "quillory/crash" in the per-user configuration folder, or in the
// temporary folder when that cannot be resolved. Its "pending" holds the reports.
std::filesystem::path crash_folder_path();

struct CrashUploadOptions {
  std::filesystem::path crash_dir = crash_folder_path();
  std::chrono::milliseconds timeout{10'000};
};

// The pass itself over `crash_dir`/pending; a pass already running makes this one end at once
// with nothing counted. Reports only through the log ("crash report upload pass finished" with
// the summary).
asio::awaitable<UploadSummary> crash_report_upload(std::shared_ptr<LibraryState> state, std::filesystem::path crash_dir,
                                                   std::chrono::milliseconds timeout);

// When crash reporting is on and a service is set, starts a pass as a task of its own and
// returns at once.
void crash_upload_pass_spawn(std::shared_ptr<LibraryState> state, CrashUploadOptions options = {});

// "sent=<n> kept=<n> dropped=<n>"
std::string upload_summary_text(const UploadSummary& summary);

}  // namespace quillory
