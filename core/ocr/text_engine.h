#pragma once
// The engine that reads all the text of one photo: the detector's lines in reading order, each
// read by every installed language pack's recogniser, and one reading chosen per line by a vote
// among the packs. The engine holds no mutable state; each model runs one inference at a time
// behind its own lock.
#include <memory>
#include <optional>
#include <vector>

#include "core/base/result.h"
#include "core/decode/media_decoder.h"
#include "core/ocr/db_postprocess.h"
#include "core/ocr/line_recognition.h"
#include "core/ocr/ocr_types.h"

namespace quillory {

class TextDetector {
 public:
  virtual ~TextDetector() = default;
  // Scored quads in the photo's pixels; an empty list for a photo without text.
  virtual Result<std::vector<ScoredQuad>, OcrError> detect(const DecodedImage& image) const = 0;
};

class TextRecognizer {
 public:
  virtual ~TextRecognizer() = default;
  // The line's text and confidence, or none when the model saw no character.
  virtual Result<std::optional<LineReading>, OcrError> recognize(const DecodedImage& line) const = 0;
};

inline constexpr float kReadingThreshold = 0.5f;
inline constexpr float kContenderMargin = 0.1f;
inline constexpr float kSameRowPixels = 10.0f;

struct Reading {
  std::size_t recognizer = 0;  // position in the engine's list
  std::string text;
  float confidence = 0.0f;
};

// Sorted by the top-left corner's y then x; boxes whose tops lie within 10 pixels read left to right.
void ocr_reading_order(std::vector<ScoredQuad>& boxes);
// The readings within 0.1 of the best, most confident first (stable).
std::vector<const Reading*> ocr_line_contenders(const std::vector<Reading>& readings);
// Per line the reading of the contender whose recogniser has the most single-contender votes,
// then the higher confidence, then the later recogniser.
std::vector<const Reading*> ocr_vote(const std::vector<std::vector<Reading>>& lines, std::size_t recognizers);

class TextEngine {
 public:
  TextEngine(std::shared_ptr<const TextDetector> detector, std::vector<std::shared_ptr<const TextRecognizer>> recognizers)
      : detector_(std::move(detector)), recognizers_(std::move(recognizers)) {}
  // The photo's lines in reading order (upright image), or the first error of any model.
  Result<std::vector<OcrLine>, OcrError> recognize(const DecodedImage& image) const;
  std::size_t recognizer_count() const { return recognizers_.size(); }

 private:
  std::shared_ptr<const TextDetector> detector_;
  std::vector<std::shared_ptr<const TextRecognizer>> recognizers_;
};

}  // namespace quillory
