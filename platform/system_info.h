#pragma once
// What the machine offers: logical processors usable by this process, physical memory and the
// computer's name; and how the process gives memory back.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace quillory::platform {

// The processors this process may run on (its affinity mask), else the hardware's count;
// 0 when neither is known.
unsigned logical_processor_count();

// Total physical memory in bytes; 0 when the system does not report it.
std::uint64_t total_memory_bytes();

// How the process's allocator hands memory back to the system.

// Large blocks (file contents, pictures) get pages of their own that go back to the system when
// freed, rather than staying in the allocator's arenas, one per busy thread, for ever. Called
// once, first thing in the program.
void allocator_return_large_blocks();

// Gives back what the arenas hold free after a job that allocated much on many threads.
void release_free_memory();

// Gives the whole pages of a block that its owner has read from the start, up to `read` bytes,
// back to the system long before the block is freed: they hold no memory until written again,
// and read as zeros. `released` is what the call before returned (0 at first); the answer is
// where the pages given back end, from the block's start. Advice only: where the system declines,
// the pages stay as they are.
std::size_t release_read_pages(std::uint8_t* block, std::size_t released, std::size_t read);

// The computer's name as other computers are shown it.

// The host name (gethostname); when it cannot be read or is not valid UTF-8, the configured
// static host name (/etc/hostname); when that fails too, "LocalHost".
std::string computer_name();

// The first candidate that was read, is not empty and is valid UTF-8; else "LocalHost".
std::string first_usable_host_name(std::span<const std::optional<std::string>> candidates);

}  // namespace quillory::platform
