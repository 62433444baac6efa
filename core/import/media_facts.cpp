/*
 * Gathered metadata is condensed here into what is recorded about an imported file. media_facts
 * settles the size first, because the classifier is given that size for stills, then the duration
 * and the labels. mime_type_for and exif_values_text work independently of it and of each other,
 * and nothing here keeps state between calls.
 */
#include "core/import/media_facts.h"

#include <array>
#include <string>
#include <utility>

#include "core/decode/image_signature.h"
#include "core/import/file_names.h"
#include "core/media_types/classify.h"

namespace quillory {
namespace {

using Edges = std::pair<std::optional<std::uint32_t>, std::optional<std::uint32_t>>;

// Each source counts only when it has both edges, so a width from one is never paired with a
// height from another. The order is the caller's size, the movie's for videos, the decoder's, then
// EXIF; without a full pair both stay empty.
Edges facts_edges(const MediaFactsInput& input, bool is_video) {
  if (input.known_width && input.known_height) return {input.known_width, input.known_height};
  if (is_video && input.movie && input.movie->width && input.movie->height) {
    return {input.movie->width, input.movie->height};
  }
  if (input.decoded_width && input.decoded_height) return {input.decoded_width, input.decoded_height};
  if (input.exif && input.exif->pixel_x_dimension && input.exif->pixel_y_dimension) {
    // The EXIF dimensions are swapped to match the turned picture: 4000 by 3000 with orientation 6
    // gives 3000 by 4000. The sources above are returned as they come.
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
  // Unlike the edges, the duration prefers the movie's own value over the caller's.
  facts.duration_ms = input.movie && input.movie->duration_ms ? input.movie->duration_ms : input.known_duration_ms;

  ClassifyInput classify;
  classify.is_video = is_video;
  classify.filename = input.file_name;
  // Declared outside the branch because classify keeps a pointer to it, which must stay valid
  // until media_types_classify has run.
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

namespace {

// The keys must be lower case, since video_type lowers only the file's extension before comparing.
constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kVideoTypes = {{
    {"mov", "video/quicktime"},  {"mp4", "video/mp4"},    {"m4v", "video/x-m4v"},     {"mkv", "video/x-matroska"},
    {"webm", "video/webm"},      {"avi", "video/x-msvideo"}, {"mts", "video/mp2t"},   {"m2ts", "video/mp2t"},
    {"3gp", "video/3gpp"},       {"3g2", "video/3gpp2"},  {"mpg", "video/mpeg"},      {"mpeg", "video/mpeg"},
    {"wmv", "video/x-ms-wmv"},
}};

std::string_view video_type(std::string_view file_name) {
  std::string extension(split_name(file_name).extension);
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // An extension that is missing from the table, or a name without one, falls through to
  // video/quicktime.
  for (const auto& [ext, type] : kVideoTypes) {
    if (ext == extension) return type;
  }
  return "video/quicktime";
}

}  // namespace

std::string_view mime_type_for(SourceFormat format, Bytes head, std::string_view file_name) {
  switch (format) {
    case SourceFormat::JpegPng: return has_png_signature(head) ? "image/png" : "image/jpeg";
    case SourceFormat::WebP: return "image/webp";
    case SourceFormat::Avif: return "image/avif";
    case SourceFormat::Jxl: return "image/jxl";
    case SourceFormat::Gif: return "image/gif";
    case SourceFormat::Ico: return "image/x-icon";
    case SourceFormat::Svg: return "image/svg+xml";
    case SourceFormat::Tiff: return "image/tiff";
    case SourceFormat::Bmp: return "image/bmp";
    case SourceFormat::Raw: return "image/x-raw";
    case SourceFormat::Heic: return "image/heic";
    case SourceFormat::Video: return video_type(file_name);
  }
  // Reached only by a value outside the cases above; leaving out a default lets compilers warn
  // when a new format has no case.
  return "application/octet-stream";
}

namespace {

// The recursion shares one output string, so a space is added only when some text already stands
// before the piece. {"a": ["x", 2], "b": ""} gives "x 2".
void append_pieces(const Json& value, std::string& out) {
  const auto add = [&](const std::string& piece) {
    if (!out.empty()) out += ' ';
    out += piece;
  };
  if (value.is_string()) {
    if (const auto& text = value.get_ref<const std::string&>(); !text.empty()) add(text);
  } else if (value.is_number()) {
    // dump() suits numbers, but it would put quotes around strings, so those are read directly
    // above.
    add(value.dump());
  } else if (value.is_array() || value.is_object()) {
    for (const auto& element : value) append_pieces(element, out);
  }
}

}  // namespace

std::string exif_values_text(const Json& fields) {
  std::string out;
  append_pieces(fields, out);
  // Only the outer ends are trimmed; white space inside or between values stays. A text of nothing
  // but white space becomes empty.
  const auto first = out.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string::npos) return {};
  const auto last = out.find_last_not_of(" \t\r\n\f\v");
  return out.substr(first, last - first + 1);
}

}  // namespace quillory
