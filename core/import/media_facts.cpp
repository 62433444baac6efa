#include "core/import/media_facts.h"

#include <utility>

#include "core/media_types/classify.h"

namespace quillory {
namespace {

using Edges = std::pair<std::optional<std::uint32_t>, std::optional<std::uint32_t>>;

Edges facts_edges(const MediaFactsInput& input, bool is_video) {
  if (input.known_width && input.known_height) return {input.known_width, input.known_height};
  if (is_video && input.movie && input.movie->width && input.movie->height) {
    return {input.movie->width, input.movie->height};
  }
  if (input.decoded_width && input.decoded_height) return {input.decoded_width, input.decoded_height};
  if (input.exif && input.exif->pixel_x_dimension && input.exif->pixel_y_dimension) {
    if (orientation_swaps_edges(input.exif->orientation)) {
      return {input.exif->pixel_y_dimension, input.exif->pixel_x_dimension};
    }
    return {input.exif->pixel_x_dimension, input.exif->pixel_y_dimension};
  }
  return {};
}

}  // namespace

bool orientation_swaps_edges(std::optional<std::uint32_t> orientation) {
  return orientation && *orientation >= 5 && *orientation <= 8;
}

MediaFacts media_facts(const MediaFactsInput& input) {
  const bool is_video = input.format == SourceFormat::Video;
  MediaFacts facts;
  std::tie(facts.width, facts.height) = facts_edges(input, is_video);
  facts.duration_ms = input.movie && input.movie->duration_ms ? input.movie->duration_ms : input.known_duration_ms;

  ClassifyInput classify;
  classify.is_video = is_video;
  classify.filename = input.file_name;
  QuickTimeHints hints;
  if (is_video) {
    if (input.movie) {
      hints = quicktime_capture_hints(*input.movie);
      classify.hints = &hints;
    }
  } else {
    classify.width = facts.width;
    classify.height = facts.height;
    classify.mime_type = input.mime_type;
    if (input.exif) {
      if (input.exif->make) classify.make = *input.exif->make;
      if (input.exif->lens_model) classify.lens_model = *input.exif->lens_model;
      classify.custom_rendered = input.exif->custom_rendered;
      if (input.exif->user_comment) classify.user_comment = *input.exif->user_comment;
    }
  }
  facts.labels = media_types_classify(classify);
  return facts;
}

}  // namespace quillory
