#pragma once
// The labels' vectors, made on this computer: every label's prompt tokenized, run through the
// scene model's text encoder (input_ids and attention_mask, int64 [1, 77], to text_embeds [1,
// 512]) and normalised to unit length, once, then kept in the model store. Their version names
// what they were made from: the text encoder's catalogued digest, the vocabulary file's and the
// tokenizer's merges'. Vectors of another version are made again; tags that other vectors made
// are cleared and made again (tag_availability.h).
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/tags/clip_tokenizer.h"
#include "core/tags/label_embeddings.h"
#include "core/tags/vocabulary.h"
#include "mlrt/session.h"

namespace quillory {

// The vectors' file in the model store.
inline constexpr std::string_view kLabelVectorsFile = "clip-vit-b-32-label-vectors.bin";
inline constexpr std::uint32_t kLabelVectorsDim = 512;

// The SHA-256 of the three digests named above: 32 bytes, and as 64 lower-case hex digits.
std::array<std::uint8_t, 32> tag_vectors_version_bytes();
std::string tag_vectors_version();

// One unit row per label, in vocabulary order, carrying `version`. Fails with a plain reason for
// an encoder without the inputs and output above, a prompt longer than the encoder's context, or
// an output that is not 512 finite values of some length.
Result<LabelEmbeddings, std::string> label_vectors_compute(InferenceSession& text_encoder, const Vocabulary& vocabulary,
                                                           const ClipTokenizer& tokenizer,
                                                           const std::array<std::uint8_t, 32>& version);

// The store's vectors of this version, for the built-in vocabulary; when the store holds none (or
// others, or a damaged file) they are computed with the text encoder at `text_model` and stored
// in their place, under a temporary name first. Blocking.
Result<std::shared_ptr<const LabelEmbeddings>, std::string> label_vectors_ready(const std::filesystem::path& store,
                                                                               const std::filesystem::path& text_model,
                                                                               const SessionThreading& threading);

}  // namespace quillory
