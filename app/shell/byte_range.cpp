/*
 * Turns a Range header and a file size into the bytes to send. Unusable headers fall back to the
 * whole file, while well-formed ones that select no byte are unsatisfiable. The parser keeps no
 * state.
 */
#include "app/shell/byte_range.h"

#include <charconv>
#include <optional>

namespace quillory::shell {
namespace {

// Accepts digits alone that fit 64 bits; empty text, a sign or trailing characters yield none.
std::optional<std::uint64_t> number(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

ByteRange byte_range_parse(std::string_view header, std::uint64_t file_size) {
  constexpr std::string_view kUnit = "bytes=";
  if (header.substr(0, kUnit.size()) != kUnit) return {};
  const std::string_view spec = header.substr(kUnit.size());
  const std::size_t dash = spec.find('-');
  if (dash == std::string_view::npos || spec.find(',') != std::string_view::npos) return {};
  const std::string_view first_text = spec.substr(0, dash);
  const std::string_view last_text = spec.substr(dash + 1);
  if (first_text.empty()) {
    const std::optional<std::uint64_t> suffix = number(last_text);
    if (!suffix) return {};
    if (*suffix == 0 || file_size == 0) return {ByteRange::Kind::Unsatisfiable};
    // Clamped to the file, so "bytes=-500" of 200 bytes gives 0-199.
    const std::uint64_t length = *suffix < file_size ? *suffix : file_size;
    return {ByteRange::Kind::Part, file_size - length, file_size - 1};
  }
  const std::optional<std::uint64_t> first = number(first_text);
  if (!first) return {};
  std::uint64_t last = file_size == 0 ? 0 : file_size - 1;
  if (!last_text.empty()) {
    const std::optional<std::uint64_t> given = number(last_text);
    if (!given || *given < *first) return {};
    // An end past the file is cut to its last byte, an earlier one is kept.
    if (*given < last) last = *given;
  }
  // This also catches an empty file, where even a start of 0 is too far.
  if (*first >= file_size) return {ByteRange::Kind::Unsatisfiable};
  return {ByteRange::Kind::Part, *first, last};
}

}  // namespace quillory::shell
