#include "app/services/crash_upload.h"

#include <optional>
#include <system_error>

#include "app/services/http_client.h"
#include "app/services/update_check.h"
#include "app/state/app_config.h"
#include "app/state/library_state.h"
#include "core/base/path_text.h"
#include "core/compute/task.h"
#include "core/observability/crash_reports.h"
#include "core/observability/log.h"
#include "platform/dirs.h"
#include "platform/files.h"

namespace quillory {

namespace {

constexpr std::string_view kTarget = "quillory::crash_reporting";

enum class ReportOutcome { Sent, Kept, Dropped };

void remove_quietly(const std::filesystem::path& file) {
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
}

// The whole file, or none when it cannot be read; a file larger than the limit gives its size
// only, so that it is never read whole.
struct ReportBytes {
  std::optional<std::string> bytes;
  bool oversized = false;
};

ReportBytes report_read(const std::filesystem::path& file) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) return {};
  if (size > kCrashUploadMaxBytes) return {std::nullopt, true};
  Result<std::string, IoError> bytes = platform::read_file(file);
  if (!bytes) return {};
  if (bytes->size() > kCrashUploadMaxBytes) return {std::nullopt, true};  // grew meanwhile
  return {std::move(*bytes), false};
}

ReportOutcome report_upload(const std::filesystem::path& file, const std::string& upload_url,
                            std::chrono::milliseconds timeout) {
  ReportBytes report = report_read(file);
  if (report.oversized) {
    log_warn(kTarget, "dropping oversized crash report", {{"path", path_text(file)}});
    remove_quietly(file);
    return ReportOutcome::Dropped;
  }
  if (!report.bytes) {
    remove_quietly(file);
    return ReportOutcome::Dropped;
  }
  HttpRequest request;
  request.method = "POST";
  request.url = upload_url;
  request.content_type = "application/json";
  request.body = std::move(*report.bytes);
  request.timeout = timeout;
  Result<HttpResponse, HttpFailure> sent = http_send(request);
  if (!sent) {
    log_warn(kTarget, "crash report upload failed; keeping it for later",
             {{"error", sent.error().text}, {"url", upload_url}});
    return ReportOutcome::Kept;
  }
  if (sent->status >= 200 && sent->status <= 299) {
    remove_quietly(file);
    return ReportOutcome::Sent;
  }
  if (sent->status == 400 || sent->status == 413) {
    remove_quietly(file);
    return ReportOutcome::Dropped;
  }
  return ReportOutcome::Kept;
}

// The pass's work, on a blocking thread: the requests are awaited one after the other.
UploadSummary upload_pending(const std::filesystem::path& crash_dir, const std::string& upload_url,
                             std::chrono::milliseconds timeout) {
  UploadSummary summary;
  if (!http_client_available()) return summary;
  for (const std::filesystem::path& file : crash_reports_pending(crash_dir / "pending")) {
    if (!crash_reporting_flag.load()) break;  // switched off: the rest stays pending
    switch (report_upload(file, upload_url, timeout)) {
      case ReportOutcome::Sent:
        ++summary.sent;
        break;
      case ReportOutcome::Kept:
        ++summary.kept;
        break;
      case ReportOutcome::Dropped:
        ++summary.dropped;
        break;
    }
  }
  return summary;
}

// Outside the coroutine: GCC 12 mishandles temporaries of an initializer list in a coroutine frame.
UploadSummary pass_finish(LibraryState& state, UploadSummary summary) {
  log_info(kTarget, "crash report upload pass finished", {{"summary", upload_summary_text(summary)}});
  state.crash_upload_running().store(false);
  return summary;
}

}  // namespace

std::optional<std::string> crash_service_base(const AppConfig& config) {
  return service_base_url("QUILLORY_CRASH_URL", config.crash_url);
}

std::filesystem::path crash_folder_path() {
  const std::filesystem::path base = platform::user_config_base_dir().value_or(std::filesystem::temp_directory_path());
  return base / "quillory" / "crash";
}

std::string upload_summary_text(const UploadSummary& summary) {
  return "sent=" + std::to_string(summary.sent) + " kept=" + std::to_string(summary.kept) +
         " dropped=" + std::to_string(summary.dropped);
}

asio::awaitable<UploadSummary> crash_report_upload(std::shared_ptr<LibraryState> state, std::filesystem::path crash_dir,
                                                   std::chrono::milliseconds timeout) {
  bool idle = false;
  const std::optional<std::string> base = crash_service_base(state->app_config_get());
  if (!base) co_return UploadSummary{};
  if (!state->crash_upload_running().compare_exchange_strong(idle, true)) co_return UploadSummary{};
  auto job = [crash_dir, upload_url = *base + "/v1/crash", timeout] { return upload_pending(crash_dir, upload_url, timeout); };
  auto done = co_await run_blocking(std::move(job));
  co_return pass_finish(*state, done ? *done : UploadSummary{});
}

void crash_upload_pass_spawn(std::shared_ptr<LibraryState> state, CrashUploadOptions options) {
  if (!crash_reporting_flag.load() || !crash_service_base(state->app_config_get())) return;
  (void)spawn(crash_report_upload(std::move(state), std::move(options.crash_dir), options.timeout));
}

}  // namespace quillory
