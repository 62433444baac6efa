/*
 * Looks up files in the sorted table of the embedded interface and helps decide how to send them.
 * A page path resolves to its own entry or falls back to the index page. The stored brotli bytes
 * can go out as they are when accepts_brotli admits them for the request's header; otherwise
 * decompress_embedded_asset restores the file and checks it against the recorded size.
 */
#include "app/shell/embedded_assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <charconv>

#include "core/base/ascii.h"
#include "core/base/panic.h"

namespace quillory {
namespace {

constexpr std::string_view kIndexPath = "/index.html";

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The weight of one Accept-Encoding element ("br;q=0.5"): 1 without a q parameter, 0 when the
// value does not parse.
double weight_of(std::string_view parameters) {
  while (!parameters.empty()) {
    const std::size_t semicolon = parameters.find(';');
    const std::string_view parameter = trimmed(parameters.substr(0, semicolon));
    parameters = semicolon == std::string_view::npos ? std::string_view{} : parameters.substr(semicolon + 1);
    // Skips parameters other than q; the first q found decides.
    if (parameter.size() < 2 || (parameter[0] != 'q' && parameter[0] != 'Q') || parameter[1] != '=') continue;
    const std::string_view value = trimmed(parameter.substr(2));
    double weight = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), weight);
    // The number must fill the whole value: "0.5" gives 0.5, but "0.5x" stops early and gives 0,
    // which refuses the coding.
    return error == std::errc{} && end == value.data() + value.size() ? weight : 0;
  }
  return 1;
}

}  // namespace

std::string EmbeddedAssetError::message() const {
  return "the embedded interface file " + path + " is damaged";
}

const EmbeddedAsset* find_embedded_asset(std::string_view path) {
  const auto table = embedded_asset_table();
  // The binary search depends on the table being sorted by path. It yields the first entry not
  // less than the path, which may be a different file, hence the equality test below.
  const auto found = std::lower_bound(table.begin(), table.end(), path,
                                      [](const EmbeddedAsset& asset, std::string_view p) { return asset.path < p; });
  return found != table.end() && found->path == path ? &*found : nullptr;
}

const EmbeddedAsset& embedded_page(std::string_view path) {
  if (const EmbeddedAsset* asset = find_embedded_asset(path)) return *asset;
  const EmbeddedAsset* index = find_embedded_asset(kIndexPath);
  if (index == nullptr) panic("the embedded interface has no index.html");
  return *index;
}

Result<std::vector<std::uint8_t>, EmbeddedAssetError> decompress_embedded_asset(const EmbeddedAsset& asset) {
  // One spare byte so that an empty file still has a buffer to decode into.
  std::vector<std::uint8_t> out(asset.size + 1);
  // Goes in as the room the decoder may use and comes out as the bytes written. The spare byte is
  // not offered, so a file longer than recorded fails, and a shorter one is caught by comparing
  // sizes.
  std::size_t size = asset.size;
  const BrotliDecoderResult result =
      BrotliDecoderDecompress(asset.brotli.size(), asset.brotli.data(), &size, out.data());
  if (result != BROTLI_DECODER_RESULT_SUCCESS || size != asset.size) {
    return make_unexpected(EmbeddedAssetError{std::string(asset.path)});
  }
  out.resize(size);
  return out;
}

// An explicit "br" decides wherever it stands, and "*" counts only when no "br" appears. So "*,
// br;q=0" is false, "gzip, *;q=0.5" is true, and an empty header is false.
bool accepts_brotli(std::string_view accept_encoding) {
  bool wildcard = false;
  while (!accept_encoding.empty()) {
    const std::size_t comma = accept_encoding.find(',');
    const std::string_view element = accept_encoding.substr(0, comma);
    accept_encoding = comma == std::string_view::npos ? std::string_view{} : accept_encoding.substr(comma + 1);
    const std::size_t semicolon = element.find(';');
    const std::string_view coding = trimmed(element.substr(0, semicolon));
    const double weight = semicolon == std::string_view::npos ? 1 : weight_of(element.substr(semicolon + 1));
    if (ascii_iequals(coding, "br")) return weight > 0;
    if (coding == "*") wildcard = weight > 0;
  }
  return wildcard;
}

}  // namespace quillory
