#include "core/reconcile/reconcile_context.h"

namespace quillory {

std::shared_ptr<const ImportEnv> ReconcileContext::import_env() const {
  auto env = std::make_shared<ImportEnv>();
  env->decoders = decoders ? decoders : std::make_shared<const DecoderList>(default_decoders());
  env->importer_offset_minutes = importer_offset_minutes;
  return env;
}

}  // namespace quillory
