#pragma once
// Hands library installation the operation log's sync loop: every installed library gets its
// loop, which the next installation or the exit stops.
namespace quillory {

void library_sync_loop_install();

}  // namespace quillory
