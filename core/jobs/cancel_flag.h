#pragma once
// The flag a job reads between items: true means stop. Shared by the job, whoever may stop it
// and the application state that hands it out per job kind.
#include <atomic>
#include <memory>

namespace quillory {

using CancelFlag = std::shared_ptr<std::atomic<bool>>;

inline CancelFlag cancel_flag_new() { return std::make_shared<std::atomic<bool>>(false); }

}  // namespace quillory
