#pragma once
// The SHA-256 digests the downloads are verified against, all in one place.
//
// The runtime package is the published onnxruntime-node 1.30.0 tarball; its digests are those
// of the real archive and of the library inside it. The model files' digests are PLACEHOLDERS
// until the files the model server publishes are known: no download of a model can succeed
// against them (the check is never skipped), see the README.
#include <string_view>

namespace quillory {

inline constexpr std::string_view kRuntimeLibraryName = "libonnxruntime.so.1";
inline constexpr std::string_view kRuntimeArchiveDigest =
    "6e3390d6b783e7be946fad629292799da28d0b42f84856e50d2c1b0383291e75";
inline constexpr std::string_view kRuntimeLibraryDigest =
    "ffb75a925ba05e47b235bb66e3e3911714a80b328a9c9425539feb204aa32a23";

// The catalogued digest of a model file by its name (a placeholder for now).
std::string_view model_digest(std::string_view file);

}  // namespace quillory
