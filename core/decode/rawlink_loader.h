#pragma once
// The program's side of the RAW bridge library: found at run time, bound by name.
#include <string>

#include "core/base/result.h"

namespace quillory {

// Hands the decode thread limit to the bridge; fails when the bridge is not loaded or refuses.
Status<std::string> rawlink_set_thread_limit(unsigned threads);

}  // namespace quillory
