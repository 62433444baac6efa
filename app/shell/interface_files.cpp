/*
 * Turns a decoded path into a complete response from the embedded assets. An exact match wins;
 * otherwise a path under the built folder gets a 404 and any other path gets a page. The headers
 * follow from the asset that was found, and the body is either its stored brotli bytes or their
 * decompressed form.
 */
#include "app/shell/interface_files.h"

#include <string>

#include "app/shell/embedded_assets.h"
#include "app/shell/shell_config.h"

namespace quillory::shell {
namespace {

constexpr std::string_view kBuiltFolder = "/_app/";
constexpr std::string_view kImmutableFolder = "/_app/immutable/";

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

HttpResponse interface_file_response(const HttpRequest& request, std::string_view path,
                                     std::string_view socket_origin) {
  // Built files are asked for by exact name: a missing one is an error, not the router's page.
  const EmbeddedAsset* found = find_embedded_asset(path);
  if (found == nullptr && starts_with(path, kBuiltFolder)) {
    return text_response(request, http::status::not_found, "no such file");
  }
  const EmbeddedAsset& asset = found != nullptr ? *found : embedded_page(path);

  HttpResponse response{http::status::ok, request.version()};
  response.keep_alive(request.keep_alive());
  response.set(http::field::content_type, beast_view(asset.content_type));
  // The body depends on the request's Accept-Encoding, so a shared cache must keep the two forms
  // apart.
  response.set(http::field::vary, "Accept-Encoding");
  response.set(beast_view(kNoSniffHeader), "nosniff");
  // Judged by the asset's own path, not the requested one, so a page that stands in for an unknown
  // path is not cached under the rule for a path it does not have.
  response.set(http::field::cache_control,
               starts_with(asset.path, kImmutableFolder) ? "public, max-age=31536000, immutable" : "no-cache");
  if (starts_with(asset.content_type, "text/html")) {
    response.set("Content-Security-Policy",
                 page_content_security_policy(socket_origin, asset.script_hashes));
  }
  if (accepts_brotli(header_of(request, http::field::accept_encoding))) {
    response.set(http::field::content_encoding, "br");
    response.body().assign(asset.brotli.begin(), asset.brotli.end());
  } else {
    auto bytes = decompress_embedded_asset(asset);
    // Starts a new response, so the error text carries none of the asset's type or caching
    // headers.
    if (!bytes) return text_response(request, http::status::internal_server_error, bytes.error().message());
    response.body().assign(bytes->begin(), bytes->end());
  }
  response.prepare_payload();
  // Cleared only after the length is set, so a HEAD answer still announces the size that a GET
  // would send.
  if (request.method() == http::verb::head) response.body().clear();
  return response;
}

}  // namespace quillory::shell
