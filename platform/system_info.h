#pragma once
// What the machine offers: logical processors usable by this process and physical memory.
#include <cstdint>

namespace quillory::platform {

// The processors this process may run on (its affinity mask), else the hardware's count;
// 0 when neither is known.
unsigned logical_processor_count();

// Total physical memory in bytes; 0 when the system does not report it.
std::uint64_t total_memory_bytes();

}  // namespace quillory::platform
