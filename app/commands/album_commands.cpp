#include "app/commands/album_commands.h"

#include <functional>

#include "app/commands/library_work.h"
#include "app/commands/page_args.h"
#include "app/state/library_state.h"
#include "core/albums/album_ids.h"
#include "core/albums/album_lifecycle.h"
#include "core/albums/album_listing.h"
#include "core/albums/album_membership.h"
#include "core/albums/smart_album_pages.h"
#include "core/albums/smart_rule.h"
#include "core/base/panic.h"
#include "core/compute/task.h"
#include "core/library/library.h"
#include "core/assets/page_cursor.h"

namespace quillory {

namespace {

CommandOutcome answer(const Status<LibraryError>& done) {
  if (!done) return make_unexpected(done.error().message());
  return Json(nullptr);
}

CommandOutcome answer(const Status<AlbumCommandError>& done) {
  if (!done) return make_unexpected(done.error().message());
  return Json(nullptr);
}

CommandOutcome answer(const Result<std::uint64_t, LibraryError>& count) {
  if (!count) return make_unexpected(count.error().message());
  return Json(*count);
}

// The creation time of an album: this computer's clock, 0 before 1970.
std::int64_t created_now(const Library& library) { return std::max<std::int64_t>(0, library.clock->now()); }

// An album field journaled on the album named by the `id` argument.
LibraryWork journal_field(const CommandCall& call, OpField field, OpValue value) {
  return [text = call.args.text("id"), field, value = std::move(value)](const Library& library) {
    auto id = uuid_text_parse(text);
    if (!id) return CommandOutcome(make_unexpected(std::move(id.error())));
    return answer(album_journal_field(library, *id, field, value));
  };
}

using MemberListChange = Result<std::uint64_t, LibraryError> (*)(const Library&, const Uuid&, std::span<const Uuid>);

LibraryWork change_members(const CommandCall& call, MemberListChange change) {
  return [album = call.args.text("albumId"), assets = call.args.texts("assetIds"), change](const Library& library) {
    auto album_id = uuid_text_parse(album);
    if (!album_id) return CommandOutcome(make_unexpected(std::move(album_id.error())));
    auto asset_ids = uuid_list_parse(assets);
    if (!asset_ids) return CommandOutcome(make_unexpected(std::move(asset_ids.error())));
    return answer(change(library, *album_id, *asset_ids));
  };
}

using MemberChange = std::function<Status<AlbumCommandError>(const Library&, const Uuid&, const Uuid&)>;

LibraryWork change_member(const CommandCall& call, MemberChange change) {
  return [album = call.args.text("albumId"), asset = call.args.text("assetId"),
          change = std::move(change)](const Library& library) {
    auto album_id = uuid_text_parse(album);
    if (!album_id) return CommandOutcome(make_unexpected(std::move(album_id.error())));
    auto asset_id = uuid_text_parse(asset);
    if (!asset_id) return CommandOutcome(make_unexpected(std::move(asset_id.error())));
    return answer(change(library, *album_id, *asset_id));
  };
}

LibraryWork create_manual(const CommandCall& call) {
  return [name = call.args.text("name")](const Library& library) -> CommandOutcome {
    auto album = album_create(library, name, std::nullopt, created_now(library));
    if (!album) return make_unexpected(album.error().message());
    return album_to_json(*album);
  };
}

// The dispatcher has already read the rule strictly, so reading it again cannot fail.
SmartRule rule_argument(const CommandCall& call) {
  Result<SmartRule, std::string> rule = smart_rule_from_json(call.args.json("rule"));
  if (!rule) panic("a smart rule that the dispatcher accepted does not read again: " + rule.error());
  return std::move(*rule);
}

LibraryWork create_smart(const CommandCall& call) {
  return [name = call.args.text("name"), rule = smart_rule_to_json(rule_argument(call))](const Library& library)
             -> CommandOutcome {
    auto album = album_create(library, name, rule, created_now(library));
    if (!album) return make_unexpected(album.error().message());
    return album_to_json(*album);
  };
}

LibraryWork smart_page(const CommandCall& call) {
  return [rule = rule_argument(call), request = page_request(call)](const Library& library) -> CommandOutcome {
    auto page = smart_album_page(library, rule, request.cursor, request.limit);
    if (!page) return make_unexpected(page.error().message());
    return CommandAnswer(WrittenJson{assets_page_json_text(*page)});
  };
}

LibraryWork smart_count(const CommandCall& call) {
  return [rule = rule_argument(call)](const Library& library) -> CommandOutcome {
    auto count = smart_album_count(library, rule);
    if (!count) return make_unexpected(count.error().message());
    return Json(*count);
  };
}

LibraryWork set_position(const CommandCall& call) {
  const std::int64_t index = call.args.signed_integer("position");
  return change_member(call, [index](const Library& library, const Uuid& album, const Uuid& asset) {
    return album_set_position(library, album, asset, index);
  });
}

LibraryWork list(const CommandCall&) {
  return [](const Library& library) -> CommandOutcome {
    auto albums = albums_list(library);
    if (!albums) return make_unexpected(albums.error().message());
    Json answer = Json::array();
    for (const Album& album : *albums) answer.push_back(album_to_json(album));
    return answer;
  };
}

LibraryWork meta(const CommandCall& call) {
  return [text = call.args.text("id")](const Library& library) -> CommandOutcome {
    auto id = uuid_text_parse(text);
    if (!id) return make_unexpected(std::move(id.error()));
    auto meta = album_meta(library, *id);
    if (!meta) return make_unexpected(meta.error().message());
    return album_meta_json(*meta);
  };
}

LibraryWork assets_page(const CommandCall& call) {
  PageRequest request = page_request(call);
  return [album = call.args.text("albumId"), cursor = std::move(request.cursor),
          limit = effective_page_limit(request.limit)](const Library& library) -> CommandOutcome {
    auto id = uuid_text_parse(album);
    if (!id) return make_unexpected(std::move(id.error()));
    std::optional<AlbumPageCursor> after;
    if (cursor) {
      auto parsed = album_page_cursor_parse(*cursor);
      if (!parsed) return make_unexpected(std::move(parsed.error()));
      after = std::move(*parsed);
    }
    auto page = album_assets_page(library, *id, after, limit);
    if (!page) return make_unexpected(page.error().message());
    return CommandAnswer(WrittenJson{assets_page_json_text(*page)});
  };
}

LibraryWork rename_album(const CommandCall& call) {
  return journal_field(call, OpField::AlbumName, call.args.text("name"));
}

LibraryWork delete_album(const CommandCall& call) { return journal_field(call, OpField::AlbumDeleted, true); }

LibraryWork set_sort_order(const CommandCall& call) {
  return journal_field(call, OpField::AlbumSortOrder, call.args.signed_integer("sortOrder"));
}

LibraryWork add_assets(const CommandCall& call) { return change_members(call, album_add_assets); }

LibraryWork remove_assets(const CommandCall& call) { return change_members(call, album_remove_assets); }

LibraryWork set_cover(const CommandCall& call) { return change_member(call, album_set_cover); }

}  // namespace

asio::awaitable<CommandOutcome> albums_list(CommandCall call) { return library_command<list>(std::move(call)); }
asio::awaitable<CommandOutcome> albums_meta(CommandCall call) { return library_command<meta>(std::move(call)); }
asio::awaitable<CommandOutcome> albums_assets_page(CommandCall call) {
  return library_command<assets_page>(std::move(call));
}
asio::awaitable<CommandOutcome> albums_create_manual(CommandCall call) {
  return library_command<create_manual>(std::move(call));
}
asio::awaitable<CommandOutcome> albums_create_smart(CommandCall call) {
  return library_command<create_smart>(std::move(call));
}
asio::awaitable<CommandOutcome> albums_smart_page(CommandCall call) {
  return library_command<smart_page>(std::move(call));
}
asio::awaitable<CommandOutcome> albums_smart_count(CommandCall call) {
  return library_command<smart_count>(std::move(call));
}
asio::awaitable<CommandOutcome> albums_rename(CommandCall call) {
  return library_command<rename_album>(std::move(call));
}
asio::awaitable<CommandOutcome> albums_delete(CommandCall call) {
  return library_command<delete_album>(std::move(call));
}
asio::awaitable<CommandOutcome> albums_set_sort_order(CommandCall call) {
  return library_command<set_sort_order>(std::move(call));
}
asio::awaitable<CommandOutcome> albums_add_assets(CommandCall call) {
  return library_command<add_assets>(std::move(call));
}
asio::awaitable<CommandOutcome> albums_remove_assets(CommandCall call) {
  return library_command<remove_assets>(std::move(call));
}
asio::awaitable<CommandOutcome> albums_set_position(CommandCall call) {
  return library_command<set_position>(std::move(call));
}
asio::awaitable<CommandOutcome> albums_set_cover(CommandCall call) {
  return library_command<set_cover>(std::move(call));
}

}  // namespace quillory
