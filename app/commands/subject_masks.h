#pragma once
// The stored subject masks: one grey 1024 x 1024 PNG per photo content under .quillory/masks,
// computed at most once (one computation at a time in the process) and read by the editor's
// masked operations, saved copies and cut-outs.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/compute/async_semaphore.h"
#include "core/compute/asio.h"
#include "core/decode/media_decoder.h"
#include "core/editor/edit_stack.h"
#include "core/editor/mask/subject_mask.h"

namespace quillory {

struct Library;
class SubjectSegmenter;

using MaskResult = Result<SubjectMask, std::string>;
using MaskSize = std::pair<std::uint32_t, std::uint32_t>;

// Held while a missing mask is computed, here and by the cut-out.
AsyncMutex& subject_mask_lock();

// The mask file of the asset's content; "asset {id} not found" without a row.
asio::awaitable<Result<std::filesystem::path, std::string>> asset_subject_mask_path(std::shared_ptr<Library> library, Uuid id);

// The shared segmenter, loaded on first use with the interactive threading.
asio::awaitable<Result<std::shared_ptr<SubjectSegmenter>, std::string>> subject_segmenter_get();

// Segments the photo on the blocking pool and stores the mask (an existing file is kept).
asio::awaitable<MaskResult> subject_mask_compute(std::filesystem::path path, std::shared_ptr<SubjectSegmenter> segmenter,
                                                 std::shared_ptr<const DecodedImage> photo);

// Makes sure the asset's mask is stored; its size.
asio::awaitable<Result<MaskSize, std::string>> subject_detect_run(std::shared_ptr<Library> library, Uuid id);

// The stored mask, computed first when there is none. A failure other than the runtime's load
// text becomes the editor's "run Select Subject again" text.
asio::awaitable<MaskResult> subject_mask_load_or_detect(std::shared_ptr<Library> library, Uuid id);

// None when no operation of the stack uses the mask; every failure is the "run Select Subject
// again" text.
asio::awaitable<Result<std::optional<SubjectMask>, std::string>> stack_subject_mask(std::shared_ptr<Library> library,
                                                                                    Uuid id, EditStack stack);

}  // namespace quillory
