// Reading order, the readings kept per line and the vote among the language packs.
#include "core/ocr/text_engine.h"

#include <gtest/gtest.h>

#include <map>

#include "core/ocr/ocr_scan.h"

namespace quillory {
namespace {

Quad at(float x, float y) { return {x, y, x + 40, y, x + 40, y + 12, x, y + 12}; }

class FixedDetector : public TextDetector {
 public:
  explicit FixedDetector(std::vector<Quad> quads) : quads_(std::move(quads)) {}
  Result<std::vector<ScoredQuad>, OcrError> detect(const DecodedImage&) const override {
    std::vector<ScoredQuad> out;
    for (const Quad& q : quads_) out.push_back({q, 0.9f});
    return out;
  }

 private:
  std::vector<Quad> quads_;
};

// Answers by call order: one entry per line it is asked about.
class ScriptedRecognizer : public TextRecognizer {
 public:
  using Answer = std::variant<std::monostate, LineReading, OcrError>;
  explicit ScriptedRecognizer(std::vector<Answer> answers) : answers_(std::move(answers)) {}
  Result<std::optional<LineReading>, OcrError> recognize(const DecodedImage&) const override {
    const Answer& answer = answers_.at(calls_++);
    if (const auto* error = std::get_if<OcrError>(&answer)) return make_unexpected(*error);
    if (const auto* reading = std::get_if<LineReading>(&answer)) return std::optional<LineReading>(*reading);
    return std::optional<LineReading>();
  }
  mutable std::size_t calls_ = 0;

 private:
  std::vector<Answer> answers_;
};

const DecodedImage kPhoto{std::vector<std::uint8_t>(400 * 300 * 4, 128), 400, 300};

std::vector<std::string> texts(const std::vector<OcrLine>& lines) {
  std::vector<std::string> out;
  for (const OcrLine& line : lines) out.push_back(line.text);
  return out;
}

TEST(ReadingOrder, ReadsRowsLeftToRightWithinTenPixels) {
  std::vector<ScoredQuad> boxes = {{at(300, 50), 1}, {at(200, 50), 1}, {at(100, 50), 1}};
  ocr_reading_order(boxes);
  EXPECT_EQ(boxes[0].quad[0], 100.0f);
  EXPECT_EQ(boxes[2].quad[0], 300.0f);
  boxes = {{at(200, 100), 1}, {at(100, 109.9f), 1}};
  ocr_reading_order(boxes);
  EXPECT_EQ(boxes[0].quad[0], 100.0f);
  boxes = {{at(200, 100), 1}, {at(100, 110), 1}};
  ocr_reading_order(boxes);
  EXPECT_EQ(boxes[0].quad[0], 200.0f);
}

TEST(TextEngine, KeepsPlausibleReadingsAndVotesAmongPacks) {
  auto detector = std::make_shared<FixedDetector>(std::vector<Quad>{at(10, 10), at(10, 40), at(10, 70), at(10, 100), at(10, 130)});
  // Line 1: only the second pack is sure (it earns a vote). Line 2: both close, so the voted
  // pack wins though less confident. Line 3: nobody reads plausibly. Line 4: spaces kept; it
  // votes for the first pack, line 5 for the second.
  auto first = std::make_shared<ScriptedRecognizer>(std::vector<ScriptedRecognizer::Answer>{
      LineReading{"xx", 0.6f}, LineReading{"first", 0.92f}, LineReading{"   ", 0.99f}, LineReading{" ab ", 0.5f}, std::monostate{}});
  auto second = std::make_shared<ScriptedRecognizer>(std::vector<ScriptedRecognizer::Answer>{
      LineReading{"sure", 0.95f}, LineReading{"second", 0.90f}, LineReading{"low", 0.49f}, std::monostate{},
      LineReading{"more", 0.7f}});
  const TextEngine engine(detector, {first, second});
  auto lines = engine.recognize(kPhoto);
  ASSERT_TRUE(lines) << lines.error().message();
  EXPECT_EQ(texts(*lines), (std::vector<std::string>{"sure", "second", " ab ", "more"}));
  EXPECT_EQ((*lines)[2].quad, at(10, 100));
  EXPECT_FLOAT_EQ((*lines)[1].confidence, 0.90f);
}

TEST(TextEngine, CompleteTiesGoToTheLaterPackAndErrorsEndTheCall) {
  std::vector<std::vector<Reading>> tie = {{Reading{0, "a", 0.8f}, Reading{1, "b", 0.8f}, Reading{2, "c", 0.8f}}};
  EXPECT_EQ(ocr_vote(tie, 3).front()->text, "c");

  auto detector = std::make_shared<FixedDetector>(std::vector<Quad>{at(10, 10), at(10, 40), at(10, 70)});
  auto first = std::make_shared<ScriptedRecognizer>(std::vector<ScriptedRecognizer::Answer>{
      LineReading{"a", 0.9f}, LineReading{"b", 0.9f}, LineReading{"c", 0.9f}});
  auto second = std::make_shared<ScriptedRecognizer>(std::vector<ScriptedRecognizer::Answer>{
      LineReading{"a", 0.9f}, LineReading{"b", 0.9f}, OcrError{OcrError::Kind::Recognition, "broken"}});
  auto failed = TextEngine(detector, {first, second}).recognize(kPhoto);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "text recognition failed: broken");

  auto nothing = std::make_shared<FixedDetector>(std::vector<Quad>{});
  auto unused = std::make_shared<ScriptedRecognizer>(std::vector<ScriptedRecognizer::Answer>{});
  auto empty = TextEngine(nothing, {unused}).recognize(kPhoto);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  EXPECT_EQ(unused->calls_, 0u);
}

class FixedLoader : public ImageLoader {
 public:
  Result<DecodedImage, std::string> load(const std::filesystem::path&, const std::string& path,
                                         std::uint32_t orientation) const override {
    if (path == "missing.jpg") return make_unexpected(std::string("No such file"));
    EXPECT_EQ(orientation, 6u);
    return kPhoto;
  }
};

TEST(OcrPhoto, SizesTheAnswerByTheLoadedImageAndSortsFailures) {
  const FixedLoader loader;
  auto detector = std::make_shared<FixedDetector>(std::vector<Quad>{at(10, 10)});
  auto reads = std::make_shared<ScriptedRecognizer>(std::vector<ScriptedRecognizer::Answer>{LineReading{"Hi", 0.8f}});
  const OcrOutcome scanned = ocr_recognize_photo(loader, "/library", "p.jpg", 6, TextEngine(detector, {reads}));
  ASSERT_TRUE(std::holds_alternative<OcrResult>(scanned));
  EXPECT_EQ(std::get<OcrResult>(scanned).source_w, 400u);
  EXPECT_EQ(std::get<OcrResult>(scanned).lines.front().text, "Hi");
  const OcrOutcome missing = ocr_recognize_photo(loader, "/library", "missing.jpg", 6, TextEngine(detector, {reads}));
  EXPECT_EQ(std::get<OcrDecodeFailed>(missing).reason, "No such file");
  auto broken = std::make_shared<ScriptedRecognizer>(
      std::vector<ScriptedRecognizer::Answer>{OcrError{OcrError::Kind::Recognition, "x"}});
  const OcrOutcome failed = ocr_recognize_photo(loader, "/library", "p.jpg", 6, TextEngine(detector, {broken}));
  EXPECT_EQ(std::get<OcrError>(failed).message(), "text recognition failed: x");
}

}  // namespace
}  // namespace quillory
