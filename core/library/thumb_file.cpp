#include "core/library/thumb_file.h"

#include <webp/decode.h>

#include <optional>
#include <utility>

#include "core/library/library_paths.h"
#include "core/library/new_file.h"
#include "platform/files.h"

namespace quillory {
namespace {

// A thumbnail already in the shared folder may be anyone's file; one this large is not ours.
constexpr std::size_t kThumbFileMaxBytes = 32 << 20;

std::optional<std::pair<std::uint32_t, std::uint32_t>> webp_dimensions(const std::filesystem::path& path) {
  const auto bytes = platform::read_file(path, kThumbFileMaxBytes);
  if (!bytes) return std::nullopt;
  int width = 0;
  int height = 0;
  if (!WebPGetInfo(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size(), &width, &height)) {
    return std::nullopt;
  }
  return std::pair{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

}  // namespace

Result<ThumbFileWritten, LibraryError> thumb_file_write(const std::filesystem::path& root, const ContentHash& hash,
                                                        const VideoThumbPayload& payload) {
  auto path = thumb_file_path(root, hash, payload.size);
  const auto outcome = write_new_file(path, platform::bytes_view(payload.bytes));
  if (!outcome) return make_unexpected(LibraryError::io(path, outcome.error()));
  ThumbFileWritten written{path, payload.size, payload.width, payload.height};
  if (*outcome == NewFileOutcome::AlreadyExisted) {
    if (const auto existing = webp_dimensions(path)) std::tie(written.width, written.height) = *existing;
  }
  return written;
}

}  // namespace quillory
