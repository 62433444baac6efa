// The codec of a track as the web names it (RFC 6381 "codecs" parameter), read from the first
// entry of its sample description and that entry's decoder configuration box, so that a web
// view can be asked whether it decodes exactly this stream.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "core/quicktime/box_walk.h"
#include "core/quicktime/sample_codecs.h"

namespace quillory {

namespace {

using quicktime::box_at;
using quicktime::first_child;

// Sample entry headers before their child boxes: the common 8 bytes (reserved, data reference
// index), then the visual entry's 70 bytes or the sound entry's 20 (version 0 layout).
constexpr std::size_t kVisualEntryFields = 78;
constexpr std::size_t kSoundEntryFields = 28;

std::string hex_byte(std::uint8_t value, bool upper) {
  char text[3];
  std::snprintf(text, sizeof text, upper ? "%02X" : "%02x", value);
  return text;
}

// "avc1.PPCCLL": profile, constraint flags and level of the AVC configuration record.
std::optional<std::string> avc_codec(std::string_view type, const ByteWindow& config) {
  if (config.size() < 4) return std::nullopt;
  return std::string(type) + "." + hex_byte(*config.u8(1), true) + hex_byte(*config.u8(2), true) +
         hex_byte(*config.u8(3), true);
}

// "hvc1.<space><profile>.<compatibility, bits reversed>.<tier><level>.<constraints>" from the
// HEVC configuration record; trailing zero constraint bytes are left out.
std::optional<std::string> hevc_codec(std::string_view type, const ByteWindow& config) {
  if (config.size() < 13) return std::nullopt;
  const std::uint8_t first = *config.u8(1);
  const std::uint32_t compatibility = *config.u32(2);
  std::uint32_t reversed = 0;
  for (int bit = 0; bit < 32; ++bit) reversed |= ((compatibility >> bit) & 1u) << (31 - bit);
  const char* spaces[] = {"", "A", "B", "C"};
  std::string codec = std::string(type) + "." + spaces[first >> 6] + std::to_string(first & 0x1F);
  char text[16];
  std::snprintf(text, sizeof text, ".%X.%c%u", reversed, (first & 0x20) != 0 ? 'H' : 'L', *config.u8(12));
  codec += text;
  std::size_t last = 0;
  for (std::size_t i = 0; i < 6; ++i) {
    if (*config.u8(6 + i) != 0) last = i + 1;
  }
  for (std::size_t i = 0; i < last; ++i) codec += "." + hex_byte(*config.u8(6 + i), true);
  return codec;
}

// "av01.<profile>.<level><tier>.<bit depth>" from the AV1 configuration record.
std::optional<std::string> av1_codec(const ByteWindow& config) {
  if (config.size() < 3) return std::nullopt;
  const std::uint8_t second = *config.u8(1);
  const std::uint8_t third = *config.u8(2);
  const unsigned profile = second >> 5;
  const unsigned level = second & 0x1F;
  const bool high_depth = (third & 0x40) != 0;
  const bool twelve_bit = (third & 0x20) != 0;
  const unsigned depth = high_depth ? (twelve_bit ? 12 : 10) : 8;
  char text[32];
  std::snprintf(text, sizeof text, "av01.%u.%02u%c.%02u", profile, level, (third & 0x80) != 0 ? 'H' : 'M', depth);
  return std::string(text);
}

// "vp09.<profile>.<level>.<bit depth>" from the VP codec configuration box (version 1).
std::optional<std::string> vp9_codec(const ByteWindow& config) {
  if (config.size() < 7) return std::nullopt;
  char text[32];
  std::snprintf(text, sizeof text, "vp09.%02u.%02u.%02u", unsigned{*config.u8(4)}, unsigned{*config.u8(5)},
                unsigned{*config.u8(6)} >> 4);
  return std::string(text);
}

// A descriptor of the elementary stream descriptor box: a tag byte, then a length in up to
// four 7-bit groups. Answers the descriptor's body.
std::optional<ByteWindow> descriptor_at(const ByteWindow& bytes, std::size_t at, std::uint8_t tag) {
  if (bytes.u8(at) != tag) return std::nullopt;
  std::size_t length = 0;
  std::size_t offset = at + 1;
  for (int i = 0; i < 4; ++i) {
    const auto part = bytes.u8(offset++);
    if (!part) return std::nullopt;
    length = (length << 7) | (*part & 0x7F);
    if ((*part & 0x80) == 0) return bytes.sub(offset, length);
  }
  return std::nullopt;
}

// "mp4a.<object type>" and, for MPEG-4 audio, ".<audio object type>" ("mp4a.40.2" for AAC-LC).
std::optional<std::string> mp4a_codec(const ByteWindow& esds) {
  const auto es = descriptor_at(esds, 4, 0x03);
  if (!es || es->size() < 3) return std::nullopt;
  const std::uint8_t flags = *es->u8(2);
  std::size_t at = 3;
  if ((flags & 0x80) != 0) at += 2;
  if ((flags & 0x40) != 0) {
    const auto url_length = es->u8(at);
    if (!url_length) return std::nullopt;
    at += 1 + *url_length;
  }
  if ((flags & 0x20) != 0) at += 2;
  const auto decoder = descriptor_at(*es, at, 0x04);
  if (!decoder || decoder->size() < 13) return std::nullopt;
  const std::uint8_t object_type = *decoder->u8(0);
  std::string codec = "mp4a." + hex_byte(object_type, false);
  if (object_type != 0x40) return codec;
  const auto specific = descriptor_at(*decoder, 13, 0x05);
  if (!specific || specific->size() < 1) return codec;
  unsigned audio_object = *specific->u8(0) >> 3;
  if (audio_object == 31) {
    const auto next = specific->u16(0);
    if (!next) return codec;
    audio_object = 32 + ((*next >> 5) & 0x3F);
  }
  return codec + "." + std::to_string(audio_object);
}

// The codec of one sample entry; unknown formats give their four-character code, which no web
// view claims to decode.
std::optional<std::string> entry_codec(std::string_view type, const ByteWindow& entry) {
  const bool sound = type == "mp4a" || type == "Opus" || type == "fLaC" || type == "ac-3" || type == "ec-3";
  const auto children = entry.from(sound ? kSoundEntryFields : kVisualEntryFields);
  if (type == "avc1" || type == "avc3") {
    const auto config = children ? first_child(*children, "avcC") : std::nullopt;
    return config ? avc_codec(type, *config) : std::nullopt;
  }
  if (type == "hvc1" || type == "hev1") {
    const auto config = children ? first_child(*children, "hvcC") : std::nullopt;
    return config ? hevc_codec(type, *config) : std::nullopt;
  }
  if (type == "av01") {
    const auto config = children ? first_child(*children, "av1C") : std::nullopt;
    return config ? av1_codec(*config) : std::nullopt;
  }
  if (type == "vp09") {
    const auto config = children ? first_child(*children, "vpcC") : std::nullopt;
    return config ? vp9_codec(*config) : std::nullopt;
  }
  if (type == "mp4a") {
    const auto esds = children ? first_child(*children, "esds") : std::nullopt;
    return esds ? mp4a_codec(*esds) : std::nullopt;
  }
  if (type == "Opus") return "opus";
  if (type == "fLaC") return "flac";
  return std::string(type);
}

}  // namespace

std::optional<std::string> quicktime_sample_codec(const ByteWindow& stsd) {
  // Version and flags, the entry count, then the entries as boxes.
  const auto entries = stsd.from(8);
  if (!entries) return std::nullopt;
  const auto first = box_at(*entries, 0);
  if (!first) return std::nullopt;
  return entry_codec(first->box.type, first->box.payload);
}

}  // namespace quillory
