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

inline constexpr std::size_t kUpdateAnswerMaxBytes = 64 * 1024;

// The answer of a check while no update service is set, when nothing is asked of anyone.
inline constexpr std::string_view kNoUpdateService =
    "no update service is set: enter its address in Settings, or start the program with QUILLORY_UPDATES_URL";

struct UpdateEndpoints {
  std::string latest_url;    // base + "/v1/latest"
  std::string download_url;  // base + "/downloads"
};

// The addresses under the service's base (service_base_url, read at each call); no separator is
// added or removed. None while no update service is set.
std::optional<UpdateEndpoints> update_endpoints(const std::optional<std::string>& saved_base);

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
    std::string download_url;
  };
  struct Available {
    std::string current_version;
    std::string latest_version;  // as the service wrote it
    std::string download_url;
  };
  std::variant<UpToDate, Available> value;
};

// {"kind":"up_to_date","current_version","download_url"} or {"kind":"available","current_version",
// "latest_version","download_url"}.
Json update_info_json(const UpdateInfo& info);

// "not a calendar version: <text>" for whichever of the two fails first (the current first).
Result<UpdateInfo, std::string> update_compare(std::string_view current, std::string_view latest,
                                               std::string_view download_url);

struct UpdateCheckOptions {
  std::chrono::milliseconds timeout{10'000};
};

// GET of the latest-release address under the service's base (the variable's, else `saved_base`);
// the error texts are the interface's. With no service set, kNoUpdateService and no request.
asio::awaitable<Result<UpdateInfo, std::string>> update_check_run(std::optional<std::string> saved_base,
                                                                  UpdateCheckOptions options = {});

// A service's base address: the environment variable's (server_address_from_environment) when it
// is set, else the address saved in the configuration; none while neither is set.
std::optional<std::string> service_base_url(const char* variable, const std::optional<std::string>& saved);

}  // namespace quillory
