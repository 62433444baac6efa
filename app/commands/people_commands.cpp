#include "app/commands/people_commands.h"

#include <chrono>
#include <optional>

#include "app/commands/face_pipeline.h"
#include "app/commands/library_work.h"
#include "app/state/library_state.h"
#include "core/albums/albums.h"
#include "core/compute/task.h"
#include "core/derived/generation.h"
#include "core/faces/crop_backfill.h"
#include "core/faces/face_rescan.h"
#include "core/faces/face_scan_rows.h"
#include "core/faces/person_ties.h"
#include "core/faces/processing_status.h"
#include "core/library/library.h"
#include "core/people/catalog/people_queries.h"
#include "core/people/catalog/person_edits.h"
#include "mlrt/model_catalogue.h"
#include "mlrt/model_store.h"

namespace quillory {

namespace {

using Preparation = std::function<Status<std::string>(const Library&)>;

// A rescan's catalogue work before its first pass, on the blocking pool.
FacePassPreparation blocking_preparation(Preparation work) {
  return [work = std::move(work)](std::shared_ptr<Library> library) -> asio::awaitable<Status<std::string>> {
    auto job = [work, library] { return work(*library); };
    auto ran = co_await run_blocking(std::move(job));
    if (!ran) co_return make_unexpected(ran.error().message);
    co_return std::move(*ran);
  };
}

// The other computers follow the rescan through the new generation, and no faces results of
// this computer count as published any more.
Status<std::string> new_faces_generation(const Library& library) {
  if (auto started = faces_generation_start_new(library); !started) return make_unexpected(started.error().message());
  return {};
}

asio::awaitable<CommandOutcome> face_pass_command(CommandCall call, FacePassPreparation prepare) {
  Result<LibraryState*, std::string> state = call.library_state("state");
  if (!state) co_return make_unexpected(state.error());
  auto finished = co_await face_pass_run(**state, std::move(prepare));
  if (!finished) co_return make_unexpected(std::move(finished.error()));
  co_return Json(*finished);
}

Json ties_json(const std::vector<faces::PersonTie>& ties) {
  Json list = Json::array();
  for (const faces::PersonTie& tie : ties) {
    Json entry = Json::object();
    entry["person_a"] = tie.person_a.to_string();
    entry["person_b"] = tie.person_b.to_string();
    entry["shared_photographs"] = tie.shared_photographs;
    list.push_back(std::move(entry));
  }
  return list;
}

LibraryWork pending_count_work(const CommandCall&) {
  return [](const Library& library) -> CommandOutcome {
    auto connection = library.pool.acquire();
    if (!connection) return make_unexpected(connection.error().text());
    auto counts = faces::face_pending_counts(connection->get());
    if (!counts) return make_unexpected(counts.error().display());
    return Json(counts->pending);
  };
}

LibraryWork ties_work(const CommandCall& call) {
  return [include_hidden = call.args.boolean("includeHidden")](const Library& library) -> CommandOutcome {
    auto connection = library.pool.acquire();
    if (!connection) return make_unexpected(LibraryError(connection.error()).message());
    auto ties = faces::person_ties(connection->get(), include_hidden);
    if (!ties) return make_unexpected(ties.error().message());
    return ties_json(*ties);
  };
}

}  // namespace

CommandOutcome people_processing_status(const CommandCall& call) {
  Result<LibraryState*, std::string> state = call.library_state("state");
  if (!state) return make_unexpected(state.error());
  std::shared_ptr<Library> library = (*state)->current_library();
  if (!library) return make_unexpected(std::string(kNoLibraryOpen));
  faces::ProcessingStatus status = faces::face_processing_status_read(*library);
  const auto kind = status.phase.kind;
  const bool stale = (kind == faces::ProcessingPhase::Kind::Scanning || kind == faces::ProcessingPhase::Kind::Clustering) &&
                     !(*state)->face_scan_running().load();
  if (stale) {
    status.phase = faces::ProcessingPhase::idle();
    if (auto stored = faces::face_processing_status_store(*library, status); !stored) {
      return make_unexpected(stored.error().message());
    }
  }
  return faces::processing_status_json(status);
}

asio::awaitable<CommandOutcome> people_pipeline_info(CommandCall call) {
  static_cast<void>(call);
  // Off the runtime's threads: the first read after a file changed hashes it.
  auto read = []() -> CommandOutcome {
    auto set = face_model_set();
    if (!set) return make_unexpected(set.error().message());
    const std::vector<ModelFileStatus> files = model_set_status(*set);
    auto models = model_status_list_to_json(files);
    if (!models) return make_unexpected(std::move(models.error()));
    Json info = Json::object();
    info["backend"] = "onnx";
    info["models_dir"] = set->dir.string();
    info["models"] = std::move(*models);
    info["will_detect_faces"] = model_set_all_published(files);
    return info;
  };
  auto ran = co_await run_blocking(std::move(read));
  if (!ran) co_return make_unexpected(ran.error().text());
  co_return std::move(*ran);
}

asio::awaitable<CommandOutcome> people_scan_run(CommandCall call) {
  return face_pass_command(std::move(call), {});
}

asio::awaitable<CommandOutcome> people_rescan(CommandCall call) {
  return face_pass_command(std::move(call), blocking_preparation([](const Library& library) -> Status<std::string> {
    if (auto prepared = faces::face_rescan_keep_prepare(library.pool); !prepared) return prepared;
    return new_faces_generation(library);
  }));
}

asio::awaitable<CommandOutcome> people_rescan_full(CommandCall call) {
  return face_pass_command(std::move(call), blocking_preparation([](const Library& library) -> Status<std::string> {
    if (auto prepared = faces::face_rescan_full_prepare(library); !prepared) return prepared;
    return new_faces_generation(library);
  }));
}

asio::awaitable<CommandOutcome> people_pending_count(CommandCall call) {
  return library_command<&pending_count_work>(std::move(call));
}

asio::awaitable<CommandOutcome> people_ties(CommandCall call) {
  return library_command<&ties_work>(std::move(call));
}

// People as the user sees them: listing, reading and editing, face crops.
namespace {

CommandOutcome answer(const Result<Json, LibraryError>& result) {
  if (!result) return make_unexpected(result.error().message());
  return *result;
}

CommandOutcome answer(const Status<LibraryError>& done) {
  if (!done) return make_unexpected(done.error().message());
  return Json(nullptr);
}

// The edit time of every edit but deletion: the system clock, 0 before 1970.
std::int64_t system_now_ms() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  return std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

PeopleDesk desk_of(const Library& library) { return PeopleDesk{library.pool, journal_clock(library)}; }

// A piece of work on the person named by the text argument `key`.
template <class Work>
LibraryWork on_person(const CommandCall& call, std::string_view key, Work work) {
  return [text = call.args.text(key), work = std::move(work)](const Library& library) -> CommandOutcome {
    auto id = uuid_text_parse(text);
    if (!id) return make_unexpected(std::move(id.error()));
    return work(library, *id);
  };
}

LibraryWork list(const CommandCall& call) {
  return [include_hidden = call.args.boolean("includeHidden")](const Library& library) {
    return answer(people_list_json(library.pool, library.root, include_hidden));
  };
}

LibraryWork get(const CommandCall& call) {
  return on_person(call, "id", [](const Library& library, const Uuid& id) {
    return answer(person_record_json(library.pool, id));
  });
}

LibraryWork person_faces(const CommandCall& call) {
  return on_person(call, "personId", [](const Library& library, const Uuid& id) {
    return answer(person_faces_json(library.pool, library.root, id));
  });
}

LibraryWork rename(const CommandCall& call) {
  return on_person(call, "id", [name = call.args.text("name")](const Library& library, const Uuid& id) {
    return answer(person_rename(desk_of(library), id, name, system_now_ms()));
  });
}

LibraryWork hide(const CommandCall& call) {
  return on_person(call, "id", [hidden = call.args.boolean("hidden")](const Library& library, const Uuid& id) {
    return answer(person_set_hidden(desk_of(library), id, hidden, system_now_ms()));
  });
}

LibraryWork remove(const CommandCall& call) {
  return on_person(call, "id", [](const Library& library, const Uuid& id) {
    return answer(person_delete(desk_of(library), id, library.clock->now()));
  });
}

LibraryWork set_cover(const CommandCall& call) {
  std::optional<std::string> face_text;
  if (call.args.given("faceId")) face_text = call.args.text("faceId");
  return on_person(call, "personId", [face_text](const Library& library, const Uuid& id) -> CommandOutcome {
    std::optional<Uuid> face;
    if (face_text) {
      auto parsed = uuid_text_parse(*face_text);
      if (!parsed) return make_unexpected(std::move(parsed.error()));
      face = *parsed;
    }
    return answer(person_set_cover(desk_of(library), id, face, system_now_ms()));
  });
}

LibraryWork merge(const CommandCall& call) {
  return on_person(call, "src", [dst = call.args.text("dst")](const Library& library, const Uuid& src) -> CommandOutcome {
    auto destination = uuid_text_parse(dst);
    if (!destination) return make_unexpected(std::move(destination.error()));
    return answer(person_merge(desk_of(library), src, *destination, system_now_ms()));
  });
}

LibraryWork reassign(const CommandCall& call) {
  return [faces = call.args.texts("faceIds"), to = call.args.text("toPersonId")](const Library& library)
             -> CommandOutcome {
    auto face_ids = uuid_list_parse(faces);
    if (!face_ids) return make_unexpected(std::move(face_ids.error()));
    auto person = uuid_text_parse(to);
    if (!person) return make_unexpected(std::move(person.error()));
    return answer(faces_reassign(desk_of(library), *face_ids, *person, system_now_ms()));
  };
}

LibraryWork create_from_faces(const CommandCall& call) {
  std::optional<std::string> name;
  if (call.args.given("name")) name = call.args.text("name");
  return [faces = call.args.texts("faceIds"), name](const Library& library) -> CommandOutcome {
    auto face_ids = uuid_list_parse(faces);
    if (!face_ids) return make_unexpected(std::move(face_ids.error()));
    auto made = person_create_from_faces(desk_of(library), *face_ids, name, system_now_ms());
    if (!made) return make_unexpected(made.error().message());
    return Json(made->to_string());
  };
}

}  // namespace

asio::awaitable<CommandOutcome> people_list(CommandCall call) { return library_command<list>(std::move(call)); }
asio::awaitable<CommandOutcome> people_get(CommandCall call) { return library_command<get>(std::move(call)); }
asio::awaitable<CommandOutcome> people_faces(CommandCall call) { return library_command<person_faces>(std::move(call)); }
asio::awaitable<CommandOutcome> people_rename(CommandCall call) { return library_command<rename>(std::move(call)); }
asio::awaitable<CommandOutcome> people_set_cover(CommandCall call) {
  return library_command<set_cover>(std::move(call));
}
asio::awaitable<CommandOutcome> people_hide(CommandCall call) { return library_command<hide>(std::move(call)); }
asio::awaitable<CommandOutcome> people_delete(CommandCall call) { return library_command<remove>(std::move(call)); }
asio::awaitable<CommandOutcome> people_merge(CommandCall call) { return library_command<merge>(std::move(call)); }
asio::awaitable<CommandOutcome> people_reassign_faces(CommandCall call) {
  return library_command<reassign>(std::move(call));
}
asio::awaitable<CommandOutcome> people_create_from_faces(CommandCall call) {
  return library_command<create_from_faces>(std::move(call));
}

asio::awaitable<CommandOutcome> people_face_crops_backfill(CommandCall call) {
  Result<LibraryState*, std::string> state = call.library_state("state");
  if (!state) co_return make_unexpected(state.error());
  std::shared_ptr<Library> library = (*state)->current_library();
  if (!library) co_return make_unexpected(std::string(kNoLibraryOpen));
  std::atomic<bool>& running = (*state)->face_crops_running();
  bool idle = false;
  if (!running.compare_exchange_strong(idle, true)) co_return CommandAnswer(Json(0));
  CancelFlag cancel = (*state)->cancel_flag_take(JobKind::FaceCrops);
  // The page's channel keeps order and never blocks; once it refuses, the rest is dropped.
  auto sink = [channel = call.args.channel("onEvent"), gone = false](const CropBackfillEvent& event) mutable {
    if (!gone && channel) gone = !channel->send(crop_backfill_event_json(event));
  };
  Result<std::uint32_t, std::string> generated =
      co_await face_crops_backfill(library, cancel, (*state)->background_activity(), std::move(sink));
  running.exchange(false);
  if (!generated) co_return make_unexpected(std::move(generated.error()));
  co_return CommandAnswer(Json(*generated));
}

}  // namespace quillory
