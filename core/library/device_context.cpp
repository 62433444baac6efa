#include "core/library/device_context.h"

#include "platform/dirs.h"
#include "platform/host_name.h"

namespace quillory {

Result<std::filesystem::path, LibraryError> local_data_dir() {
  const auto base = platform::local_data_base_dir();
  if (!base) return make_unexpected(LibraryError::local_data_dir_unresolvable());
  return *base / "quillory";
}

Result<std::filesystem::path, LibraryError> thumb_cache_dir() {
  const auto base = platform::cache_base_dir();
  if (!base) return make_unexpected(LibraryError::thumb_cache_dir_unresolvable());
  return *base / "quillory" / "thumbnail-cache";
}

Result<DeviceContext, LibraryError> device_context_new(const std::filesystem::path& local_data_dir,
                                                       std::string_view computer_name) {
  auto identity = device_identity_load_or_create(local_data_dir, computer_name);
  if (!identity) return make_unexpected(identity.error());
  return DeviceContext{local_data_dir, local_data_dir / "thumbnail-cache", std::move(*identity),
                       std::make_shared<SystemClock>(), std::make_shared<SystemVolumeProbe>()};
}

Result<DeviceContext, LibraryError> device_context_build() {
  auto folder = local_data_dir();
  if (!folder) return make_unexpected(folder.error());
  auto context = device_context_new(*folder, platform::computer_name());
  if (!context) return make_unexpected(context.error());
  auto cache = thumb_cache_dir();
  if (!cache) return make_unexpected(cache.error());
  context->thumb_cache_dir = std::move(*cache);
  return context;
}

std::filesystem::path library_catalog_dir(const std::filesystem::path& local_data_dir, const Uuid& library) {
  return local_data_dir / "libraries" / library.to_string();
}

std::filesystem::path library_catalog_path(const std::filesystem::path& local_data_dir, const Uuid& library) {
  return library_catalog_dir(local_data_dir, library) / "catalog.db";
}

}  // namespace quillory
