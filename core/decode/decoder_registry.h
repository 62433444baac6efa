#pragma once
// The ordered list of decoders and the entry points that decode a file's bytes through it.
#include <memory>
#include <vector>

#include "core/decode/media_decoder.h"

namespace quillory {

// Immutable once built; callers that decode many files share one list behind a shared pointer.
using DecoderList = std::vector<std::unique_ptr<const MediaDecoder>>;

// A fresh list, in the order that decides ties between recognisers.
DecoderList default_decoders();

// The first decoder of the list whose probe answers from the content alone, else the first
// whose probe answers at all (by the name); null when none does.
const MediaDecoder* choose_decoder(const DecoderList& decoders, Bytes bytes, std::string_view path);

// The full picture through the first decoder that takes the file.
DecodeResult decode_image(Bytes bytes, std::string_view path);
// The same choice of decoder, its sized preview.
PreviewResult decode_image_preview(Bytes bytes, std::string_view path, std::uint32_t max_edge);
// The same choice of decoder, its fitted decode (MediaDecoder::decode_full_fitted); none also
// when no decoder takes the file.
std::optional<PreviewResult> decode_image_fitted(Bytes bytes, std::string_view path, std::uint32_t max_edge,
                                                 std::uint32_t orientation);

}  // namespace quillory
