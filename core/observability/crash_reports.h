#pragma once
// Crash reports waiting for upload: compact JSON files in the crash folder's "pending", named
// "<unix seconds, ten digits>-<pid>-<sequence>.json" so that names sort oldest first. At most 20
// stay pending; a write first deletes the oldest down to 19.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/io_error.h"
#include "core/base/result.h"

namespace quillory {

// Mirrors the user's crash-reporting choice; clear until start-up has read the configuration.
extern std::atomic<bool> crash_reporting_flag;

inline constexpr std::size_t kCrashReportMaxBytes = 61440;
inline constexpr std::size_t kCrashReportsKept = 20;

// Whole seconds since 1970 (0 for a clock that reads earlier).
std::uint64_t crash_clock_unix_seconds();

// The "*.json" entries of the folder (exact, lower-case extension; not ".tmp" files), as full
// paths sorted by name. A folder that is missing or cannot be read gives an empty list.
std::vector<std::filesystem::path> crash_reports_pending(const std::filesystem::path& pending_dir);

// Deletes the oldest pending reports until at most `keep` remain; failed deletions are skipped.
void crash_reports_prune(const std::filesystem::path& pending_dir, std::size_t keep);

// {"app_version","platform","arch","occurred_at","report"} with the block cut to at most
// kCrashReportMaxBytes, never inside a UTF-8 character.
std::string crash_report_json(std::string_view panic_block, std::uint64_t occurred_at);

// Writes one report into `crash_dir`/pending (created when missing) under a temporary name,
// then renames it into place; returns the final path.
Result<std::filesystem::path, IoError> crash_report_write(const std::filesystem::path& crash_dir,
                                                          std::string_view bytes);

}  // namespace quillory
