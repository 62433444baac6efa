#pragma once
// Asking the update service for the latest release and comparing it with the running version.
// Nothing is downloaded or stored.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/base/json_io.h"
#include "core/base/result.h"
#include "core/compute/asio.h"

namespace quillory {

// The update service used when QUILLORY_UPDATES_URL is not set; a setting, not a secret.
inline constexpr std::string_view kDefaultUpdatesUrl = "https://updates.quillory.app";
inline constexpr std::size_t kUpdateAnswerMaxBytes = 64 * 1024;

struct UpdateEndpoints {
  std::string latest_url;    // base + "/v1/latest"
  std::string download_url;  // base + "/downloads"
};

// Read from the environment at each call; no separator is added or removed.
UpdateEndpoints update_endpoints();

struct CalendarVersion {
  std::uint32_t year = 0;
  std::uint32_t month = 0;
  std::uint32_t release = 0;
  auto operator<=>(const CalendarVersion&) const = default;
};

// Exactly three "."-separated runs of ASCII digits, each fitting 32 unsigned bits.
std::optional<CalendarVersion> calendar_version_parse(std::string_view text);

struct UpdateInfo {
  struct UpToDate {
    std::string current_version;
  };
  struct Available {
    std::string current_version;
    std::string latest_version;  // as the service wrote it
    std::string download_url;
  };
  std::variant<UpToDate, Available> value;
};

// {"kind":"up_to_date","current_version"} or {"kind":"available","current_version",
// "latest_version","download_url"}.
Json update_info_json(const UpdateInfo& info);

// "not a calendar version: <text>" for whichever of the two fails first (the current first).
Result<UpdateInfo, std::string> update_compare(std::string_view current, std::string_view latest,
                                               std::string_view download_url);

struct UpdateCheckOptions {
  std::chrono::milliseconds timeout{10'000};
};

// GET of the latest-release address; the error texts are the interface's.
asio::awaitable<Result<UpdateInfo, std::string>> update_check_run(UpdateCheckOptions options = {});

// The environment variable's value when set and valid UTF-8 (taken as it is, empty included),
// else the built-in address.
std::string service_base_url(const char* variable, std::string_view built_in);

}  // namespace quillory
