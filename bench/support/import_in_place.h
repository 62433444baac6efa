#pragma once
// One import run of files already under a library root, catalogued in place into a catalogue of
// its own, without the journal, as the import benchmarks measure it.
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/compute/task.h"
#include "core/import/import_job.h"
#include "core/library/catalog.h"
#include "core/library/device_context.h"

namespace quillory::bench {

// The run's counts (all zero when the run itself failed); `failure` gets the first file's failure,
// or the run's.
inline ImportStats import_in_place_run(const std::filesystem::path& root, const std::vector<std::filesystem::path>& files,
                                       const std::filesystem::path& catalogue, std::shared_ptr<std::string> failure) {
  auto pool = catalog_initialize(catalogue).value();
  auto library = std::make_shared<Library>(root, false, pool, Manifest{3, Uuid::new_v4()},
                                           DeviceIdentity{Uuid::new_v4(), "bench"}, std::make_shared<SystemClock>(),
                                           nullptr);
  auto env = std::make_shared<ImportEnv>();
  env->decoders = std::make_shared<const DecoderList>(default_decoders());
  env->journal = false;
  auto mutex = std::make_shared<std::mutex>();
  auto sink = std::make_shared<const ImportEventSink>([failure, mutex](const ImportEvent& event) {
    const auto* failed = std::get_if<import_events::FileFailed>(&event);
    std::lock_guard lock(*mutex);
    if (failed != nullptr && failure->empty()) *failure = failed->path + ": " + failed->error;
  });
  ImportJob job{library, env, cancel_flag_new(), sink};
  std::vector<ImportJobItem> items;
  for (const std::filesystem::path& file : files) {
    ImportJobItem item;
    item.candidate.source_path = file;
    items.push_back(std::move(item));
  }
  auto stats = block_on(import_items_run(std::move(job), std::move(items), {}));
  library.reset();
  std::filesystem::remove(catalogue);
  if (stats && !*stats && failure->empty()) *failure = stats->error().message();
  return stats && *stats ? **stats : ImportStats{};
}

}  // namespace quillory::bench
