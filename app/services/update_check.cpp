/*
 * Asks an update service for its latest release number and tells whether that number is above the
 * running program's. update_check_run carries the flow: it derives two addresses from one base,
 * sends the request on the blocking pool, turns transport, status and size failures into error
 * texts, then hands the body to the JSON reader and the reader's string to update_compare. The
 * comparison parses both texts into three numbers, so versions order as numbers and not as
 * strings. The functions here share no state, and failures travel as returned values.
 */
#include "app/services/update_check.h"

#include <charconv>

#include "app/services/http_client.h"
#include "core/base/path_text.h"
#include "core/base/version.h"
#include "core/compute/task.h"
#include "mlrt/model_catalogue.h"

namespace quillory {

namespace {

// An empty part, as between the dots of "2024..1", has no number. Leading zeros pass, so "05" and
// "5" give the same value.
std::optional<std::uint32_t> version_part(std::string_view part) {
  if (part.empty()) return std::nullopt;
  for (char c : part) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  // Reached with digits alone, so what fails here is size: 4294967295 is accepted, 4294967296 is
  // out of range and yields none.
  if (error != std::errc() || end != part.data() + part.size()) return std::nullopt;
  return value;
}

// The "version" string of the answer, or the reader's reason.
Result<std::string, std::string> latest_version_read(const std::string& body) {
  Result<Json, std::string> parsed = json_parse_strict(body);
  if (!parsed) return make_unexpected(parsed.error());
  // The type is checked before find, so an array or a bare string gets a reason of its own rather
  // than "missing field".
  if (!parsed->is_object()) return make_unexpected(std::string("expected an object with a string \"version\""));
  const auto version = parsed->find("version");
  if (version == parsed->end()) return make_unexpected(std::string("missing field `version`"));
  if (!version->is_string()) return make_unexpected(std::string("`version` is not a string"));
  return version->get<std::string>();
}

}  // namespace

std::optional<std::string> service_base_url(const char* variable, const std::optional<std::string>& saved) {
  // The variable wins over the saved address, so one start of the program can be pointed elsewhere
  // without changing the configuration.
  if (std::optional<std::string> value = server_address_from_environment(variable)) return value;
  return saved;
}

std::optional<UpdateEndpoints> update_endpoints(const std::optional<std::string>& saved_base) {
  const std::optional<std::string> base = service_base_url("QUILLORY_UPDATES_URL", saved_base);
  if (!base) return std::nullopt;
  return UpdateEndpoints{*base + "/v1/latest", *base + "/downloads"};
}

std::optional<CalendarVersion> calendar_version_parse(std::string_view text) {
  std::optional<std::uint32_t> parts[3];
  for (int i = 0; i < 3; ++i) {
    const std::size_t dot = text.find('.');
    // The first two parts must be followed by a dot and the third must not. "2024.5" fails at the
    // second part, which has no dot, and "2024.5.1.2" at the third, which still has one.
    if ((i < 2) != (dot != std::string_view::npos)) return std::nullopt;
    parts[i] = version_part(text.substr(0, dot));
    if (!parts[i]) return std::nullopt;
    text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  }
  return CalendarVersion{*parts[0], *parts[1], *parts[2]};
}

Json update_info_json(const UpdateInfo& info) {
  Json json = Json::object();
  if (const auto* up = std::get_if<UpdateInfo::UpToDate>(&info.value)) {
    json["kind"] = "up_to_date";
    json["current_version"] = up->current_version;
    json["download_url"] = up->download_url;
    return json;
  }
  const auto& available = std::get<UpdateInfo::Available>(info.value);
  json["kind"] = "available";
  json["current_version"] = available.current_version;
  json["latest_version"] = available.latest_version;
  json["download_url"] = available.download_url;
  return json;
}

Result<UpdateInfo, std::string> update_compare(std::string_view current, std::string_view latest,
                                               std::string_view download_url) {
  const auto current_version = calendar_version_parse(current);
  if (!current_version) return make_unexpected("not a calendar version: " + std::string(current));
  const auto latest_version = calendar_version_parse(latest);
  if (!latest_version) return make_unexpected("not a calendar version: " + std::string(latest));
  // Members compare in declaration order, year first, so 2024.10.0 is above 2024.9.3 although it
  // sorts lower as text. An equal or older answer counts as up to date.
  if (*latest_version > *current_version) {
    return UpdateInfo{UpdateInfo::Available{std::string(current), std::string(latest), std::string(download_url)}};
  }
  return UpdateInfo{UpdateInfo::UpToDate{std::string(current), std::string(download_url)}};
}

// Both parameters are taken by value, because the coroutine outlives the call expression and must
// not refer to the caller's temporaries.
asio::awaitable<Result<UpdateInfo, std::string>> update_check_run(std::optional<std::string> saved_base,
                                                                  UpdateCheckOptions options) {
  const std::optional<UpdateEndpoints> found = update_endpoints(saved_base);
  if (!found) co_return make_unexpected(std::string(kNoUpdateService));
  const UpdateEndpoints endpoints = *found;
  HttpRequest request;
  request.url = endpoints.latest_url;
  request.timeout = options.timeout;
  request.max_body_bytes = kUpdateAnswerMaxBytes;
  auto sent_job = [request] { return http_send(request); };
  auto sent = co_await run_blocking(std::move(sent_job));
  // There are two layers of failure: the outer one means the blocking job itself gave no result,
  // the inner one is the HTTP client's own failure.
  if (!sent) co_return make_unexpected("could not reach " + endpoints.latest_url + ": " + sent.error().text());
  if (!*sent) {
    const HttpFailure& failure = sent->error();
    switch (failure.kind) {
      case HttpFailure::Kind::ClientUnavailable:
        co_return make_unexpected("failed to build the HTTP client: " + failure.text);
      case HttpFailure::Kind::Transport:
        co_return make_unexpected("could not reach " + endpoints.latest_url + ": " + failure.text);
    }
  }
  const HttpResponse& response = **sent;
  if (response.status < 200 || response.status > 299) {
    co_return make_unexpected(endpoints.latest_url + " answered " + http_status_text(response.status));
  }
  // Tested after the status, so a large error page is reported by its status, and before parsing,
  // so the reason names the size instead of a JSON error.
  if (response.body_too_large) {
    co_return make_unexpected(endpoints.latest_url + " sent no release version: the answer is larger than " +
                              std::to_string(kUpdateAnswerMaxBytes) + " bytes");
  }
  Result<std::string, std::string> latest = latest_version_read(response.body);
  if (!latest) co_return make_unexpected(endpoints.latest_url + " sent no release version: " + latest.error());
  co_return update_compare(kAppVersion, *latest, endpoints.download_url);
}

}  // namespace quillory
