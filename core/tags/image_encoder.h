#pragma once
// The scene model's runner: one inference session behind its own mutex, shared by every caller,
// turning a picture into its (unnormalised) image embedding, the model's output `image_embeds`;
// and the scene model as the tag pass uses it, that encoder with the labels' vectors made from
// the model's text encoder.
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/decode/media_decoder.h"
#include "core/tags/label_embeddings.h"
#include "mlrt/model_cache.h"
#include "mlrt/session.h"

namespace quillory {

class ImageEncoder {
 public:
  virtual ~ImageEncoder() = default;
  virtual Result<std::vector<float>, std::string> encode(const DecodedImage& image) = 0;
};

inline constexpr std::string_view kImageEmbedsOutput = "image_embeds";

class OnnxImageEncoder final : public ImageEncoder {
 public:
  // The session must declare the output `image_embeds`.
  explicit OnnxImageEncoder(std::unique_ptr<InferenceSession> session);
  // Preprocessing runs before the lock; the run and the copy of `image_embeds` under it.
  Result<std::vector<float>, std::string> encode(const DecodedImage& image) override;

 private:
  std::mutex mutex_;
  std::unique_ptr<InferenceSession> session_;  // guarded by mutex_
  std::size_t output_ = 0;                     // the position of `image_embeds` among the outputs
};

// "inference failed: " and the runtime's text when the session cannot be made; a model without
// the output `image_embeds` is refused with a plain reason.
Result<std::shared_ptr<ImageEncoder>, std::string> image_encoder_open(const std::filesystem::path& model,
                                                                      const SessionThreading& threading);

struct TagModel {
  std::shared_ptr<ImageEncoder> encoder;
  std::shared_ptr<const LabelEmbeddings> labels;  // one row per built-in label
};

// The model store's folder, the runtime made ready, both files of the scene model present and
// verified, the image encoder opened and the labels' vectors read from the store or computed
// there. Blocking: the cache runs it on a blocking thread.
Result<std::shared_ptr<TagModel>, std::string> tag_model_build(const SessionThreading& threading);

// The process's scene model, keyed by its threading.
ModelCache<TagModel>& tag_model_cache();

}  // namespace quillory
