#include "app/commands/rendition_scheme.h"

#include <charconv>

#include "app/shell/asset_scope.h"
#include "app/shell/request_checks.h"
#include "app/shell/scheme_handlers.h"
#include "app/state/library_state.h"
#include "core/actions/asset_decode.h"
#include "core/base/path_text.h"
#include "core/library/library.h"
#include "core/observability/log.h"

namespace quillory {

namespace {

constexpr std::string_view kTarget = "quillory::rendition";

shell::SchemeResponse refused(unsigned status, std::string text) {
  shell::SchemeResponse response;
  response.status = status;
  response.content_type = "text/plain; charset=utf-8";
  response.body.assign(text.begin(), text.end());
  return response;
}

std::optional<std::uint32_t> edge_of(std::string_view query) {
  const std::optional<std::string> text = shell::query_value(query, "edge");
  if (!text) return std::nullopt;
  std::uint32_t edge = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), edge);
  if (error != std::errc() || end != text->data() + text->size() || edge == 0 || edge > kRenditionMaxEdge) {
    return std::nullopt;
  }
  return edge;
}

asio::awaitable<shell::SchemeResponse> rendition_serve(std::shared_ptr<LibraryState> state,
                                                       shell::SchemeRequest request) {
  std::shared_ptr<Library> library = state->current_library();
  if (!library) co_return refused(404, "no library is open");
  const std::optional<Uuid> id = Uuid::parse(request.path);
  const std::optional<std::uint32_t> edge = edge_of(request.query);
  if (!id || !edge) co_return refused(400, "a rendition is asked for as <asset id>?edge=<1 to 8192>");
  Result<DecodeSource, std::string> source = co_await asset_decode_source(library, *id);
  if (!source) co_return refused(404, std::move(source.error()));
  // The catalogue names the file and it is opened by that name below the library root; the
  // scope only judges where it really lies. Its real path would lead out of a root whose own
  // path holds a link.
  Result<std::filesystem::path, shell::AssetRefusal> admitted = shell::asset_scope().resolve(path_text(source->path));
  if (!admitted) co_return refused(admitted.error() == shell::AssetRefusal::NotFound ? 404 : 403, "not in the asset scope");
  // The renditions share one bound on the memory they hold.
  Result<std::vector<std::uint8_t>, std::string> made = co_await asset_rendition(std::move(*source), *edge, request.unwanted);
  // Dropped by the page: the answer is not sent, nor worth a warning.
  if (!made && request.unwanted->load()) co_return refused(503, std::move(made.error()));
  if (!made) {
    log_warn(kTarget, "no rendition of a photo", {{"asset", id->to_string()}, {"error", made.error()}});
    co_return refused(415, std::move(made.error()));
  }
  shell::SchemeResponse response;
  response.content_type = "image/webp";
  response.body = std::move(*made);
  response.headers.emplace_back("Cache-Control", "no-store");
  co_return response;
}

}  // namespace

void rendition_scheme_register(std::shared_ptr<LibraryState> state) {
  shell::scheme_handlers().register_handler(std::string(shell::kRenderScheme), [state](shell::SchemeRequest request) {
    return rendition_serve(state, std::move(request));
  });
}

}  // namespace quillory
