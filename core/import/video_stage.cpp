#include "core/import/video_stage.h"

#include "core/compute/run_background.h"
#include "core/compute/task.h"
#include "core/import/import_jobs.h"
#include "core/observability/log.h"
#include "core/video/ffmpeg_run.h"

namespace quillory {
namespace {
constexpr std::string_view kLogTarget = "quillory::import";
}  // namespace

asio::awaitable<VideoStageResult> import_video_stage(VideoInput video, OneshotReceiver<ContentHash> hash,
                                                     std::filesystem::path library_root, std::int64_t imported_at) {
  VideoStageResult result;
  const auto ffmpeg = ffmpeg_locate();
  if (!ffmpeg) {
    log_warn(kLogTarget, "[import] no ffmpeg binary found; " + video.shown + " imports without thumbnails");
    co_return result;
  }
  // Named locals before they are awaited: GCC 12 frees a closure made inside co_await twice.
  auto extract = [ffmpeg = *ffmpeg, video = std::move(video)] {
    return video_frame_extract(ffmpeg, video, kImportPreviewEdge);
  };
  auto extracted = co_await run_blocking(std::move(extract));
  if (!extracted) {
    log_warn(kLogTarget, "[import] video frame extraction panicked: " + extracted.error().text());
    co_return result;
  }
  if (!*extracted) {
    log_warn(kLogTarget, "[import] video frame extraction failed: " + extracted->error());
    result.frame_error = extracted->error();
    co_return result;
  }
  result.frame = std::move(**extracted);
  // The pixels go to the thumbnail; the frame's facts stay for the rows.
  auto encode = [image = std::move(result.frame->image)]() mutable { return import_thumb_job(std::move(image)); };
  auto thumb = co_await compute_run_on_import_pool(std::move(encode));
  if (!thumb || !*thumb) {
    result.thumb_error = "thumbs failed: " + (!thumb ? thumb.error().text() : thumb->error());
    co_return result;
  }
  auto hashed = co_await hash.receive();
  if (!hashed) co_return result;
  // The thumbnail's flush to the disk holds a blocking thread, not a runtime one.
  auto write = [library_root, hash = *hashed, made = std::move(**thumb), imported_at] {
    return thumb_row_write(library_root, hash, made, imported_at);
  };
  auto written = co_await run_blocking(std::move(write));
  if (!written) {
    result.thumb_error = "thumb write failed: " + written.error().text();
    co_return result;
  }
  auto& row = *written;
  if (!row) {
    result.thumb_error = "thumb write failed: " + row.error().message();
    co_return result;
  }
  result.thumbs.push_back(std::move(*row));
  co_return result;
}

}  // namespace quillory
