/*
 * Turns the JSON payload of page-made video thumbnails into VideoThumbPayload values. Reading goes
 * from the array to each item, then to its three dimensions and its bytes, and each level adds its
 * place to the error text on the way back up. Reading ends at the first fault, so the caller gets
 * either the complete list or one message.
 */
#include "app/commands/video_thumb_payload.h"

#include <cstdint>
#include <limits>
#include <optional>

namespace quillory {

namespace {

constexpr std::string_view kRecord = "VideoThumbPayload";

std::string type_name(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "boolean";
    case Json::value_t::string:
      return "string";
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "floating point";
  }
}

// The number as an unsigned integer no larger than max, or nothing.
std::optional<std::uint64_t> whole_number(const Json& value, std::uint64_t max) {
  // JSON integers come in a signed and an unsigned form, and both are brought to uint64 here. A
  // negative number must be refused before the cast, which would turn -1 into
  // 18446744073709551615.
  std::uint64_t number = 0;
  if (value.is_number_unsigned()) {
    number = value.get<std::uint64_t>();
  } else if (value.is_number_integer()) {
    const std::int64_t signed_number = value.get<std::int64_t>();
    if (signed_number < 0) return std::nullopt;
    number = static_cast<std::uint64_t>(signed_number);
  } else {
    return std::nullopt;
  }
  if (number > max) return std::nullopt;
  return number;
}

// Keeps the offending integer in the message, as in "invalid value: integer `-1`, expected u32";
// other values are named by type only.
std::string invalid_number(const Json& value, std::string_view expected) {
  if (value.is_number_integer()) {
    return "invalid value: integer `" + value.dump() + "`, expected " + std::string(expected);
  }
  return "invalid type: " + type_name(value) + ", expected " + std::string(expected);
}

Result<std::uint32_t, std::string> dimension(const Json& item, const char* key) {
  const auto found = item.find(key);
  if (found == item.end()) return make_unexpected("missing field `" + std::string(key) + "`");
  const std::optional<std::uint64_t> number = whole_number(*found, std::numeric_limits<std::uint32_t>::max());
  if (!number) return make_unexpected("field `" + std::string(key) + "`: " + invalid_number(*found, "u32"));
  // The cast loses nothing, since whole_number has already limited the value to the uint32 range.
  return static_cast<std::uint32_t>(*number);
}

// Bytes arrive as a JSON array of numbers, and each must lie between 0 and 255.
Result<std::vector<std::uint8_t>, std::string> encoded_bytes(const Json& item) {
  const auto found = item.find("bytes");
  if (found == item.end()) return make_unexpected(std::string("missing field `bytes`"));
  if (!found->is_array())
    return make_unexpected("field `bytes`: invalid type: " + type_name(*found) + ", expected a sequence");
  std::vector<std::uint8_t> bytes;
  bytes.reserve(found->size());
  for (const Json& byte : *found) {
    const std::optional<std::uint64_t> number = whole_number(byte, 255);
    if (!number) return make_unexpected("field `bytes`: " + invalid_number(byte, "u8"));
    bytes.push_back(static_cast<std::uint8_t>(*number));
  }
  return bytes;
}

Result<VideoThumbPayload, std::string> item_read(const Json& item) {
  if (!item.is_object()) {
    return make_unexpected("invalid type: " + type_name(item) + ", expected struct " + std::string(kRecord));
  }
  VideoThumbPayload payload;
  // The pointers refer to fields of the local payload, so each number lands in place, and a
  // failure discards the half-filled item.
  for (auto [key, out] : {std::pair{"size", &payload.size}, {"width", &payload.width}, {"height", &payload.height}}) {
    Result<std::uint32_t, std::string> number = dimension(item, key);
    if (!number) return make_unexpected(std::move(number.error()));
    *out = *number;
  }
  Result<std::vector<std::uint8_t>, std::string> bytes = encoded_bytes(item);
  if (!bytes) return make_unexpected(std::move(bytes.error()));
  payload.bytes = std::move(*bytes);
  return payload;
}

}  // namespace

Result<std::vector<VideoThumbPayload>, std::string> video_thumb_payload_read(const Json& payload) {
  std::vector<VideoThumbPayload> items;
  if (!payload.is_array()) {
    return make_unexpected("invalid type: " + type_name(payload) + ", expected a sequence of " + std::string(kRecord));
  }
  items.reserve(payload.size());
  for (std::size_t i = 0; i < payload.size(); ++i) {
    Result<VideoThumbPayload, std::string> item = item_read(payload[i]);
    // Errors nest from the outside in: a 300 among the first item's bytes gives "element 0: field
    // `bytes`: invalid value: integer `300`, expected u8".
    if (!item) return make_unexpected("element " + std::to_string(i) + ": " + item.error());
    items.push_back(std::move(*item));
  }
  return items;
}

}  // namespace quillory
