#include "core/decode/rawlink_loader.h"

namespace quillory {

Status<std::string> rawlink_set_thread_limit(unsigned /*threads*/) {
  return make_unexpected(std::string("the RAW bridge is not loaded"));
}

}  // namespace quillory
