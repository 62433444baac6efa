#pragma once
// The tags module: scene labels for photos and videos (the image encoder, the vocabulary and
// themes, the text tokenizer and the labels' vectors made with the text encoder, the scores,
// their rows and queries) and the tag scan. It uses the catalogue, search,
// decoding, the model runtime, the scan loop and the derived results.
//
// The tag scan over a library: other computers' labels taken over first, then the pending
// photos, live photos and videos tagged from their 512-pixel thumbnails in batches of 32, oldest
// import first, each on the background compute pool, and the pass's labels exported after each
// batch.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/base/result.h"
#include "core/compute/asio.h"
#include "core/decode/picture_file.h"
#include "core/jobs/cancel_flag.h"
#include "core/library/library.h"
#include "core/scan/scan_pass.h"
#include "core/tags/image_encoder.h"
#include "core/tags/tag_image_score.h"

namespace quillory {

struct TagScanRequest {
  std::shared_ptr<Library> library;
  ScanRunner runner;
  CancelFlag cancel;
  std::optional<std::int64_t> since;
  std::shared_ptr<TagModel> model;  // none: the scene model cache
  std::shared_ptr<const ImageLoader> loader = std::make_shared<ModelImageLoader>();
};

asio::awaitable<Result<std::uint32_t, std::string>> tag_scan_job(TagScanRequest request, ScanEvents events);

// One asset of the tag scan, as it runs on a compute-pool thread: its 512-pixel thumbnail
// decoded and scored.

struct TagDecodeFailed {
  std::string reason;  // the loader's text
};
struct TagEncodeFailed {
  std::string reason;  // the encoder's text
};

using TagOutcome = std::variant<std::vector<TagScore>, TagDecodeFailed, TagEncodeFailed>;

// The thumbnail is read below the library's `root`, through no link.
TagOutcome tag_thumbnail(const ImageLoader& loader, const std::filesystem::path& root, const std::string& thumbnail,
                         const TagModel& model);

}  // namespace quillory
