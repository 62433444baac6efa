#pragma once
// The text detector and the language packs' recognisers on their model sessions. Each runner
// keeps its session behind its own mutex, held only while the model runs and its output is
// copied out; preparing inputs and decoding run outside it.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "core/base/result.h"
#include "core/ocr/text_engine.h"
#include "mlrt/session.h"

namespace quillory {

class ModelRunner {
 public:
  explicit ModelRunner(std::unique_ptr<InferenceSession> session) : session_(std::move(session)) {}
  // The first declared output of one run on one input; the error is a plain message.
  Result<ModelOutput, std::string> run_single_output(std::span<const float> values, std::span<const std::int64_t> shape);
  const InferenceSession& session() const { return *session_; }

 private:
  std::mutex mutex_;
  std::unique_ptr<InferenceSession> session_;  // guarded by mutex_
};

// Load errors read "{path}: {message}".
Result<std::unique_ptr<InferenceSession>, OcrError> ocr_session_open(const std::filesystem::path& model,
                                                                      const SessionThreading& threading);

class OnnxTextDetector final : public TextDetector {
 public:
  OnnxTextDetector(std::unique_ptr<InferenceSession> session, DbParams params)
      : runner_(std::make_unique<ModelRunner>(std::move(session))), params_(params) {}
  Result<std::vector<ScoredQuad>, OcrError> detect(const DecodedImage& image) const override;

 private:
  std::unique_ptr<ModelRunner> runner_;
  DbParams params_;
};

class OnnxTextRecognizer final : public TextRecognizer {
 public:
  OnnxTextRecognizer(std::unique_ptr<InferenceSession> session, std::vector<std::string> dictionary)
      : runner_(std::make_unique<ModelRunner>(std::move(session))), dictionary_(std::move(dictionary)) {}
  Result<std::optional<LineReading>, OcrError> recognize(const DecodedImage& line) const override;
  const std::vector<std::string>& dictionary() const { return dictionary_; }

 private:
  std::unique_ptr<ModelRunner> runner_;
  std::vector<std::string> dictionary_;
};

Result<std::shared_ptr<const TextDetector>, OcrError> text_detector_open(const std::filesystem::path& model,
                                                                          const SessionThreading& threading,
                                                                          const DbParams& params);
// The session and the character dictionary from the model's "character" metadata.
Result<std::shared_ptr<const OnnxTextRecognizer>, OcrError> text_recognizer_open(const std::filesystem::path& model,
                                                                                  const SessionThreading& threading);

}  // namespace quillory
