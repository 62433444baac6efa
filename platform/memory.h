#pragma once
// How the process's allocator hands memory back to the system.
namespace quillory::platform {

// Large blocks (file contents, pictures) get pages of their own that go back to the system when
// freed, rather than staying in the allocator's arenas, one per busy thread, for ever. Called
// once, first thing in the program.
void allocator_return_large_blocks();

// Gives back what the arenas hold free after a job that allocated much on many threads.
void release_free_memory();

}  // namespace quillory::platform
