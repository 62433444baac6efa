#include "core/import/import_pipeline.h"

#include "core/base/path_text.h"
#include "core/base/uuid.h"
#include "core/compute/run_background.h"
#include "core/compute/task.h"
#include "core/exif/exif_data.h"
#include "core/compute/byte_budget.h"
#include "core/decode/decode_stop.h"
#include "core/decode/image_header_size.h"
#include "core/decode/pixel_budget.h"
#include "core/hash/content_hash_file.h"
#include "core/import/decode_memory.h"
#include "core/import/asset_rows.h"
#include "core/import/file_times.h"
#include "core/import/import_jobs.h"
#include "core/import/media_facts.h"
#include "core/import/movie_capture.h"
#include "core/import/video_stage.h"
#include "core/library/library_paths.h"
#include "core/library/library_sql.h"
#include "core/oplog/oplog.h"
#include "core/assets/asset_mutations.h"
#include "core/quicktime/box_walk.h"
#include "core/quicktime/quicktime_info.h"
#include "platform/files.h"

namespace quillory {
namespace {

using import_events::FileFailed;

std::optional<SourceFormat> recognise(const DecoderList& decoders, Bytes head, std::string_view path) {
  const MediaDecoder* decoder = choose_decoder(decoders, head, path);
  if (decoder == nullptr) return std::nullopt;
  return decoder->probe(head, path);
}

// An image sequence dates itself in its movie header, as a video does.
std::optional<QuickTimeInfo> sequence_movie(SourceFormat format, Bytes file) {
  if (format != SourceFormat::Avif) return std::nullopt;
  const auto moov = quicktime::first_child(ByteWindow(file), "moov");
  if (!moov) return std::nullopt;
  return quicktime_read_movie_info(moov->bytes());
}

struct KnownContent {
  std::optional<Uuid> id;
  bool trashed = false;
};

Result<KnownContent, LibraryError> look_up(const Library& library, const ContentHash& hash) {
  auto connection = library_sql::check(library.pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  auto query = library_sql::prepare_bound(**connection, "SELECT id, deleted_at FROM assets WHERE original_hash = ?1",
                                          {std::span<const std::uint8_t>(hash.bytes())});
  if (!query) return make_unexpected(query.error());
  auto row = library_sql::step(*query);
  if (!row) return make_unexpected(row.error());
  if (!*row) return KnownContent{};
  return KnownContent{Uuid::parse(query->column_text(0)), !query->column_is_null(1)};
}

// The file's catalogue and file writes run on the blocking pool, never on a runtime thread: one
// held in a commit's or a thumbnail's flush to the disk kept every command dealt to that thread
// (the grid's pages among them) waiting as long as the disk took.
template <class T>
Result<T, LibraryError> blocking_outcome(TaskResult<Result<T, LibraryError>> done, const std::filesystem::path& root) {
  if (!done) return make_unexpected(LibraryError::io(root, IoError::with_message(std::errc::io_error, done.error().text())));
  return std::move(*done);
}

std::int64_t wall_clock_ms() {
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return std::max<std::int64_t>(0, now.count());
}

// A video without a movie header (Matroska, WebM, AVI) is dated by the creation time ffmpeg
// read from its container.
std::optional<std::int64_t> capture_time_of(const ExifData& exif, const MovieCapture& movie,
                                            std::optional<std::int64_t> container_created_ms,
                                            const ImportCandidate& candidate, std::optional<std::int64_t> source_mtime_ms,
                                            std::int32_t importer_offset) {
  if (exif.capture_time) {
    const std::int64_t offset = exif.capture_time->offset_minutes.value_or(importer_offset);
    return exif.capture_time->local_ms - offset * 60'000;
  }
  if (movie.capture_ms) return movie.capture_ms;
  if (container_created_ms) return container_created_ms;
  if (candidate.capture_hint_ms) return candidate.capture_hint_ms;
  return source_mtime_ms;
}

// The source opened once: a file in the library without following a link out of it, one picked
// from elsewhere as the user named it; a FIFO or device is refused either way, never waited on.
struct SourceFile {
  ReadOnlyFile file;
  std::vector<std::uint8_t> head;
  std::uint64_t size = 0;
  std::optional<PictureSize> header_size;
  std::uint64_t stored_bytes = 0;  // what its decode holds besides the picture, as its header says
};

Result<std::shared_ptr<SourceFile>, IoError> open_source(const std::filesystem::path& root,
                                                         const std::filesystem::path& source, bool in_library) {
  auto file = in_library ? ReadOnlyFile::open_below(root, source) : ReadOnlyFile::open(source);
  if (!file) return make_unexpected(file.error());
  auto size = file->length();
  if (!size) return make_unexpected(size.error());
  std::vector<std::uint8_t> head(kFormatHeadBytes);
  auto got = file->read_at(0, head);
  if (!got) return make_unexpected(got.error());
  head.resize(*got);
  auto opened = std::make_shared<SourceFile>(SourceFile{std::move(*file), std::move(head), *size, std::nullopt});
  if (!opened->head.empty()) {
    opened->header_size = image_header_size(opened->file.descriptor(), source);
    opened->stored_bytes = image_stored_bytes(opened->file.descriptor(), source);
  }
  return opened;
}

std::string last_component(const std::string& rel) {
  const auto slash = rel.rfind('/');
  const std::string name = slash == std::string::npos ? rel : rel.substr(slash + 1);
  return name.empty() ? "unknown" : name;
}

// An interrupted import of this file may have published its copy at the destination before its
// rows were written. The content is not catalogued (it was looked up), so a file of that content
// there is that copy: it is taken over rather than copied again beside it.
std::optional<Placed> earlier_copy(const Placement& placement, const LibraryFolder& folder,
                                   const std::filesystem::path& source, const ContentHash& hash) {
  const auto* copy = std::get_if<placements::Copy>(&placement);
  if (copy == nullptr) return std::nullopt;
  auto there = placed_earlier(*copy, folder, source);
  if (!there) return std::nullopt;
  auto hashed = content_hash_file(library_path_resolve(folder.root(), copy->rel));
  if (!hashed || *hashed != hash) return std::nullopt;
  return there;
}

// ffmpeg reads the file that was opened and hashed, not whatever the destination's path leads to.
asio::awaitable<VideoStageResult> video_stage_of(std::shared_ptr<SourceFile> source, std::string shown,
                                                 OneshotReceiver<ContentHash> hash, std::filesystem::path library_root,
                                                 std::int64_t imported_at) {
  auto input = video_input_share(source->file.descriptor(), std::move(shown));
  if (!input) {
    VideoStageResult failed;
    failed.frame_error = std::move(input.error());
    co_return failed;
  }
  co_return co_await import_video_stage(std::move(*input), std::move(hash), std::move(library_root), imported_at);
}

// A video's first frame, started before its hash is known. An import that ends without handing
// over the hash (the file failed, or the library has it already) lets the frame's work go.
struct EarlyFrame {
  Task<VideoStageResult> task;
  std::optional<OneshotSender<ContentHash>> hash;

  EarlyFrame(Task<VideoStageResult> started, OneshotSender<ContentHash> hash_to_come)
      : task(std::move(started)), hash(std::move(hash_to_come)) {}
  EarlyFrame(const EarlyFrame&) = delete;
  EarlyFrame& operator=(const EarlyFrame&) = delete;
  ~EarlyFrame() {
    if (hash) task.cancel();
  }
  void hand(const ContentHash& known) {
    hash->send(known);
    hash.reset();
  }
};

struct PictureOutcome {
  std::vector<ThumbRow> thumbs;
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
  bool raw_data_damaged = false;
};

// The thumbnail of a picture: the existing one of this content, or decoded, turned upright and
// encoded on the import pool or the background pool. A failure is the file's reason.
asio::awaitable<Result<PictureOutcome, std::string>> picture_stage(const Library& library, const ImportEnv& env,
                                                                   std::shared_ptr<const std::string> bytes,
                                                                   const ImportCandidate& candidate,
                                                                   std::optional<PictureSize> header_size,
                                                                   SourceFormat format, const ContentHash& hash,
                                                                   const ExifData& exif, std::int64_t imported_at) {
  PictureOutcome outcome;
  auto reuse = [root = library.root, hash, header_size, imported_at, orientation = exif.orientation] {
    return thumb_row_reuse(root, hash, header_size, imported_at, orientation);
  };
  auto reused = co_await run_blocking(std::move(reuse));
  if (reused && *reused) {
    outcome.thumbs.push_back(std::move((*reused)->row));
    co_return outcome;
  }
  // Each job is a named local before it is awaited: GCC 12 frees a closure made inside the
  // co_await expression twice. The turn is made in the decode's job: a thumbnail that skipped its
  // turn would be wrong and then reused for ever, so a failed turn fails the thumbnail.
  auto decode = [decoders = env.decoders, bytes, path = candidate.source_path.native(), format,
                 orientation = exif.orientation.value_or(1), cancel = env.cancel]() -> std::optional<PreviewResult> {
    const DecodeStopScope stop(cancel.get());
    if (decode_stop_requested()) return std::nullopt;
    const Bytes view(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
    PreviewResult decoded = import_decode_job(*decoders, view, path, format, orientation);
    if (decode_stop_requested()) return std::nullopt;
    return decoded;
  };
  auto decoded_or_stopped = co_await compute_run_on_import_pool(std::move(decode));
  if (!decoded_or_stopped) co_return make_unexpected("decode failed: " + decoded_or_stopped.error().text());
  if (!*decoded_or_stopped) co_return make_unexpected(std::string(kImportCancelledText));
  PreviewResult decoded = std::move(**decoded_or_stopped);
  // The decoder's text carries its own prefix.
  if (!decoded) co_return make_unexpected(decoded.error().text());
  SizedPreview preview = std::move(*decoded);
  outcome.width = preview.source_width;
  outcome.height = preview.source_height;
  outcome.raw_data_damaged = preview.raw_data_damaged;
  if (orientation_swaps_edges(exif.orientation)) std::swap(outcome.width, outcome.height);
  auto encode = [image = std::move(preview.image)]() mutable { return import_thumb_job(std::move(image)); };
  auto thumb = co_await compute_run_on_import_pool(std::move(encode));
  if (!thumb) co_return make_unexpected("thumbs failed: " + thumb.error().text());
  if (!*thumb) co_return make_unexpected("thumbs failed: " + thumb->error());
  auto write = [root = library.root, hash, made = std::move(**thumb), imported_at] {
    return thumb_row_write(root, hash, made, imported_at);
  };
  auto wrote = co_await run_blocking(std::move(write));
  auto row = blocking_outcome(std::move(wrote), library.root);
  if (!row) co_return make_unexpected("thumb write failed: " + row.error().message());
  outcome.thumbs.push_back(std::move(*row));
  co_return outcome;
}

}  // namespace

asio::awaitable<Result<ImportEvent, LibraryError>> import_pipeline_run(ImportCandidate candidate,
                                                                       std::shared_ptr<const Library> library,
                                                                       std::shared_ptr<const ImportEnv> env) {
  const std::string source_text = path_text(candidate.source_path);
  const auto fail = [&](std::string error) -> Result<ImportEvent, LibraryError> {
    return ImportEvent(FileFailed{source_text, std::move(error)});
  };
  const bool in_library = std::holds_alternative<placements::InPlace>(candidate.placement);
  auto open = [root = library->root, source = candidate.source_path, in_library] {
    return open_source(root, source, in_library);
  };
  auto opened = co_await run_blocking(std::move(open));
  if (!opened) co_return fail(opened.error().text());
  if (!*opened) co_return fail(opened->error().text());
  const std::shared_ptr<SourceFile> source = std::move(**opened);
  const std::vector<std::uint8_t>& head = source->head;
  // Said plainly, rather than as whatever a decoder makes of no bytes.
  if (head.empty()) co_return fail("the file is empty");
  const auto format = recognise(*env->decoders, head, candidate.source_path.native());
  if (!format) co_return ImportEvent(import_events::FileNotMedia{source_text});
  const bool is_video = *format == SourceFormat::Video;
  // A picture too large to decode is refused before any of it is read; the run goes on.
  if (!is_video && source->size > kDecodeInputLimit) co_return fail(input_too_large_text(source->size));

  // A picture is read once and its bytes and decoded buffers count against the run's bound until
  // its thumbnail is made; a video is hashed as a stream and never held. A picture's bytes are
  // hashed on the import pool: on the blocking pool, at normal priority, the hash of every file was
  // the import's largest share of work beside the threads the user waits for.
  ByteBudget::Share in_flight;
  if (!is_video) {
    in_flight = co_await env->memory->acquire(import_memory_estimate(*format, source->size, head, source->header_size, source->stored_bytes));
  }
  // The caller's hash holds while the file has the stamp it was taken under.
  const auto known_hash = [&](const FileStamp& stamp) -> std::optional<ContentHash> {
    if (candidate.hashed && candidate.hashed->stamp == stamp) return candidate.hashed->hash;
    return std::nullopt;
  };
  const std::int64_t imported_at = wall_clock_ms();
  // A video's first frame is read from the source as it was opened, never from the placed copy.
  // It needs no hash, so ffmpeg starts now, beside the whole-file hash, the look-up and the copy;
  // the rows wait for all of them.
  std::optional<EarlyFrame> first_frame;
  if (is_video) {
    auto [hash_sender, hash_receiver] = oneshot_channel<ContentHash>();
    first_frame.emplace(spawn(video_stage_of(source, source_text, std::move(hash_receiver), library->root, imported_at)),
                        std::move(hash_sender));
  }
  auto bytes = std::make_shared<std::string>();
  std::optional<ContentHash> read_hash;
  FileStamp read_stamp;
  if (is_video) {
    auto stamp_now = source->file.stamp();
    if (!stamp_now) co_return fail("hash failed: " + stamp_now.error().text());
    read_stamp = *stamp_now;
    read_hash = known_hash(read_stamp);
    if (!read_hash) {
      auto hash_video = [source] {
        return steady_pass(source->file, [&] { return content_hash_opened(source->file); });
      };
      auto hashed = co_await run_blocking(std::move(hash_video));
      if (!hashed) co_return fail("hash failed: " + hashed.error().text());
      if (!*hashed) co_return fail("hash failed: " + hashed->error().text());
      // The first frame began reading under the stamp the file had before its hash.
      if ((*hashed)->stamp != read_stamp) co_return fail("hash failed: " + file_changed_while_read().text());
      read_hash = (*hashed)->value;
    }
  } else {
    auto read = [source] {
      return steady_pass(source->file, [&] { return content_read(source->file, kDecodeInputLimit); });
    };
    auto content = co_await run_blocking(std::move(read));
    if (!content) co_return fail("hash failed: " + content.error().text());
    if (!*content) co_return fail("hash failed: " + content->error().text());
    ReadContent& read_content = (*content)->value;
    // It grew past the bound while it was read.
    if (!read_content.bytes) co_return fail(input_too_large_text(read_content.size));
    *bytes = std::move(*read_content.bytes);
    read_stamp = (*content)->stamp;
    read_hash = known_hash(read_stamp);
    if (!read_hash) {
      auto hash_bytes = [bytes] { return content_hash_bytes(*bytes); };
      auto hashed = co_await compute_run_on_import_pool(std::move(hash_bytes));
      if (!hashed) co_return fail("hash failed: " + hashed.error().text());
      read_hash = *hashed;
    }
  }
  const ContentHash hash = *read_hash;

  auto find = [library, hash] { return look_up(*library, hash); };
  auto found = co_await run_blocking(std::move(find));
  auto known = blocking_outcome(std::move(found), library->root);
  if (!known) co_return make_unexpected(known.error());
  if (known->id && !known->trashed) {
    co_return ImportEvent(import_events::FileSkipped{source_text, known->id->to_string()});
  }
  if (known->id) {
    auto restore = [library, id = *known->id]() -> Result<std::monostate, LibraryError> {
      const Uuid ids[] = {id};
      auto restored = assets_restore(*library, ids);
      if (!restored) return make_unexpected(restored.error());
      return std::monostate{};
    };
    auto restore_done = co_await run_blocking(std::move(restore));
    auto restored = blocking_outcome(std::move(restore_done), library->root);
    if (!restored) co_return make_unexpected(restored.error());
    co_return ImportEvent(import_events::FileRestored{known->id->to_string(), source_text});
  }

  const std::uint64_t size_bytes = is_video ? read_stamp.size : bytes->size();
  std::optional<QuickTimeInfo> movie;
  if (is_video) {
    auto read_movie = [source] { return quicktime_read_file(source->file); };
    auto movie_read = co_await run_blocking(std::move(read_movie));
    if (movie_read) movie = std::move(*movie_read);
  }
  const Bytes view(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
  ExifData exif = is_video ? ExifData{} : exif_parse(view);
  const auto sequence = is_video ? std::nullopt : sequence_movie(*format, view);
  const MovieCapture movie_facts = movie      ? movie_capture(*movie)
                                   : sequence ? movie_capture(*sequence)
                                              : MovieCapture{};
  if (is_video) {
    exif.latitude = movie_facts.latitude;
    exif.longitude = movie_facts.longitude;
  }
  const Uuid asset_id = Uuid::new_v4();
  const auto source_mtime_ms = stat_time_ms(read_stamp.modified);

  // A file is placed and catalogued only while the library's path still leads to the folder
  // the import opened: a share that dropped leaves an empty mount point there, which must get
  // neither the file nor folders for it, nor a row naming a path the share does not hold.
  std::shared_ptr<const LibraryFolder> folder = env->library_folder;
  if (!folder) {
    auto opened_folder = LibraryFolder::open(library->root);
    if (!opened_folder) co_return make_unexpected(LibraryError::folder_gone(library->root));
    folder = std::move(*opened_folder);
  }
  const auto gone = [&] { return LibraryError::folder_gone(library->root); };
  if (!folder->still_at_its_path()) co_return make_unexpected(gone());
  if (first_frame) first_frame->hand(hash);
  // A copy is written and flushed to the disk, and an earlier one hashed again.
  auto place = [placement = candidate.placement, folder, source = candidate.source_path,
                hash]() -> Result<Placed, std::string> {
    if (auto earlier = earlier_copy(placement, *folder, source, hash)) return std::move(*earlier);
    return place_file(placement, *folder, source);
  };
  auto place_done = co_await run_blocking(std::move(place));
  Result<Placed, std::string> placed =
      place_done ? std::move(*place_done) : Result<Placed, std::string>(make_unexpected(place_done.error().text()));
  if (!placed) {
    if (first_frame) co_await first_frame->task.join();
    if (!folder->still_at_its_path()) co_return make_unexpected(gone());
    co_return fail(placed.error());
  }
  const auto placed_path = library_path_resolve(library->root, placed->rel);
  const auto roll_back = [&] { placement_rollback(candidate.placement, *placed, library->root); };
  // A later step failed: undone, and said as the library's absence when that was the cause.
  const auto undone = [&](std::string reason) -> Result<ImportEvent, LibraryError> {
    roll_back();
    if (!folder->still_at_its_path()) return make_unexpected(gone());
    return fail(std::move(reason));
  };

  MediaFactsInput facts_input;
  facts_input.format = *format;
  facts_input.exif = &exif;
  std::vector<ThumbRow> thumbs;
  bool raw_data_damaged = false;
  std::optional<std::int64_t> container_created_ms;
  if (is_video) {
    TaskResult<VideoStageResult> joined = co_await first_frame->task.join();
    VideoStageResult stage;
    if (joined) {
      stage = std::move(*joined);
    } else {
      stage.frame_error = "the first frame was lost: " + joined.error().text();
    }
    // Neither a movie header nor a frame: whatever the name says, this is no video.
    if (!movie && stage.frame_error) co_return undone("decode failed: " + *stage.frame_error);
    // A frame that could not be stored as the thumbnail fails the video as it fails a photo.
    if (stage.thumb_error) co_return undone(std::move(*stage.thumb_error));
    if (stage.frame) {
      facts_input.known_width = stage.frame->display.width;
      facts_input.known_height = stage.frame->display.height;
      facts_input.known_duration_ms = stage.frame->duration_ms;
      // Cameras that wrote AVI files give their own wall-clock time, without an offset. A time
      // at or before 1970 is a clock that was never set, as in a movie header.
      if (stage.frame->creation_time) {
        container_created_ms = iso8601_utc_ms(*stage.frame->creation_time, env->importer_offset_minutes);
        if (container_created_ms && *container_created_ms <= 0) container_created_ms.reset();
      }
    }
    thumbs = std::move(stage.thumbs);
  } else {
    auto picture =
        co_await picture_stage(*library, *env, bytes, candidate, source->header_size, *format, hash, exif, imported_at);
    if (!picture) co_return undone(std::move(picture.error()));
    facts_input.decoded_width = picture->width;
    facts_input.decoded_height = picture->height;
    raw_data_damaged = picture->raw_data_damaged;
    thumbs = std::move(picture->thumbs);
  }
  // The copy and, for a video, ffmpeg's first frame and length read the file after its hash: a
  // write since then would give the row facts of other bytes than its hash.
  auto stamp_after = source->file.stamp();
  if (!stamp_after) co_return undone("hash failed: " + stamp_after.error().text());
  if (*stamp_after != read_stamp) co_return undone("hash failed: " + file_changed_while_read().text());
  const std::string filename = last_component(placed->rel);
  const std::string mime(mime_type_for(*format, head, candidate.source_path.filename().native()));
  facts_input.movie = movie ? &*movie : nullptr;
  facts_input.mime_type = mime;
  facts_input.file_name = filename;
  const MediaFacts facts = media_facts(facts_input);
  const auto capture_time = capture_time_of(exif, movie_facts, container_created_ms, candidate, source_mtime_ms,
                                            env->importer_offset_minutes);

  ImportedAssetFacts rows;
  rows.id = asset_id;
  rows.is_video = is_video;
  rows.original_path = placed->rel;
  rows.hash = hash;
  rows.filename = filename;
  rows.width = facts.width;
  rows.height = facts.height;
  rows.capture_time = capture_time;
  rows.imported_at = imported_at;
  rows.mime_type = mime;
  rows.size_bytes = size_bytes;
  rows.duration_ms = facts.duration_ms;
  // In place, the file whose bytes were hashed, not whatever its path names by now.
  rows.file_mtime_ms = in_library ? source_mtime_ms : file_mtime_ms(placed_path);
  rows.labels = facts.labels;
  rows.thumbs = std::move(thumbs);
  rows.raw_data_damaged = raw_data_damaged;
  if (exif.latitude && exif.longitude) rows.place = builtin_place_finder().place_at(*exif.latitude, *exif.longitude);
  const AsyncMutexGuard turn = co_await env->rows_turn->lock();
  if (!folder->still_at_its_path()) {
    roll_back();
    co_return make_unexpected(gone());
  }
  auto write_rows = [library, rows = std::move(rows), exif = std::move(exif), journal = env->journal]() mutable {
    rows.exif = &exif;
    return import_rows_write(library->pool, rows, journal_clock(*library), journal);
  };
  auto rows_done = co_await run_blocking(std::move(write_rows));
  auto written = blocking_outcome(std::move(rows_done), library->root);
  if (!written) {
    roll_back();
    co_return make_unexpected(written.error());
  }
  if (const auto* existing = std::get_if<AlreadyCatalogued>(&*written)) {
    roll_back();
    co_return ImportEvent(import_events::FileSkipped{source_text, existing->existing.to_string()});
  }
  co_return ImportEvent(import_events::FileImported{asset_id.to_string(), source_text, is_video ? "video" : "photo"});
}

}  // namespace quillory
