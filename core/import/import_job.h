#pragma once
// The import module brings picked files and folders into the library: the plan of destination
// folders and names, the placement of each file, its decode, thumbnail and facts, and its rows
// in the catalogue. It uses library, oplog, assets, albums, hash, exif, quicktime, decode,
// media_types, the thumbnails' maker and video.
//
// One import job: the planned files run through the pipeline, a bounded number at once and
// started in plan order, their messages handed on as they come, their outcomes counted, and
// the named groups filed into albums. Adopting a folder drives the same loop with its own
// placements.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/result.h"
#include "core/compute/asio.h"
#include "core/import/import_event.h"
#include "core/import/import_pipeline.h"
#include "core/jobs/cancel_flag.h"
#include "core/library/library.h"
#include "core/library/library_error.h"

namespace quillory {

// Called from any task; must keep the order of its calls and never block for long.
using ImportEventSink = std::function<void(const ImportEvent&)>;

struct ImportJob {
  std::shared_ptr<const Library> library;
  std::shared_ptr<const ImportEnv> env;
  CancelFlag cancel;  // read only: whoever starts the job clears it
  std::shared_ptr<const ImportEventSink> sink;
};

struct ImportJobItem {
  ImportCandidate candidate;
  std::size_t group_index = 0;
};

// Files in flight at once: two per thread of the background and import pools, at least 2.
std::size_t import_permits();

// Sends `started`, runs the items, files the groups that have a name into albums (also after a
// cancel) and sends `finished`. Files not started when the cancel flag was seen count nowhere.
// The library folder is held from the start (unless the environment holds it already): when its
// path no longer leads there, the run starts no more files, keeps what was complete, files it
// into its albums, sends `finished` and ends with FolderGone.
asio::awaitable<Result<ImportStats, LibraryError>> import_items_run(ImportJob job, std::vector<ImportJobItem> items,
                                                                    std::vector<std::optional<std::string>> album_names);

// The picked files and folders copied into the library: `scanning`, the plan (on the blocking
// pool), then the items. Fails, sending nothing, when the library folder does not answer; the
// folder is held from the moment it answered.
asio::awaitable<Result<ImportStats, LibraryError>> import_paths_run(ImportJob job,
                                                                    std::vector<std::filesystem::path> paths);

}  // namespace quillory
