#include "core/tags/label_vectors.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <span>

#include "core/base/ascii.h"
#include "core/base/path_text.h"
#include "core/observability/log.h"
#include "core/tags/builtin_tag_data.h"
#include "mlrt/model_catalogue.h"
#include "mlrt/model_store.h"
#include "platform/files.h"

namespace quillory {

namespace {

constexpr std::string_view kInputIds = "input_ids";
constexpr std::string_view kAttentionMask = "attention_mask";
constexpr std::string_view kTextEmbeds = "text_embeds";

Status<std::string> check_signature(const InferenceSession& encoder) {
  const std::vector<std::string>& inputs = encoder.input_names();
  if (std::find(inputs.begin(), inputs.end(), kInputIds) == inputs.end()) {
    return make_unexpected("the scene text encoder has no input `" + std::string(kInputIds) + "`");
  }
  for (const std::string& input : inputs) {
    if (input != kInputIds && input != kAttentionMask) {
      return make_unexpected("the scene text encoder takes an input `" + input + "` besides " +
                             std::string(kInputIds) + " and " + std::string(kAttentionMask));
    }
  }
  const std::vector<std::string>& outputs = encoder.output_names();
  if (std::find(outputs.begin(), outputs.end(), kTextEmbeds) == outputs.end()) {
    return make_unexpected("the scene text encoder has no output `" + std::string(kTextEmbeds) + "`");
  }
  return {};
}

// The prompt's unit vector.
Result<std::vector<float>, std::string> encode_prompt(InferenceSession& encoder, const VocabularyLabel& label,
                                                      const ClipTokenizer& tokenizer) {
  const std::vector<std::int64_t> tokens = tokenizer.encode(label.prompt);
  if (tokens.size() > kClipContext) {
    return make_unexpected("the prompt of the label " + label.id + " is " + std::to_string(tokens.size()) +
                           " tokens long, more than the text encoder's " + std::to_string(kClipContext));
  }
  std::array<std::int64_t, kClipContext> ids{};
  std::array<std::int64_t, kClipContext> mask{};
  std::copy(tokens.begin(), tokens.end(), ids.begin());
  std::fill_n(mask.begin(), tokens.size(), 1);
  static constexpr std::array<std::int64_t, 2> kShape{1, static_cast<std::int64_t>(kClipContext)};
  std::vector<TensorInput> inputs;
  for (const std::string& name : encoder.input_names()) {
    inputs.push_back(TensorInput{kShape, std::span<const std::int64_t>(name == kInputIds ? ids : mask)});
  }
  auto outputs = encoder.run(inputs);
  if (!outputs) return make_unexpected(std::move(outputs.error().text));
  const std::vector<std::string>& names = encoder.output_names();
  const auto at = static_cast<std::size_t>(std::find(names.begin(), names.end(), kTextEmbeds) - names.begin());
  if (at >= outputs->size()) return make_unexpected("missing output tensor `" + std::string(kTextEmbeds) + "`");
  auto values = (*outputs)[at].floats(std::string(kTextEmbeds));
  if (!values) return make_unexpected(std::move(values.error()));
  if (values->size() != kLabelVectorsDim) {
    return make_unexpected("output `" + std::string(kTextEmbeds) + "` holds " + std::to_string(values->size()) +
                           " values, not " + std::to_string(kLabelVectorsDim));
  }
  double squares = 0;
  for (const float v : *values) squares += double(v) * v;
  const double length = std::sqrt(squares);
  if (!std::isfinite(length) || length <= 0) {
    return make_unexpected("the text encoder gave the label " + label.id + " a vector without a length");
  }
  std::vector<float> row;
  row.reserve(values->size());
  for (const float v : *values) row.push_back(static_cast<float>(v / length));
  return row;
}

std::array<std::uint8_t, 32> bytes_of_hex(std::string_view hex) {
  std::array<std::uint8_t, 32> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<std::uint8_t>(hex_digit_value(hex[2 * i]) << 4 | hex_digit_value(hex[2 * i + 1]));
  }
  return bytes;
}

// Whether every row is finite and of unit length, as made here: a file whose values were
// damaged (NaN under an intact header, say) would score no label and make no tag at all.
bool rows_are_unit_vectors(const LabelEmbeddings& vectors) {
  constexpr double kLengthTolerance = 1e-3;
  for (std::size_t row = 0; row < vectors.rows(); ++row) {
    double squares = 0;
    for (std::size_t i = 0; i < vectors.dim; ++i) {
      const float v = vectors.values[row * vectors.dim + i];
      if (!std::isfinite(v)) return false;
      squares += double(v) * v;
    }
    if (std::abs(std::sqrt(squares) - 1.0) > kLengthTolerance) return false;
  }
  return true;
}

// The store's file when it holds this version's unit vectors of every label.
std::shared_ptr<const LabelEmbeddings> stored(const std::filesystem::path& file, std::size_t labels,
                                              const std::array<std::uint8_t, 32>& version) {
  auto bytes = platform::read_file(file, kLabelEmbeddingsHeader + 4 * std::size_t{kLabelVectorsDim} * labels);
  if (!bytes) return nullptr;
  auto parsed = label_embeddings_parse(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
  if (!parsed || parsed->digest != version || parsed->dim != kLabelVectorsDim || parsed->rows() != labels) return nullptr;
  if (!rows_are_unit_vectors(*parsed)) {
    log_warn("quillory::tag", "[tag] the stored label vectors are not unit vectors, so they are made again",
             {LogField{"path", path_text(file)}});
    return nullptr;
  }
  return std::make_shared<const LabelEmbeddings>(std::move(*parsed));
}

}  // namespace

std::array<std::uint8_t, 32> tag_vectors_version_bytes() {
  static const std::array<std::uint8_t, 32> version = bytes_of_hex(tag_vectors_version());
  return version;
}

std::string tag_vectors_version() {
  static const std::string version = sha256_hex(
      "quillory label vectors 1\ntext encoder " + std::string(model_file(kSceneTextModelFile).sha256) +
      "\nvocabulary " + sha256_hex(builtin_vocabulary_text()) + "\nmerges " + sha256_hex(builtin_clip_merges()) + "\n");
  return version;
}

Result<LabelEmbeddings, std::string> label_vectors_compute(InferenceSession& text_encoder, const Vocabulary& vocabulary,
                                                           const ClipTokenizer& tokenizer,
                                                           const std::array<std::uint8_t, 32>& version) {
  if (auto signature = check_signature(text_encoder); !signature) return make_unexpected(std::move(signature.error()));
  LabelEmbeddings vectors;
  vectors.dim = kLabelVectorsDim;
  vectors.digest = version;
  vectors.values.reserve(vocabulary.labels.size() * kLabelVectorsDim);
  for (const VocabularyLabel& label : vocabulary.labels) {
    auto row = encode_prompt(text_encoder, label, tokenizer);
    if (!row) return make_unexpected(std::move(row.error()));
    vectors.values.insert(vectors.values.end(), row->begin(), row->end());
  }
  return vectors;
}

Result<std::shared_ptr<const LabelEmbeddings>, std::string> label_vectors_ready(const std::filesystem::path& store,
                                                                               const std::filesystem::path& text_model,
                                                                               const SessionThreading& threading) {
  const Vocabulary& vocabulary = builtin_vocabulary();
  const std::array<std::uint8_t, 32> version = tag_vectors_version_bytes();
  const std::filesystem::path file = store / kLabelVectorsFile;
  if (auto kept = stored(file, vocabulary.labels.size(), version)) return kept;

  const auto started = std::chrono::steady_clock::now();
  auto session = InferenceSession::open(text_model, threading);
  if (!session) return make_unexpected("inference failed: " + session.error().text);
  auto computed = label_vectors_compute(**session, vocabulary, builtin_clip_tokenizer(), version);
  if (!computed) return make_unexpected(std::move(computed.error()));
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  log_info("quillory::tag", "[tag] computed the label vectors",
           {LogField{"labels", std::to_string(vocabulary.labels.size())}, LogField{"ms", std::to_string(took.count())}});
  // Vectors that cannot be kept still serve this run; the next one computes them again.
  const std::filesystem::path tmp = store / (std::string(kLabelVectorsFile) + ".tmp");
  if (auto written = platform::replace_file(tmp, file, label_embeddings_bytes(*computed)); !written) {
    log_warn("quillory::tag", "[tag] could not store the label vectors",
             {LogField{"path", path_text(file)}, LogField{"err", written.error().text()}});
  }
  return std::make_shared<const LabelEmbeddings>(std::move(*computed));
}

}  // namespace quillory
