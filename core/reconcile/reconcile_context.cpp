/*
 * Builds the import environment from a run's context and turns a failed blocking job into a
 * library error.
 */
#include "core/reconcile/reconcile_context.h"

#include <system_error>

namespace quillory {

std::shared_ptr<const ImportEnv> ReconcileContext::import_env() const {
  auto env = std::make_shared<ImportEnv>();
  // Without decoders in the context, each call builds a new default list.
  env->decoders = decoders ? decoders : std::make_shared<const DecoderList>(default_decoders());
  env->importer_offset_minutes = importer_offset_minutes;
  return env;
}

LibraryError blocking_failed(const std::filesystem::path& at, const TaskFailure& failure) {
  return LibraryError::io(at, IoError::with_message(std::errc::io_error, failure.text()));
}

}  // namespace quillory
