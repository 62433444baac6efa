#include "core/video/ffmpeg_run.h"

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace quillory {

namespace {

constexpr std::size_t kTailCharacters = 401;
constexpr std::array<std::string_view, 2> kFallbackDirs{"/usr/local/bin", "/usr/bin"};

bool names_regular_file(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

bool is_executable_file(const std::filesystem::path& path) {
  return names_regular_file(path) && ::access(path.c_str(), X_OK) == 0;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Start offsets of the UTF-8 characters of a valid text, with their code points.
struct Character {
  std::size_t offset;
  char32_t code;
};

std::vector<Character> characters(std::string_view text) {
  std::vector<Character> out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    char32_t code = lead;
    if (lead >= 0xF0) {
      length = 4;
      code = lead & 0x07u;
    } else if (lead >= 0xE0) {
      length = 3;
      code = lead & 0x0Fu;
    } else if (lead >= 0xC0) {
      length = 2;
      code = lead & 0x1Fu;
    }
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
      code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
    }
    out.push_back({i, code});
    i += length;
  }
  return out;
}

}  // namespace

std::optional<std::filesystem::path> ffmpeg_locate() {
  if (const char* configured = std::getenv("QUILLORY_FFMPEG_PATH")) {
    std::filesystem::path path(configured);
    if (!path.empty() && names_regular_file(path)) return path;
  }
  if (const char* search = std::getenv("PATH")) {
    std::string_view rest(search);
    while (true) {
      const std::size_t colon = rest.find(':');
      const std::string_view entry = rest.substr(0, colon);
      if (!entry.empty()) {
        std::filesystem::path candidate = std::filesystem::path(entry) / "ffmpeg";
        if (is_executable_file(candidate)) return candidate;
      }
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  for (std::string_view dir : kFallbackDirs) {
    std::filesystem::path candidate = std::filesystem::path(dir) / "ffmpeg";
    if (is_executable_file(candidate)) return candidate;
  }
  return std::nullopt;
}

Result<CapturedOutput, std::string> ffmpeg_run_captured(const ChildCommand& command, std::string_view name) {
  auto private_flag = std::make_shared<std::atomic<bool>>(false);
  Result<CapturedOutput, RunError> run = subprocess_run_captured(command, name, private_flag, kFfmpegShortRunLimit);
  if (!run) return make_unexpected(std::move(run.error().text));
  return std::move(*run);
}

std::string stderr_tail(std::string_view text) {
  std::vector<Character> chars = characters(text);
  std::size_t end = chars.size();
  while (end > 0 && is_white_space(chars[end - 1].code)) --end;
  const std::size_t end_offset = end == chars.size() ? text.size() : chars[end].offset;
  const std::size_t first = end > kTailCharacters ? end - kTailCharacters : 0;
  const std::size_t start_offset = end == 0 ? 0 : chars[first].offset;
  return std::string(text.substr(start_offset, end_offset - start_offset));
}

namespace {

constexpr std::array<std::string_view, 9> kLevels = {"quiet",   "panic",   "fatal", "error", "warning",
                                                     "info",    "verbose", "debug", "trace"};

bool is_failure_level(std::string_view level) { return level == "panic" || level == "fatal" || level == "error"; }

// The line without its "[level] " tag, which stands among the leading bracketed groups (after
// the context tag "[h264 @ 0x...] " when there is one); the tag's level, or empty.
std::string_view untag(std::string_view line, std::string& out) {
  std::string_view level;
  std::string_view rest = line;
  while (rest.starts_with('[')) {
    const std::size_t close = rest.find("] ");
    if (close == std::string_view::npos) break;
    const std::string_view group = rest.substr(1, close - 1);
    bool is_level = false;
    for (std::string_view known : kLevels) is_level = is_level || group == known;
    if (is_level) {
      level = group;
    } else {
      out.append(rest.substr(0, close + 2));
    }
    rest.remove_prefix(close + 2);
    if (is_level) break;
  }
  out.append(rest);
  return level;
}

}  // namespace

std::vector<std::string_view> report_lines(std::string_view report) {
  std::vector<std::string_view> lines;
  while (!report.empty()) {
    const std::size_t newline = report.find('\n');
    std::string_view line = report.substr(0, newline);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (newline == std::string_view::npos) break;
    report.remove_prefix(newline + 1);
  }
  return lines;
}

std::string_view skip_leading_space(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t\r\f\v");
  return first == std::string_view::npos ? std::string_view{} : line.substr(first);
}

LeveledReport report_read_levels(std::string_view report) {
  LeveledReport out;
  out.text.reserve(report.size());
  for (std::string_view line : report_lines(report)) {
    std::string plain;
    const std::string_view level = untag(line, plain);
    if (is_failure_level(level) && !skip_leading_space(plain).empty()) out.errors.push_back(plain);
    out.text.append(plain);
    out.text.push_back('\n');
  }
  return out;
}

std::string report_failure_reason(const LeveledReport& report) {
  return stderr_tail(report.errors.empty() ? report.text : report.errors.back());
}

}  // namespace quillory
