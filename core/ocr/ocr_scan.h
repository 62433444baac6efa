#pragma once
// The text recognition module: the detector and line recogniser, the recognised text's rows
// and the text scan. It uses the catalogue, search, decoding, the model runtime, the scan loop
// and the derived results.
//
// The text scan over a library: other computers' answers taken over first, then the pending
// photos and live photos read in batches of 32, oldest import first, each on the background
// compute pool, its answer or failure status stored, and the pass's answers exported after each
// batch.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "core/base/result.h"
#include "core/compute/asio.h"
#include "core/decode/picture_file.h"
#include "core/jobs/cancel_flag.h"
#include "core/library/library.h"
#include "core/ocr/ocr_types.h"
#include "core/ocr/text_engine.h"
#include "core/scan/scan_pass.h"

namespace quillory {

struct OcrScanRequest {
  std::shared_ptr<Library> library;
  ScanRunner runner;
  CancelFlag cancel;
  std::optional<std::int64_t> since;   // only photos imported at or after it
  std::shared_ptr<TextEngine> engine;  // none: the scan slot of the engine cache
  std::shared_ptr<const ImageLoader> loader = std::make_shared<ModelImageLoader>();
};

// The photos finished, or the engine's, the count's or a batch's error text.
asio::awaitable<Result<std::uint32_t, std::string>> ocr_scan_job(OcrScanRequest request, ScanEvents events);

// One photo of the text scan, as it runs on a compute-pool thread: loaded upright, read by the
// engine, its answer sized in the loaded image's pixels.

struct OcrDecodeFailed {
  std::string reason;  // the loader's text
};

using OcrOutcome = std::variant<OcrResult, OcrDecodeFailed, OcrError>;

// The photo is read below the library's `root`, through no link.
OcrOutcome ocr_recognize_photo(const ImageLoader& loader, const std::filesystem::path& root, const std::string& path,
                               std::uint32_t orientation, const TextEngine& engine);

}  // namespace quillory
