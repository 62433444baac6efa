#include "app/state/app_config.h"

#include <system_error>

#include "core/base/json_io.h"
#include "core/base/path_text.h"
#include "mlrt/model_catalogue.h"
#include "platform/dirs.h"
#include "platform/files.h"

namespace quillory {

namespace {

// The saved server addresses by their keys in the file.
constexpr std::pair<const char*, std::optional<std::string> AppConfig::*> kServerAddressKeys[] = {
    {"models_url", &AppConfig::models_url},
    {"updates_url", &AppConfig::updates_url},
    {"crash_url", &AppConfig::crash_url},
};

// The values of a well-formed file, or none when any known key holds a value of the wrong kind.
std::optional<AppConfig> config_from_json(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  AppConfig config;
  if (auto it = value.find("library_root"); it != value.end()) {
    if (it->is_string()) {
      config.library_root = std::filesystem::path(it->get<std::string>());
    } else if (!it->is_null()) {
      return std::nullopt;
    }
  }
  for (auto [key, target] : {std::pair{"crash_reporting_opt_in", &config.crash_reporting_opt_in},
                             std::pair{"crash_reporting_prompted", &config.crash_reporting_prompted}}) {
    if (auto it = value.find(key); it != value.end()) {
      if (!it->is_boolean()) return std::nullopt;
      *target = it->get<bool>();
    }
  }
  if (auto it = value.find("theme_mode"); it != value.end()) {
    const std::optional<ThemeMode> mode =
        it->is_string() ? theme_mode_parse(it->get_ref<const std::string&>()) : std::nullopt;
    if (!mode) return std::nullopt;
    config.theme_mode = *mode;
  }
  // Lenient: a mode this program does not know falls back to auto and keeps the rest.
  if (auto it = value.find("performance_mode"); it != value.end() && it->is_string()) {
    config.performance_mode =
        performance_mode_parse(it->get_ref<const std::string&>()).value_or(PerformanceMode::Auto);
  }
  // Lenient too: an address that is not one a request can use is dropped, the rest kept.
  for (const auto& [key, field] : kServerAddressKeys) {
    if (auto it = value.find(key); it != value.end() && it->is_string()) {
      if (auto address = model_server_address_check(it->get_ref<const std::string&>())) config.*field = *address;
    }
  }
  return config;
}

}  // namespace

std::optional<std::filesystem::path> app_config_path() {
  std::optional<std::filesystem::path> base = platform::user_config_base_dir();
  if (!base) return std::nullopt;
  return *base / "quillory" / "config.json";
}

AppConfig app_config_read(const std::filesystem::path& path) {
  Result<std::string, IoError> text = platform::read_file(path);
  if (!text) return AppConfig{};
  Result<Json, std::string> value = json_parse_strict(*text);
  if (!value) return AppConfig{};
  return config_from_json(*value).value_or(AppConfig{});
}

Result<std::string, IoError> app_config_text(const AppConfig& config) {
  Json value = Json::object();
  if (config.library_root) {
    const std::string& root = config.library_root->native();
    if (!utf8_valid(root)) {
      return make_unexpected(
          IoError::with_message(std::errc::invalid_argument, "path contains invalid UTF-8 characters"));
    }
    value["library_root"] = root;
  }
  value["crash_reporting_opt_in"] = config.crash_reporting_opt_in;
  value["crash_reporting_prompted"] = config.crash_reporting_prompted;
  value["theme_mode"] = theme_mode_text(config.theme_mode);
  value["performance_mode"] = performance_mode_text(config.performance_mode);
  for (const auto& [key, field] : kServerAddressKeys) {
    if (config.*field) value[key] = *(config.*field);
  }
  return json_write_pretty(value);
}

Status<IoError> app_config_write(const AppConfig& config, const std::filesystem::path& path) {
  Result<std::string, IoError> text = app_config_text(config);
  if (!text) return make_unexpected(text.error());
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return make_unexpected(IoError::from_code(ec));
  std::filesystem::path tmp = path;
  tmp.replace_extension("tmp");
  return platform::replace_file(tmp, path, *text);
}

std::string_view theme_mode_display_name(ThemeMode mode) {
  switch (mode) {
    case ThemeMode::Light:
      return "Light";
    case ThemeMode::Dark:
      return "Dark";
    case ThemeMode::System:
      return "System";
  }
  return "System";
}

std::optional<ThemeMode> theme_mode_parse(std::string_view text) {
  for (std::size_t i = 0; i < kThemeModeNames.size(); ++i) {
    if (kThemeModeNames[i] == text) return static_cast<ThemeMode>(i);
  }
  return std::nullopt;
}

}  // namespace quillory
