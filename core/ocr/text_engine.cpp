#include "core/ocr/text_engine.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/ocr/float_order.h"
#include "core/search/search_text.h"

namespace quillory {

void ocr_reading_order(std::vector<ScoredQuad>& boxes) {
  std::stable_sort(boxes.begin(), boxes.end(), [](const ScoredQuad& a, const ScoredQuad& b) {
    if (float_total_key(a.quad[1]) != float_total_key(b.quad[1])) return float_total_less(a.quad[1], b.quad[1]);
    return float_total_less(a.quad[0], b.quad[0]);
  });
  for (std::size_t i = 1; i < boxes.size(); ++i) {
    for (std::size_t j = i; j >= 1; --j) {
      const Quad& earlier = boxes[j - 1].quad;
      const Quad& later = boxes[j].quad;
      if (!(std::abs(earlier[1] - later[1]) < kSameRowPixels && earlier[0] > later[0])) break;
      std::swap(boxes[j - 1], boxes[j]);
    }
  }
}

std::vector<const Reading*> ocr_line_contenders(const std::vector<Reading>& readings) {
  float best = -std::numeric_limits<float>::max();
  for (const Reading& r : readings) best = std::max(best, r.confidence);
  std::vector<const Reading*> contenders;
  for (const Reading& r : readings) {
    if (best - r.confidence <= kContenderMargin) contenders.push_back(&r);
  }
  std::stable_sort(contenders.begin(), contenders.end(),
                   [](const Reading* a, const Reading* b) { return float_total_less(b->confidence, a->confidence); });
  return contenders;
}

std::vector<const Reading*> ocr_vote(const std::vector<std::vector<Reading>>& lines, std::size_t recognizers) {
  std::vector<std::size_t> votes(recognizers, 0);
  for (const auto& readings : lines) {
    const auto contenders = ocr_line_contenders(readings);
    if (contenders.size() == 1) ++votes[contenders.front()->recognizer];
  }
  std::vector<const Reading*> chosen;
  for (const auto& readings : lines) {
    const auto contenders = ocr_line_contenders(readings);
    const Reading* choice = contenders.front();
    for (std::size_t i = 1; i < contenders.size(); ++i) {
      const Reading* other = contenders[i];
      const std::size_t mine = votes[choice->recognizer];
      const std::size_t theirs = votes[other->recognizer];
      if (mine != theirs) {
        if (theirs > mine) choice = other;
      } else if (!float_total_less(other->confidence, choice->confidence)) {
        choice = other;
      }
    }
    chosen.push_back(choice);
  }
  return chosen;
}

Result<std::vector<OcrLine>, OcrError> TextEngine::recognize(const DecodedImage& image) const {
  auto detected = detector_->detect(image);
  if (!detected) return make_unexpected(std::move(detected.error()));
  std::vector<ScoredQuad> boxes = std::move(*detected);
  ocr_reading_order(boxes);
  std::vector<Quad> quads;
  std::vector<std::vector<Reading>> lines;
  for (const ScoredQuad& box : boxes) {
    const DecodedImage line = ocr_line_crop(image, box.quad);
    std::vector<Reading> readings;
    for (std::size_t i = 0; i < recognizers_.size(); ++i) {
      auto read = recognizers_[i]->recognize(line);
      if (!read) return make_unexpected(std::move(read.error()));
      if (!*read) continue;
      LineReading& reading = **read;
      if (search_trim(reading.text).empty() || !(reading.confidence >= kReadingThreshold)) continue;
      readings.push_back(Reading{i, std::move(reading.text), reading.confidence});
    }
    if (readings.empty()) continue;
    quads.push_back(box.quad);
    lines.push_back(std::move(readings));
  }
  const std::vector<const Reading*> chosen = ocr_vote(lines, recognizers_.size());
  std::vector<OcrLine> out;
  for (std::size_t i = 0; i < chosen.size(); ++i) out.push_back(OcrLine{chosen[i]->text, quads[i], chosen[i]->confidence});
  return out;
}

}  // namespace quillory
