// Select Subject's commands: the model's status and download, the stored mask (its size, its
// bytes) and the cut-out of the photo's subject onto the clipboard or into a PNG file.
#include <filesystem>

#include "app/commands/editor_commands.h"
#include "app/commands/library_work.h"
#include "app/commands/model_download.h"
#include "app/commands/subject_masks.h"
#include "app/shell/clipboard.h"
#include "core/actions/asset_decode.h"
#include "core/actions/asset_export.h"
#include "core/actions/asset_source.h"
#include "core/actions/editor_preview.h"
#include "core/actions/subject_mask_load.h"
#include "core/base/path_text.h"
#include "core/compute/task.h"
#include "core/editor/export/image_encode.h"
#include "core/library/library.h"
#include "mlrt/model_catalogue.h"
#include "mlrt/model_store.h"
#include "mlrt/subject_segmenter.h"
#include "platform/files.h"

namespace quillory {

namespace {

using ImageOutcome = Result<DecodedImage, std::string>;

// The photo with everything outside the subject made transparent: the mask rasterised at the
// photo's size, then applied as the background removal does.
DecodedImage cutout_apply_mask(DecodedImage photo, const SubjectMask& mask) {
  SubjectMask raster{photo.width, photo.height, std::vector<std::uint8_t>(std::size_t{photo.width} * photo.height)};
  subject_mask_each_pixel(mask, photo.width, photo.height, [&](std::size_t at, float weight) {
    raster.pixels[at / 4] = static_cast<std::uint8_t>(std::clamp(std::round(weight * 255.0f), 0.0f, 255.0f));
  });
  return background_removal_apply(std::move(photo), &raster).value();
}

// "IMG_0001 Subject.png" for IMG_0001.JPG; "Photo Subject.png" when the name has no usable stem.
std::string cutout_file_name(const std::string& filename) {
  const std::string name = export_safe_name(filename);
  std::string stem = name;
  const std::size_t dot = name.rfind('.');
  if (name != ".." && dot != std::string::npos && dot != 0) stem = name.substr(0, dot);
  if (stem.empty() || !utf8_valid(stem) || stem == "export") stem = "Photo";
  return stem + " Subject.png";
}

}  // namespace

namespace {

// The full-size photo and its mask, the mask computed and stored first when there is none.
asio::awaitable<ImageOutcome> subject_cutout_build(std::shared_ptr<Library> library, Uuid id) {
  std::shared_ptr<Library> for_path = library;
  Result<std::filesystem::path, std::string> path = co_await asset_subject_mask_path(std::move(for_path), id);
  if (!path) co_return make_unexpected(path.error());
  const std::filesystem::path root = library->root;
  ImageResult photo = co_await decode_asset_image(std::move(library), id);
  if (!photo) co_return make_unexpected(photo.error());
  auto shared = std::make_shared<DecodedImage>(std::move(*photo));
  MaskResult mask = make_unexpected(std::string());
  std::error_code error;
  if (std::filesystem::exists(*path, error)) {
    mask = subject_mask_read(root, *path);
  } else {
    AsyncMutexGuard guard = co_await subject_mask_lock().lock();
    if (std::filesystem::exists(*path, error)) {
      mask = subject_mask_read(root, *path);
    } else {
      Result<std::shared_ptr<SubjectSegmenter>, std::string> segmenter = co_await subject_segmenter_get();
      if (!segmenter) co_return make_unexpected(segmenter.error());
      std::filesystem::path target = *path;
      std::shared_ptr<SubjectSegmenter> runner = *segmenter;
      std::shared_ptr<const DecodedImage> input = shared;
      mask = co_await subject_mask_compute(std::move(target), std::move(runner), std::move(input));
    }
  }
  if (!mask) co_return make_unexpected(mask.error());
  auto apply = [shared = std::move(shared), mask = std::move(*mask)]() mutable {
    return cutout_apply_mask(std::move(*shared), mask);
  };
  TaskResult<DecodedImage> cut = co_await run_blocking(std::move(apply));
  if (!cut) co_return make_unexpected(cut.error().text());
  co_return std::move(*cut);
}

}  // namespace

asio::awaitable<CommandOutcome> subject_models_status(CommandCall call) {
  static_cast<void>(call);
  // Off the runtime's threads: the first read after a file changed hashes it.
  auto read = []() -> CommandOutcome {
    Result<ModelSet, ModelStoreError> set = subject_model_set();
    if (!set) return make_unexpected(set.error().message());
    const std::vector<ModelFileStatus> files = model_set_status(*set);
    Result<Json, std::string> models = model_status_list_to_json(files);
    if (!models) return make_unexpected(models.error());
    Json answer = Json::object();
    answer["backend"] = "onnx";
    answer["models"] = std::move(*models);
    answer["will_segment"] = model_set_all_published(files);
    return CommandAnswer(std::move(answer));
  };
  auto ran = co_await run_blocking(std::move(read));
  if (!ran) co_return make_unexpected(ran.error().text());
  co_return std::move(*ran);
}

asio::awaitable<CommandOutcome> subject_models_download(CommandCall call) {
  co_return co_await model_download_run(std::move(call), &subject_model_set);
}

asio::awaitable<CommandOutcome> subject_detect(CommandCall call) {
  Result<std::shared_ptr<Library>, std::string> library = call_library(call);
  if (!library) co_return make_unexpected(library.error());
  const Uuid id = call.args.uuid("id");
  Result<MaskSize, std::string> size = co_await subject_detect_run(std::move(*library), id);
  if (!size) co_return make_unexpected(size.error());
  Json answer = Json::object();
  answer["width"] = size->first;
  answer["height"] = size->second;
  co_return CommandAnswer(std::move(answer));
}

asio::awaitable<CommandOutcome> subject_mask(CommandCall call) {
  Result<std::shared_ptr<Library>, std::string> library = call_library(call);
  if (!library) co_return make_unexpected(library.error());
  const Uuid id = call.args.uuid("id");
  MaskResult mask = co_await subject_mask_load_or_detect(std::move(*library), id);
  if (!mask) co_return make_unexpected(mask.error());
  co_return CommandAnswer(sized_pixels_reply(mask->width, mask->height, mask->pixels));
}

asio::awaitable<CommandOutcome> subject_cutout_copy(CommandCall call) {
  Result<std::shared_ptr<Library>, std::string> library = call_library(call);
  if (!library) co_return make_unexpected(library.error());
  const Uuid id = call.args.uuid("id");
  ImageOutcome cut = co_await subject_cutout_build(std::move(*library), id);
  if (!cut) co_return make_unexpected(cut.error());
  shell::ClipboardWrite write = [image = std::make_shared<DecodedImage>(std::move(*cut))](shell::Clipboard& board) {
    return board.write_image(image->pixels, static_cast<int>(image->width), static_cast<int>(image->height));
  };
  Status<std::string> written = co_await shell::clipboard_write_on_main(std::move(write));
  if (!written) co_return make_unexpected(written.error());
  co_return CommandAnswer(Json(nullptr));
}

asio::awaitable<CommandOutcome> subject_cutout_export(CommandCall call) {
  Result<std::shared_ptr<Library>, std::string> library = call_library(call);
  if (!library) co_return make_unexpected(library.error());
  const Uuid id = call.args.uuid("id");
  const std::filesystem::path folder = call.args.text("destDir");
  if (auto checked = export_folder_check(folder); !checked) co_return make_unexpected(checked.error());
  std::shared_ptr<Library> shared = *library;
  auto lookup = [shared, id]() -> Result<std::string, std::string> {
    Result<std::optional<AssetSource>, LibraryError> asset = asset_source_load(*shared, id);
    if (!asset) return make_unexpected(asset.error().message());
    if (!*asset) return make_unexpected(asset_not_found_text(id));
    return cutout_file_name((*asset)->filename);
  };
  TaskResult<Result<std::string, std::string>> name = co_await run_blocking(std::move(lookup));
  if (!name) co_return make_unexpected(name.error().text());
  if (!*name) co_return make_unexpected(name->error());
  ImageOutcome cut = co_await subject_cutout_build(std::move(shared), id);
  if (!cut) co_return make_unexpected(cut.error());
  auto write = [folder, file = **name, image = std::move(*cut)]() -> Result<std::string, std::string> {
    const std::filesystem::path destination = unique_destination_path(folder, file);
    Result<std::string, std::string> png = png_encode_rgba(image);
    if (!png) return make_unexpected(png.error());
    // Created new: a name that appeared meanwhile is never overwritten.
    if (auto written = platform::write_new_file(destination, *png); !written) return make_unexpected(written.error().message);
    return destination.string();
  };
  TaskResult<Result<std::string, std::string>> written = co_await run_blocking(std::move(write));
  if (!written) co_return make_unexpected(written.error().text());
  if (!*written) co_return make_unexpected(written->error());
  if (!utf8_valid(**written)) co_return make_unexpected(std::string("the written path is not valid text"));
  co_return CommandAnswer(Json(**written));
}

}  // namespace quillory
