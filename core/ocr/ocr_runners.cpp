#include "core/ocr/ocr_runners.h"

#include "core/ocr/detector_input.h"

namespace quillory {

namespace {

std::string shape_text(const std::vector<std::int64_t>& shape) {
  std::string text = "[";
  for (std::size_t i = 0; i < shape.size(); ++i) text += (i == 0 ? "" : ", ") + std::to_string(shape[i]);
  return text + "]";
}

OcrError load_error(const std::filesystem::path& model, const std::string& message) {
  return OcrError{OcrError::Kind::Load, model.string() + ": " + message};
}

}  // namespace

Result<ModelOutput, std::string> ModelRunner::run_single_output(std::span<const float> values,
                                                                std::span<const std::int64_t> shape) {
  std::lock_guard guard(mutex_);
  return session_run_first_output(*session_, shape, values);
}

Result<std::unique_ptr<InferenceSession>, OcrError> ocr_session_open(const std::filesystem::path& model,
                                                                      const SessionThreading& threading) {
  auto session = InferenceSession::open(model, threading);
  if (!session) return make_unexpected(load_error(model, session.error().text));
  return std::move(*session);
}

Result<std::vector<ScoredQuad>, OcrError> OnnxTextDetector::detect(const DecodedImage& image) const {
  auto failed = [](std::string text) { return make_unexpected(OcrError{OcrError::Kind::Detection, std::move(text)}); };
  const DetectorInput input = ocr_det_preprocess(image);
  const std::int64_t shape[4] = {1, 3, input.height, input.width};
  auto output = runner_->run_single_output(input.tensor, shape);
  if (!output) return failed(std::move(output.error()));
  const std::size_t expected = std::size_t{input.width} * input.height;
  if (output->values.size() != expected) {
    return failed("probability map has " + std::to_string(output->values.size()) + " values, expected " +
                  std::to_string(expected));
  }
  return db_boxes_from_map(output->values, input.width, input.height,
                           DbMapping{input.ratio_w, input.ratio_h, image.width, image.height}, params_);
}

Result<std::optional<LineReading>, OcrError> OnnxTextRecognizer::recognize(const DecodedImage& line) const {
  auto failed = [](std::string text) {
    return make_unexpected(OcrError{OcrError::Kind::Recognition, std::move(text)});
  };
  const RecognizerInput input = ocr_rec_preprocess(line);
  const std::int64_t shape[4] = {1, 3, kRecognizerHeight, input.padded_width};
  auto output = runner_->run_single_output(input.tensor, shape);
  if (!output) return failed(std::move(output.error()));
  if (output->shape.size() != 3) {
    return failed("recognizer output has shape " + shape_text(output->shape) + ", expected [1, steps, classes]");
  }
  auto decoded = ctc_greedy_decode(output->values, static_cast<std::size_t>(output->shape[1]),
                                   static_cast<std::size_t>(output->shape[2]), dictionary_);
  if (!decoded) return failed(std::move(decoded.error()));
  return std::move(*decoded);
}

Result<std::shared_ptr<const TextDetector>, OcrError> text_detector_open(const std::filesystem::path& model,
                                                                          const SessionThreading& threading,
                                                                          const DbParams& params) {
  auto session = ocr_session_open(model, threading);
  if (!session) return make_unexpected(std::move(session.error()));
  return std::shared_ptr<const TextDetector>(std::make_shared<OnnxTextDetector>(std::move(*session), params));
}

Result<std::shared_ptr<const OnnxTextRecognizer>, OcrError> text_recognizer_open(const std::filesystem::path& model,
                                                                                  const SessionThreading& threading) {
  auto session = ocr_session_open(model, threading);
  if (!session) return make_unexpected(std::move(session.error()));
  auto characters = (*session)->custom_metadata("character");
  if (!characters) return make_unexpected(load_error(model, characters.error()));
  if (!*characters) {
    return make_unexpected(OcrError{OcrError::Kind::Load, model.string() + " carries no `character` dictionary in its metadata"});
  }
  return std::make_shared<const OnnxTextRecognizer>(std::move(*session), ocr_dictionary_from_metadata(**characters));
}

}  // namespace quillory
