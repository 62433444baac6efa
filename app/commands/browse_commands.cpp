#include "app/commands/browse_commands.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/commands/library_work.h"
#include "app/commands/page_args.h"
#include "core/albums/albums.h"
#include "core/library/library.h"
#include "core/library/library_open.h"
#include "core/assets/asset_pages.h"
#include "core/assets/local_dates.h"
#include "core/assets/asset_view.h"
#include "core/assets/time_buckets.h"
#include "core/assets/geo_points.h"
#include "core/assets/on_this_day.h"
#include "core/quicktime/quicktime_info.h"

namespace quillory {

namespace {

constexpr std::size_t kMaxThumbIds = 1000;
// Far beyond the stations one screen draws with its overscan.
constexpr std::size_t kMaxSampleKeys = 500;

template <class T>
CommandOutcome answer(const Result<T, LibraryError>& read, Json (*to_json)(const T&)) {
  if (!read) return make_unexpected(read.error().message());
  return to_json(*read);
}

// The grids' pages, written as text: they are the answers a scrolling grid waits for.
template <class T>
CommandOutcome answer_text(const Result<T, LibraryError>& read, std::string (*to_text)(const T&)) {
  if (!read) return make_unexpected(read.error().message());
  return CommandAnswer(WrittenJson{to_text(*read)});
}

Result<BucketGranularity, std::string> granularity(const CommandCall& call) {
  return call.args.member<BucketGranularity>("granularity", kBucketGranularityNames);
}

std::int32_t viewer_offset(const CommandCall& call) {
  return static_cast<std::int32_t>(call.args.signed_integer("viewerOffsetMinutes"));
}

Json ids_json(const std::vector<Uuid>& ids) {
  Json out = Json::array();
  for (const Uuid& id : ids) out.push_back(id.to_string());
  return out;
}

}  // namespace

asio::awaitable<CommandOutcome> library_stats(CommandCall call) {
  LibraryWork work = [](const Library& library) {
    return answer(library_stats_query(library), library_info_json);
  };
  return library_work_run(std::move(call), std::move(work));
}

asio::awaitable<CommandOutcome> library_assets_page(CommandCall call) {
  LibraryWork work = [request = page_request(call)](const Library& library) {
    return answer_text(assets_page_load(library, request), assets_page_json_text);
  };
  return library_work_run(std::move(call), std::move(work));
}

asio::awaitable<CommandOutcome> library_assets_page_recents(CommandCall call) {
  LibraryWork work = [request = page_request(call)](const Library& library) {
    return answer(recents_page_load(library, request), recents_page_json);
  };
  return library_work_run(std::move(call), std::move(work));
}

asio::awaitable<CommandOutcome> library_assets_page_deleted(CommandCall call) {
  LibraryWork work = [request = page_request(call)](const Library& library) {
    return answer(trash_page_load(library, request), trash_page_json);
  };
  return library_work_run(std::move(call), std::move(work));
}

// Without `sampleKeys`, every bucket with its samples; with it, the samples of those buckets only.
asio::awaitable<CommandOutcome> library_assets_buckets(CommandCall call) {
  std::optional<std::vector<std::string>> sample_keys;
  if (call.args.given("sampleKeys")) sample_keys = call.args.texts("sampleKeys");
  LibraryWork work = [g = granularity(call), offset = viewer_offset(call), sample_keys = std::move(sample_keys)](
                                               const Library& library) -> CommandOutcome {
    if (!g) return make_unexpected(g.error());
    if (sample_keys && sample_keys->size() > kMaxSampleKeys) {
      return make_unexpected("too many bucket keys: " + std::to_string(sample_keys->size()) +
                             " exceeds the limit of " + std::to_string(kMaxSampleKeys));
    }
    if (sample_keys) return answer(buckets_page_sampled_load(library, *g, offset, *sample_keys), buckets_page_json);
    auto page = buckets_page_load(library, *g, offset);
    if (!page) return make_unexpected(page.error().message());
    return buckets_page_json(**page);
  };
  return library_work_run(std::move(call), std::move(work));
}

asio::awaitable<CommandOutcome> library_assets_in_bucket(CommandCall call) {
  LibraryWork work = [g = granularity(call), key = call.args.text("bucketKey"),
                                            offset = viewer_offset(call)](const Library& library) -> CommandOutcome {
    if (!g) return make_unexpected(g.error());
    return answer(bucket_asset_ids_load(library, *g, key, offset), ids_json);
  };
  return library_work_run(std::move(call), std::move(work));
}

asio::awaitable<CommandOutcome> library_assets_on_this_day(CommandCall call) {
  LibraryWork work = [offset = viewer_offset(call), month = static_cast<std::uint32_t>(call.args.unsigned_integer("month")),
       day = static_cast<std::uint32_t>(call.args.unsigned_integer("day")),
       before = static_cast<std::int32_t>(call.args.signed_integer("beforeYear"))](
          const Library& library) -> CommandOutcome {
        auto memories = on_this_day_load(library, offset, month, day, before, kMemoriesLimit);
        if (!memories) return make_unexpected(memories.error().message());
        std::vector<Uuid> ids;
        for (const AssetRow& row : memories->rows) ids.push_back(row.id);
        auto thumbs = thumbs_for_assets(library, ids);
        if (!thumbs) return make_unexpected(thumbs.error().message());
        return memories_page_json(MemoriesPage{std::move(*memories), std::move(*thumbs)});
      };
  return library_work_run(std::move(call), std::move(work));
}

asio::awaitable<CommandOutcome> library_asset_view(CommandCall call) {
  LibraryWork work = [id = call.args.uuid("id")](const Library& library) -> CommandOutcome {
    auto view = asset_view_load(library, id);
    if (!view) return make_unexpected(view.error().message());
    if (!*view) return Json(nullptr);
    Json record = asset_view_json(**view);
    // The web view is asked whether it decodes these streams before it is handed the original.
    if ((*view)->kind == AssetKind::Video) {
      auto opened = ReadOnlyFile::open_below(library.root, (*view)->original_path);
      const std::optional<QuickTimeInfo> movie = opened ? quicktime_read_file(*opened) : std::nullopt;
      record["codecs"] = movie && movie->codecs ? Json(*movie->codecs) : Json(nullptr);
    }
    return record;
  };
  return library_work_run(std::move(call), std::move(work));
}

asio::awaitable<CommandOutcome> library_asset_thumbs(CommandCall call) {
  LibraryWork work = [texts = call.args.texts("assetIds")](
                                               const Library& library) -> CommandOutcome {
    if (texts.size() > kMaxThumbIds) {
      return make_unexpected("too many asset ids: " + std::to_string(texts.size()) + " exceeds the limit of " +
                             std::to_string(kMaxThumbIds));
    }
    auto ids = uuid_list_parse(texts);
    if (!ids) return make_unexpected(std::move(ids.error()));
    return answer(thumbs_for_assets(library, *ids), thumb_map_json);
  };
  return library_work_run(std::move(call), std::move(work));
}

asio::awaitable<CommandOutcome> albums_geo_points(CommandCall call) {
  LibraryWork work = [](const Library& library) {
    return answer(geo_points_load(library), geo_points_json);
  };
  return library_work_run(std::move(call), std::move(work));
}

}  // namespace quillory
