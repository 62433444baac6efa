#pragma once
// Size, duration and media-type labels of an imported file, from what the pipeline gathered.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/json_io.h"
#include "core/decode/media_decoder.h"
#include "core/exif/exif_data.h"
#include "core/media_types/media_type.h"
#include "core/quicktime/quicktime_info.h"

namespace quillory {

struct MediaFactsInput {
  SourceFormat format = SourceFormat::JpegPng;
  const ExifData* exif = nullptr;
  // The movie facts of a video, read from its file by the bounded reader; absent otherwise.
  const QuickTimeInfo* movie = nullptr;
  std::optional<std::uint32_t> decoded_width;   // the decoder's source size
  std::optional<std::uint32_t> decoded_height;
  std::optional<std::uint32_t> known_width;     // the caller's, when it has them
  std::optional<std::uint32_t> known_height;
  std::optional<std::uint64_t> known_duration_ms;
  std::string_view mime_type;
  std::string_view file_name;
};

struct MediaFacts {
  std::optional<std::uint64_t> duration_ms;
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
  MediaTypeSet labels;
};

MediaFacts media_facts(const MediaFactsInput& input);

// EXIF orientations 5 to 8 turn the picture a quarter, so its width and height trade places.
bool orientation_swaps_edges(std::optional<std::uint32_t> orientation);

// The MIME type the catalogue records for an imported file.
// JPEG and PNG share a format, so the first bytes tell them apart; videos go by extension.
std::string_view mime_type_for(SourceFormat format, Bytes head, std::string_view file_name);

// The EXIF values as one searchable text.
// Every value of the map in key order (arrays element by element, objects value by value),
// one space apart; null, booleans and empty strings add nothing.
std::string exif_values_text(const Json& fields);

}  // namespace quillory
