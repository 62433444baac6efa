#pragma once
// One file from its first bytes to one outcome: a new asset, a restored one, content already
// catalogued, no media, or a failure with its reason. Nothing is left half-done: a placed copy
// is undone when a later step fails, and the rows come last, in one transaction.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "core/base/content_hash.h"
#include "core/base/result.h"
#include "core/compute/asio.h"
#include "core/compute/async_semaphore.h"
#include "core/compute/byte_budget.h"
#include "core/decode/decoder_registry.h"
#include "core/hash/read_only_file.h"
#include "core/import/import_event.h"
#include "core/import/placement.h"
#include "core/library/library.h"
#include "core/library/library_error.h"

namespace quillory {

struct ImportCandidate {
  std::optional<std::int64_t> capture_hint_ms;  // used only when the file's EXIF has no capture time
  Placement placement = placements::InPlace{};
  std::filesystem::path source_path;
  // When the caller hashed the file already: the hash, with the stamp the file had while its
  // bytes gave it. A file whose stamp has moved since is hashed again.
  struct Hashed {
    ContentHash hash;
    FileStamp stamp;
  };
  std::optional<Hashed> hashed;
};

// The bytes that the files of one run may hold in memory at once (their contents and decoded
// buffers, as guessed before they are read).
inline constexpr std::uint64_t kImportBytesInFlight = std::uint64_t{192} << 20;

struct ImportEnv {
  std::shared_ptr<const DecoderList> decoders;
  std::shared_ptr<ByteBudget> memory = std::make_shared<ByteBudget>(kImportBytesInFlight);
  // The files of a run write their rows one at a time: one that waits for its turn sleeps on the
  // runtime, where waiting for the catalogue's write lock would hold a runtime thread that the
  // commands the user waits for need.
  std::shared_ptr<AsyncMutex> rows_turn = std::make_shared<AsyncMutex>();
  std::int32_t importer_offset_minutes = 0;  // east of UTC
  bool journal = true;                       // journal the new file's path for other computers
  // The library folder an import job opened at its start; each file of a caller without one
  // (a reconcile, a saved copy) opens it when it is to be placed.
  std::shared_ptr<const LibraryFolder> library_folder;
  // The run's cancel: once true, a picture's decode that has begun stops at its next rows, tiles
  // or bands, and one not begun does not begin; the file fails with kImportCancelledText.
  std::shared_ptr<const std::atomic<bool>> cancel;
};

inline constexpr std::string_view kImportCancelledText = "the import was cancelled";

// The library and environment are shared with the other files of the run. FolderGone when the
// library's path no longer leads to the folder the file was to be placed in: nothing of the file
// is left behind.
asio::awaitable<Result<ImportEvent, LibraryError>> import_pipeline_run(ImportCandidate candidate,
                                                                       std::shared_ptr<const Library> library,
                                                                       std::shared_ptr<const ImportEnv> env);

}  // namespace quillory
