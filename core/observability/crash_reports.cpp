/*
 * Builds crash reports as JSON text and keeps a bounded folder of them on disk. The text and the
 * file are separate steps: crash_report_json produces the bytes, and crash_report_write stores
 * whatever bytes it is given. Each write first makes room through crash_reports_prune, which
 * relies on the sorted listing of crash_reports_pending to find the oldest.
 */
#include "core/observability/crash_reports.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <system_error>

#include "core/base/json_io.h"
#include "core/base/version.h"
#include "platform/files.h"

namespace quillory {

std::atomic<bool> crash_reporting_flag{false};

namespace {

// Tells apart reports that one process writes within the same second.
std::atomic<std::uint32_t> g_report_sequence{0};

// The platform and processor this program was built for.
constexpr std::string_view kPlatform = "linux";
#if defined(__x86_64__)
constexpr std::string_view kArch = "x86_64";
#elif defined(__aarch64__)
constexpr std::string_view kArch = "aarch64";
#elif defined(__i386__)
constexpr std::string_view kArch = "x86";
#elif defined(__arm__)
constexpr std::string_view kArch = "arm";
#elif defined(__riscv) && __riscv_xlen == 64
constexpr std::string_view kArch = "riscv64";
#else
#error "unknown processor architecture for crash reports"
#endif

// The longest beginning of `text` of at most `limit` bytes that does not split a character.
std::string_view cut_on_character_boundary(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  // text[end] is the first byte left out. If it is a UTF-8 continuation byte (10xxxxxx), the cut
  // would split a character, so the end moves back to that character's lead byte. "aé" is 61 C3
  // A9; with limit 2, A9 moves the end to 1 and "a" remains.
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace

std::uint64_t crash_clock_unix_seconds() {
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(
      std::chrono::system_clock::now().time_since_epoch());
  // A negative count cast to unsigned would become a huge number and spoil the ten-digit names.
  return secs.count() < 0 ? 0 : static_cast<std::uint64_t>(secs.count());
}

std::vector<std::filesystem::path> crash_reports_pending(const std::filesystem::path& pending_dir) {
  std::vector<std::filesystem::path> reports;
  std::error_code ec;
  std::filesystem::directory_iterator it(pending_dir, ec);
  if (ec) return reports;
  for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    // path(".json").extension() is empty: a bare ".json" is not a report.
    if (it->path().extension() == ".json") reports.push_back(it->path());
  }
  // All paths share the same folder, so sorting whole paths sorts by name.
  std::sort(reports.begin(), reports.end());
  return reports;
}

void crash_reports_prune(const std::filesystem::path& pending_dir, std::size_t keep) {
  const auto reports = crash_reports_pending(pending_dir);
  // Returning here also keeps the unsigned subtraction below from wrapping.
  if (reports.size() <= keep) return;
  const std::size_t excess = reports.size() - keep;
  for (std::size_t i = 0; i < excess; ++i) ::unlink(reports[i].c_str());
}

std::string crash_report_json(std::string_view panic_block, std::uint64_t occurred_at) {
  Json report = Json::object();
  report["app_version"] = std::string(kAppVersion);
  report["platform"] = std::string(kPlatform);
  report["arch"] = std::string(kArch);
  report["occurred_at"] = occurred_at;
  // The limit counts the raw block; JSON escaping can make the stored text longer.
  report["report"] = std::string(cut_on_character_boundary(panic_block, kCrashReportMaxBytes));
  return json_write_compact(report);
}

Result<std::filesystem::path, IoError> crash_report_write(const std::filesystem::path& crash_dir,
                                                          std::string_view bytes) {
  const std::filesystem::path pending = crash_dir / "pending";
  std::error_code ec;
  std::filesystem::create_directories(pending, ec);
  if (ec) return make_unexpected(IoError::from_code(ec));

  crash_reports_prune(pending, kCrashReportsKept - 1);

  char stem[64];
  // Zero padding makes text order match time order: second 42, process 7, first report gives
  // "0000000042-7-0".
  std::snprintf(stem, sizeof stem, "%010llu-%ld-%u",
                static_cast<unsigned long long>(crash_clock_unix_seconds()),
                static_cast<long>(::getpid()), g_report_sequence.fetch_add(1));
  const std::filesystem::path target = pending / (std::string(stem) + ".json");
  // The ".tmp" extension keeps an unfinished file out of crash_reports_pending, and the shared
  // folder lets the rename stay within one directory.
  const std::filesystem::path tmp = pending / (std::string(stem) + ".tmp");
  auto written = platform::replace_file(tmp, target, bytes);
  if (!written) return make_unexpected(std::move(written.error()));
  return target;
}

}  // namespace quillory
