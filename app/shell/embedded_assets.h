#pragma once
// The built interface as the program carries it: every file brotli-compressed, by path.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"

namespace quillory {

struct EmbeddedAsset {
  std::string_view path;          // "/index.html", "/_app/immutable/...", "/favicon.svg"
  std::string_view content_type;  // from the file's extension: "text/html", "text/javascript", ...
  std::span<const std::uint8_t> brotli;
  std::size_t size;  // bytes once decompressed
  // "sha256-..." of a page's inline scripts, for the page's content-security policy.
  std::span<const std::string_view> script_hashes;
};

struct EmbeddedAssetError {
  std::string path;
  std::string message() const;
};

// Every file of the interface build, sorted by path; generated when the program is built.
std::span<const EmbeddedAsset> embedded_asset_table();

// The file at exactly this path, or nullptr.
const EmbeddedAsset* find_embedded_asset(std::string_view path);

// What a page path is answered with: its own file when the table has one, else "/index.html",
// whose router picks the page ("/", "/splash").
const EmbeddedAsset& embedded_page(std::string_view path);

// The file's own bytes, for a client that does not accept brotli.
Result<std::vector<std::uint8_t>, EmbeddedAssetError> decompress_embedded_asset(const EmbeddedAsset& asset);

// Whether an Accept-Encoding header value admits "br".
bool accepts_brotli(std::string_view accept_encoding);

}  // namespace quillory
