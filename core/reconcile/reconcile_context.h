#pragma once
// What every reconcile run is given: the library, the import pipeline's decoders for new files,
// the importing computer's time-zone offset, where its progress goes and its cancel flag.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "core/compute/task_failure.h"
#include "core/decode/decoder_registry.h"
#include "core/import/import_pipeline.h"
#include "core/library/library.h"
#include "core/library/library_error.h"
#include "core/reconcile/reconcile_report.h"

namespace quillory {

struct ReconcileContext {
  std::shared_ptr<Library> library;
  std::shared_ptr<const DecoderList> decoders;  // the registry's default list when empty
  std::int32_t importer_offset_minutes = 0;     // east of UTC, for the capture times of new files
  ReconcileSink sink;                           // may be empty
  std::shared_ptr<const std::atomic<bool>> cancel;  // none: the run is never cancelled

  void send(const ReconcileProgress& message) const {
    if (sink) sink(message);
  }
  bool cancel_requested() const { return cancel && cancel->load(); }

  // The import pipeline's environment for the files a run indexes in place.
  std::shared_ptr<const ImportEnv> import_env() const;
};

// The error of a reconcile step whose job on the blocking pool did not finish.
LibraryError blocking_failed(const std::filesystem::path& at, const TaskFailure& failure);

}  // namespace quillory
