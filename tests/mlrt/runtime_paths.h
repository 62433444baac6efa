#pragma once
// Where the build put the inference runtime and the generated test models.
#include <filesystem>

namespace quillory::testing {

inline const std::filesystem::path kRuntimeFolder =
    std::filesystem::path(QUILLORY_BUILD_DIR) / "onnxruntime/node_modules/onnxruntime-node/bin/napi-v6/linux/x64";
inline const std::filesystem::path kRuntimeTarball =
    std::filesystem::path(QUILLORY_BUILD_DIR) / "onnxruntime/onnxruntime-node-1.30.0.tgz";
inline const std::filesystem::path kTestModels = std::filesystem::path(QUILLORY_BUILD_DIR) / "test-models";

}  // namespace quillory::testing
