#include "core/thumbnails/cache/thumb_path.h"

#include <charconv>
#include <vector>

#include "core/base/path_text.h"
#include "core/base/percent_encoding.h"

namespace quillory {

namespace {

std::vector<std::string_view> split_components(std::string_view path, std::string_view separators) {
  std::vector<std::string_view> out;
  while (!path.empty()) {
    const std::size_t at = path.find_first_of(separators);
    const std::string_view piece = path.substr(0, at);
    if (!piece.empty() && piece != ".") out.push_back(piece);
    if (at == std::string_view::npos) break;
    path.remove_prefix(at + 1);
  }
  return out;
}

}  // namespace

std::optional<std::string> thumb_url_path_decode(std::string_view encoded) {
  std::optional<std::string> bytes = percent_decode(encoded);
  if (!bytes) return std::nullopt;
  return utf8_lossy(*bytes);
}

std::optional<std::string> thumb_path_relative(const std::filesystem::path& root, std::string_view path) {
  const std::string root_text = root.lexically_normal().native();
  if (root.is_absolute() && !path.starts_with('/')) return std::nullopt;
  std::vector<std::string_view> prefix = split_components(root_text, "/");
  prefix.push_back(".quillory");
  const std::vector<std::string_view> parts = split_components(path, "/\\");
  if (parts.size() <= prefix.size()) return std::nullopt;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (parts[i] != prefix[i]) return std::nullopt;
  }
  std::string relative;
  for (std::size_t i = prefix.size(); i < parts.size(); ++i) {
    const std::string_view part = parts[i];
    if (part.starts_with('.') || !utf8_valid(part)) return std::nullopt;
    if (!relative.empty()) relative += '/';
    relative += part;
  }
  const std::string_view first = parts[prefix.size()];
  if (first != "thumbnails" && first != "faces") return std::nullopt;
  if (!parts.back().ends_with(".webp")) return std::nullopt;
  return relative;
}

std::optional<ThumbKey> thumb_path_parse(std::string_view relative) {
  const std::size_t first = relative.find('/');
  const std::size_t second = first == std::string_view::npos ? first : relative.find('/', first + 1);
  if (second == std::string_view::npos || relative.find('/', second + 1) != std::string_view::npos ||
      relative.substr(0, first) != "thumbnails") {
    return std::nullopt;
  }
  std::string_view name = relative.substr(second + 1);
  if (!name.ends_with(".webp")) return std::nullopt;
  name.remove_suffix(5);
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::optional<ContentHash> hash = ContentHash::from_hex(name.substr(0, dot));
  const std::string_view size_text = name.substr(dot + 1);
  std::uint32_t size = 0;
  const auto [end, error] = std::from_chars(size_text.data(), size_text.data() + size_text.size(), size);
  if (!hash || size_text.empty() || error != std::errc{} || end != size_text.data() + size_text.size()) {
    return std::nullopt;
  }
  return ThumbKey{*hash, size};
}

}  // namespace quillory
