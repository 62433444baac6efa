#include "platform/memory.h"

#include <malloc.h>

namespace quillory::platform {

namespace {
// Above this, a block is mapped on its own; below it, arenas serve as before.
constexpr int kOwnPagesFromBytes = 1 << 20;
}  // namespace

void allocator_return_large_blocks() {
  // A fixed threshold also stops glibc from raising it after each large free, which is what
  // let decoded pictures pile up in the arenas.
  ::mallopt(M_MMAP_THRESHOLD, kOwnPagesFromBytes);
}

void release_free_memory() { ::malloc_trim(0); }

}  // namespace quillory::platform
