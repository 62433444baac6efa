#include "app/commands/subject_masks.h"

#include "core/actions/asset_decode.h"
#include "core/actions/asset_source.h"
#include "core/actions/subject_mask_load.h"
#include "core/assets/asset_view.h"
#include "core/compute/task.h"
#include "core/editor/export/image_encode.h"
#include "core/library/library.h"
#include "core/library/library_paths.h"
#include "core/library/share_files.h"
#include "mlrt/model_cache.h"
#include "mlrt/subject_segmenter.h"

namespace quillory {

namespace {

constexpr std::string_view kRuntimeLoadText = "Quillory could not load the ONNX Runtime library";
constexpr std::uint32_t kDetectEdge = 1024;

template <class T>
Result<T, std::string> joined(TaskResult<Result<T, std::string>> ran) {
  if (!ran) return make_unexpected(ran.error().text());
  return std::move(*ran);
}

}  // namespace

AsyncMutex& subject_mask_lock() {
  static AsyncMutex lock;
  return lock;
}

asio::awaitable<Result<std::filesystem::path, std::string>> asset_subject_mask_path(std::shared_ptr<Library> library, Uuid id) {
  auto job = [library = std::move(library), id]() -> Result<std::filesystem::path, std::string> {
    Result<std::optional<ContentHash>, LibraryError> hash = asset_content_hash(*library, id);
    if (!hash) return make_unexpected(hash.error().message());
    if (!*hash) return make_unexpected(asset_not_found_text(id));
    return subject_mask_path(library->root, **hash);
  };
  co_return joined(co_await run_blocking(std::move(job)));
}

asio::awaitable<Result<std::shared_ptr<SubjectSegmenter>, std::string>> subject_segmenter_get() {
  const SessionThreading key = interactive_session_threading();
  co_return co_await subject_segmenter_cache().get_or_load(key, &subject_segmenter_load);
}

asio::awaitable<MaskResult> subject_mask_compute(std::filesystem::path path, std::shared_ptr<SubjectSegmenter> segmenter,
                                                 std::shared_ptr<const DecodedImage> photo) {
  auto job = [path = std::move(path), segmenter = std::move(segmenter), photo = std::move(photo)]() -> MaskResult {
    MaskResult mask = segmenter->segment(*photo);
    if (!mask) return make_unexpected("subject segmentation failed: " + mask.error());
    Result<std::string, std::string> png = png_encode_grey(mask->width, mask->height, mask->pixels);
    if (!png) return make_unexpected("could not encode the mask: " + png.error());
    if (auto stored = write_new_file(path, *png); !stored) {
      return make_unexpected("could not write " + path.string() + ": " + stored.error().message);
    }
    return mask;
  };
  co_return joined(co_await run_blocking(std::move(job)));
}

asio::awaitable<Result<MaskSize, std::string>> subject_detect_run(std::shared_ptr<Library> library, Uuid id) {
  std::shared_ptr<Library> for_path = library;
  Result<std::filesystem::path, std::string> path = co_await asset_subject_mask_path(std::move(for_path), id);
  if (!path) co_return make_unexpected(path.error());
  if (std::optional<MaskSize> stored = stored_mask_dimensions(library->root, *path)) co_return *stored;
  AsyncMutexGuard guard = co_await subject_mask_lock().lock();
  // Another caller may have stored it while this one waited.
  if (std::optional<MaskSize> stored = stored_mask_dimensions(library->root, *path)) co_return *stored;
  Result<std::shared_ptr<SubjectSegmenter>, std::string> segmenter = co_await subject_segmenter_get();
  if (!segmenter) co_return make_unexpected(segmenter.error());
  ImageResult photo = co_await decode_asset_image_scaled(std::move(library), id, kDetectEdge);
  if (!photo) co_return make_unexpected(photo.error());
  auto shared = std::make_shared<const DecodedImage>(std::move(*photo));
  std::filesystem::path target = *path;
  std::shared_ptr<SubjectSegmenter> runner = *segmenter;
  MaskResult mask = co_await subject_mask_compute(std::move(target), std::move(runner), std::move(shared));
  if (!mask) co_return make_unexpected(mask.error());
  co_return MaskSize{mask->width, mask->height};
}

asio::awaitable<MaskResult> subject_mask_load_or_detect(std::shared_ptr<Library> library, Uuid id) {
  std::shared_ptr<Library> for_path = library;
  Result<std::filesystem::path, std::string> path = co_await asset_subject_mask_path(std::move(for_path), id);
  if (!path) co_return make_unexpected(path.error());
  const std::filesystem::path root = library->root;
  std::error_code error;
  if (!std::filesystem::exists(*path, error)) {
    Result<MaskSize, std::string> detected = co_await subject_detect_run(std::move(library), id);
    if (!detected) {
      if (detected.error().starts_with(kRuntimeLoadText)) co_return make_unexpected(detected.error());
      co_return make_unexpected(subject_mask_missing_text());
    }
  }
  auto read = [root, path = *path] { return subject_mask_read(root, path); };
  co_return joined(co_await run_blocking(std::move(read)));
}

asio::awaitable<Result<std::optional<SubjectMask>, std::string>> stack_subject_mask(std::shared_ptr<Library> library,
                                                                                    Uuid id, EditStack stack) {
  if (!edit_stack_uses_subject_mask(stack)) co_return std::optional<SubjectMask>();
  MaskResult mask = co_await subject_mask_load_or_detect(std::move(library), id);
  if (!mask) co_return make_unexpected(subject_mask_missing_text());
  co_return std::optional<SubjectMask>(std::move(*mask));
}

}  // namespace quillory
