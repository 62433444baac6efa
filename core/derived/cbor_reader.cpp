#include "core/derived/cbor_reader.h"

#include <cstdio>

#include "core/base/path_text.h"

namespace quillory {

namespace {

constexpr std::uint8_t kBreak = 0xFF;
constexpr std::uint8_t kInfoIndefinite = 31;

CborError ended_early() { return "the input ended early"; }

}  // namespace

std::string cbor_initial_text(std::uint8_t initial) {
  char text[24];
  std::snprintf(text, sizeof text, "initial byte 0x%02x", initial);
  return text;
}

Result<std::uint64_t, CborError> CborReader::big_endian(int width) {
  if (bytes_.size() - at_ < static_cast<std::size_t>(width)) return make_unexpected(ended_early());
  std::uint64_t value = 0;
  for (int i = 0; i < width; ++i) value = (value << 8) | bytes_[at_++];
  return value;
}

Result<CborHead, CborError> CborReader::head() {
  if (at_ >= bytes_.size()) return make_unexpected(ended_early());
  CborHead head;
  head.initial = bytes_[at_++];
  head.major = static_cast<std::uint8_t>(head.initial >> 5);
  const std::uint8_t info = head.initial & 0x1F;
  if (info < 24) {
    head.argument = info;
    return head;
  }
  if (info <= 27) {
    head.width = 1 << (info - 24);
    auto argument = big_endian(head.width);
    if (!argument) return make_unexpected(argument.error());
    head.argument = *argument;
    return head;
  }
  // Indefinite lengths exist for strings, arrays and maps; 31 in major type 7 is the break.
  if (info == kInfoIndefinite && head.major >= 2 && head.major <= 5) {
    head.indefinite = true;
    return head;
  }
  return make_unexpected("a malformed item, " + cbor_initial_text(head.initial));
}

Result<bool, CborError> CborReader::take_break() {
  if (at_ >= bytes_.size()) return make_unexpected(ended_early());
  if (bytes_[at_] != kBreak) return false;
  ++at_;
  return true;
}

Result<std::string, CborError> CborReader::string_after(const CborHead& head) {
  std::string out;
  auto append = [&](std::uint64_t length) -> Status<CborError> {
    if (bytes_.size() - at_ < length) return make_unexpected(ended_early());
    out.append(reinterpret_cast<const char*>(bytes_.data() + at_), static_cast<std::size_t>(length));
    at_ += static_cast<std::size_t>(length);
    return {};
  };
  if (!head.indefinite) {
    if (auto done = append(head.argument); !done) return make_unexpected(done.error());
    return out;
  }
  for (;;) {
    auto end = take_break();
    if (!end) return make_unexpected(end.error());
    if (*end) return out;
    auto chunk = this->head();
    if (!chunk) return make_unexpected(chunk.error());
    if (chunk->major != head.major || chunk->indefinite) {
      return make_unexpected("a string chunk of another type, " + cbor_initial_text(chunk->initial));
    }
    if (auto done = append(chunk->argument); !done) return make_unexpected(done.error());
  }
}

Result<std::string, CborError> CborReader::text_after(const CborHead& head) {
  if (head.major != 3) return make_unexpected("expected a text, found " + cbor_initial_text(head.initial));
  auto text = string_after(head);
  if (!text) return text;
  if (!utf8_valid(*text)) return make_unexpected(CborError("a text that is not valid UTF-8"));
  return text;
}

Result<std::vector<std::uint8_t>, CborError> CborReader::bytes_after(const CborHead& head) {
  if (head.major != 2) return make_unexpected("expected a byte string, found " + cbor_initial_text(head.initial));
  auto raw = string_after(head);
  if (!raw) return make_unexpected(raw.error());
  return std::vector<std::uint8_t>(raw->begin(), raw->end());
}

Status<CborError> CborReader::enter() {
  if (budget_ == 0) return make_unexpected(CborError("items nested deeper than 255 levels"));
  --budget_;
  return {};
}

Result<CborHead, CborError> CborReader::skip() {
  auto head = this->head();
  if (!head) return head;
  if (auto skipped = skip_after(*head); !skipped) return make_unexpected(skipped.error());
  return head;
}

Status<CborError> CborReader::skip_after(const CborHead& head) {
  switch (head.major) {
    case 0:
    case 1:
      return {};
    case 2:
    case 3: {
      auto contents = string_after(head);
      if (!contents) return make_unexpected(contents.error());
      return {};
    }
    case 4:
    case 5: {
      if (auto entered = enter(); !entered) return entered;
      const std::uint64_t per_entry = head.major == 5 ? 2 : 1;
      for (std::uint64_t i = 0; head.indefinite || i < head.argument; ++i) {
        if (head.indefinite) {
          auto end = take_break();
          if (!end) return make_unexpected(end.error());
          if (*end) break;
        }
        for (std::uint64_t j = 0; j < per_entry; ++j) {
          auto item = skip();
          if (!item) return make_unexpected(item.error());
        }
      }
      leave();
      return {};
    }
    case 6: {
      if (auto entered = enter(); !entered) return entered;
      auto item = skip();
      if (!item) return make_unexpected(item.error());
      leave();
      return {};
    }
    default:
      // Simple values and floats: the head read their following bytes already.
      return {};
  }
}

}  // namespace quillory
