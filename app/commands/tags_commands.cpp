#include "app/commands/tags_commands.h"

#include "app/commands/library_work.h"
#include "app/commands/model_download.h"
#include "app/commands/scan_run.h"
#include "core/library/library.h"
#include "core/tags/builtin_tag_data.h"
#include "core/tags/library_tags.h"
#include "core/tags/tag_availability.h"
#include "core/tags/tag_queries.h"
#include "core/tags/tag_scan.h"
#include "mlrt/model_catalogue.h"
#include "mlrt/model_store.h"

namespace quillory {

namespace {

CommandOutcome status_of(const Library& library) {
  auto set = tag_model_set();
  if (!set) return make_unexpected(set.error().message());
  const bool model = model_file_verdict(*set, std::string(kSceneImageModelFile)) == ModelFileVerdict::Published &&
                     model_file_verdict(*set, std::string(kSceneTextModelFile)) == ModelFileVerdict::Published;
  const bool runtime = model_file_verdict(*set, runtime_library_file(*set)) == ModelFileVerdict::Published;
  const std::optional<std::string> unavailable = tag_unavailable_reason();
  // The counts follow the vectors: tags that other vectors made wait to be made again.
  if (auto followed = tags_follow_program_vectors(library); !followed) return make_unexpected(followed.error().message());
  auto pending = tag_pending_count(library.pool, std::nullopt);
  if (!pending) return make_unexpected(pending.error().message());
  auto tagged = tagged_count(library.pool);
  if (!tagged) return make_unexpected(tagged.error().message());
  return Json{{"backend", "onnx"},
              {"model_installed", model},
              {"runtime_installed", runtime},
              {"not_published", model_files_not_published(model_set_status(*set))},
              {"counts", {{"pending", *pending}, {"tagged", *tagged}}},
              {"will_tag", model && runtime && !unavailable},
              {"unavailable", unavailable ? Json(*unavailable) : Json(nullptr)}};
}

LibraryWork status_work(const CommandCall&) { return status_of; }

LibraryWork for_asset_work(const CommandCall& call) {
  return [id = call.args.uuid("id"), locale = call.args.text("locale")](const Library& library) -> CommandOutcome {
    auto ids = asset_label_ids(library.pool, id);
    if (!ids) return make_unexpected(ids.error().message());
    return Json(vocabulary_names(builtin_vocabulary(), *ids, vocabulary_locale_column(locale)));
  };
}

Json library_tag_json(const LibraryTag& tag) {
  return Json{{"id", tag.id},       {"name", tag.name},   {"names", tag.names},
              {"count", tag.count}, {"theme", tag.theme}, {"theme_name", tag.theme_name},
              {"theme_rank", tag.theme_rank}};
}

LibraryWork library_list_work(const CommandCall& call) {
  return [locale = call.args.text("locale"), selected = call.args.texts("selected")](
             const Library& library) -> CommandOutcome {
    auto counts = library_label_counts(library.pool, selected);
    if (!counts) return make_unexpected(counts.error().message());
    const LocaleColumn column = vocabulary_locale_column(locale);
    Json list = Json::array();
    for (const auto& [label, count] : *counts) {
      if (auto tag = library_tags_list(builtin_vocabulary(), builtin_themes(), column, label, count)) {
        list.push_back(library_tag_json(*tag));
      }
    }
    return list;
  };
}

}  // namespace

asio::awaitable<CommandOutcome> tags_status(CommandCall call) { return library_command<status_work>(std::move(call)); }

asio::awaitable<CommandOutcome> tags_for_asset(CommandCall call) {
  return library_command<for_asset_work>(std::move(call));
}

asio::awaitable<CommandOutcome> tags_library_list(CommandCall call) {
  return library_command<library_list_work>(std::move(call));
}

asio::awaitable<CommandOutcome> tags_models_download(CommandCall call) {
  return model_download_run(std::move(call), &tag_model_set);
}


namespace {

asio::awaitable<Result<std::uint32_t, std::string>> tag_scan_pass(std::shared_ptr<Library> library, ScanRunner runner,
                                                                  CancelFlag cancel, std::optional<std::int64_t> since,
                                                                  ScanEvents events) {
  // Tags that other vectors made are cleared first, so this pass tags their assets again.
  if (auto followed = tags_follow_program_vectors(*library); !followed) co_return make_unexpected(followed.error().message());
  TagScanRequest request{std::move(library), std::move(runner), std::move(cancel), since, nullptr};
  co_return co_await tag_scan_job(std::move(request), std::move(events));
}

}  // namespace

asio::awaitable<CommandOutcome> tags_scan_run(CommandCall call) {
  if (auto reason = tag_unavailable_reason()) co_return make_unexpected(std::move(*reason));
  auto ran = co_await scan_command(std::move(call), JobKind::TagScan, &tag_scan_pass);
  if (!ran) co_return make_unexpected(std::move(ran.error()));
  co_return Json(ran->total);
}


}  // namespace quillory
