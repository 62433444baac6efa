#pragma once
// The scene model's runner: one inference session behind its own mutex, shared by every caller,
// turning a picture into its (unnormalised) image embedding.
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/base/result.h"
#include "core/decode/media_decoder.h"
#include "mlrt/model_cache.h"
#include "mlrt/session.h"

namespace quillory {

class ImageEncoder {
 public:
  virtual ~ImageEncoder() = default;
  virtual Result<std::vector<float>, std::string> encode(const DecodedImage& image) = 0;
};

class OnnxImageEncoder final : public ImageEncoder {
 public:
  explicit OnnxImageEncoder(std::unique_ptr<InferenceSession> session) : session_(std::move(session)) {}
  // Preprocessing runs before the lock; the run and the copy of the first output under it.
  Result<std::vector<float>, std::string> encode(const DecodedImage& image) override;

 private:
  std::mutex mutex_;
  std::unique_ptr<InferenceSession> session_;  // guarded by mutex_
};

inline constexpr const char* kSceneModelFile = "clip-vit-b-32-visual-int8.onnx";

// The runtime's text when the session cannot be made.
Result<std::shared_ptr<ImageEncoder>, std::string> image_encoder_open(const std::filesystem::path& model,
                                                                      const SessionThreading& threading);

// The model store's folder, the runtime made ready, the scene model present and opened.
// Blocking: the cache runs it on a blocking thread.
Result<std::shared_ptr<ImageEncoder>, std::string> tag_encoder_build(const SessionThreading& threading);

// The process's encoder, keyed by its threading.
ModelCache<ImageEncoder>& tag_encoder_cache();

}  // namespace quillory
