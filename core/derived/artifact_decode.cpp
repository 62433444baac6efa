#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "core/derived/artifact.h"
#include "core/derived/cbor_reader.h"

namespace quillory {

namespace {

constexpr std::size_t kReserveBytes = 1024 * 1024;
constexpr std::uint8_t kNull = 0xF6;
constexpr std::uint8_t kUndefined = 0xF7;

CborError wrong_type(std::string_view expected, const CborHead& head) {
  return "expected " + std::string(expected) + ", found " + cbor_initial_text(head.initial);
}

// Every number of an artifact is finite: the catalogue stores NaN as NULL, which its columns
// refuse, and an infinity as a similarity or box means nothing. Such a file is not taken over.
template <class T>
Result<T, CborError> finite(T value) {
  if (!std::isfinite(value)) return make_unexpected("a number that is not finite");
  return value;
}

Result<double, CborError> read_f64(const CborHead& head) {
  if (head.initial != 0xFB) return make_unexpected(wrong_type("a 64-bit float", head));
  return finite(std::bit_cast<double>(head.argument));
}

Result<float, CborError> read_f32(const CborHead& head) {
  if (head.initial != 0xFA) return make_unexpected(wrong_type("a 32-bit float", head));
  return finite(std::bit_cast<float>(static_cast<std::uint32_t>(head.argument)));
}

Result<bool, CborError> read_bool(const CborHead& head) {
  if (head.initial == 0xF4) return false;
  if (head.initial == 0xF5) return true;
  return make_unexpected(wrong_type("a boolean", head));
}

bool is_absent(const CborHead& head) { return head.initial == kNull || head.initial == kUndefined; }

Result<Uuid, CborError> read_uuid(CborReader& in, const CborHead& head) {
  auto raw = in.bytes_after(head);
  if (!raw) return make_unexpected(raw.error());
  std::array<std::uint8_t, 16> bytes{};
  if (raw->size() != bytes.size()) return make_unexpected("a UUID of " + std::to_string(raw->size()) + " bytes");
  std::copy(raw->begin(), raw->end(), bytes.begin());
  return Uuid(bytes);
}

Result<ArtifactOutcome, CborError> read_outcome(CborReader& in, const CborHead& head) {
  auto token = in.text_after(head);
  if (!token) return make_unexpected(token.error());
  for (auto outcome : {ArtifactOutcome::Done, ArtifactOutcome::DecodeFailed, ArtifactOutcome::ProcessingFailed}) {
    if (*token == artifact_outcome_token(outcome)) return outcome;
  }
  return make_unexpected("an unknown outcome " + *token);
}

// A definite array of exactly `count` items.
Status<CborError> check_fixed(const CborHead& head, std::uint64_t count, std::string_view name) {
  if (head.major != 4) return make_unexpected(wrong_type("an array", head));
  if (head.indefinite || head.argument != count) {
    return make_unexpected(std::string(name) + " is not an array of exactly " + std::to_string(count) + " items");
  }
  return {};
}

// A sequence of any length, definite or ended by a break. Room is reserved for no more than
// what 1 MiB holds, so a damaged count costs only what really arrives.
template <class T, class Element>
Result<std::vector<T>, CborError> read_sequence(CborReader& in, const CborHead& head, Element element) {
  if (head.major != 4) return make_unexpected(wrong_type("an array", head));
  if (auto entered = in.enter(); !entered) return make_unexpected(entered.error());
  std::vector<T> items;
  if (!head.indefinite) items.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(head.argument, kReserveBytes / sizeof(T))));
  for (std::uint64_t i = 0; head.indefinite || i < head.argument; ++i) {
    if (head.indefinite) {
      auto end = in.take_break();
      if (!end) return make_unexpected(end.error());
      if (*end) break;
    }
    auto item_head = in.head();
    if (!item_head) return make_unexpected(item_head.error());
    auto item = element(*item_head);
    if (!item) return make_unexpected(item.error());
    items.push_back(std::move(*item));
  }
  in.leave();
  return items;
}

// A map with text keys: `field(index, head)` reads the value of keys[index]; other keys are
// passed over with their values. Each known key at most once; all but the optional ones needed.
template <class Field>
Status<CborError> read_record(CborReader& in, const CborHead& head, std::span<const std::string_view> keys,
                              std::uint32_t optional, Field field) {
  if (head.major != 5) return make_unexpected(wrong_type("a map", head));
  if (auto entered = in.enter(); !entered) return entered;
  std::uint32_t seen = 0;
  for (std::uint64_t i = 0; head.indefinite || i < head.argument; ++i) {
    if (head.indefinite) {
      auto end = in.take_break();
      if (!end) return make_unexpected(end.error());
      if (*end) break;
    }
    auto key_head = in.head();
    if (!key_head) return make_unexpected(key_head.error());
    auto key = in.text_after(*key_head);
    if (!key) return make_unexpected(key.error());
    const auto known = std::find(keys.begin(), keys.end(), *key);
    if (known == keys.end()) {
      if (auto skipped = in.skip(); !skipped) return make_unexpected(skipped.error());
      continue;
    }
    const auto bit = std::uint32_t{1} << (known - keys.begin());
    if (seen & bit) return make_unexpected("a duplicate field " + *key);
    seen |= bit;
    auto value_head = in.head();
    if (!value_head) return make_unexpected(value_head.error());
    if (auto read = field(static_cast<std::size_t>(known - keys.begin()), *value_head); !read) return read;
  }
  in.leave();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const auto bit = std::uint32_t{1} << i;
    if (!(seen & bit) && !(optional & bit)) return make_unexpected("a missing field " + std::string(keys[i]));
  }
  return {};
}

template <class T>
Status<CborError> assign(Result<T, CborError> value, T& target) {
  if (!value) return make_unexpected(value.error());
  target = std::move(*value);
  return {};
}

Result<ArtifactFace, CborError> read_face(CborReader& in, const CborHead& head) {
  static constexpr std::string_view kKeys[] = {"id", "bbox", "quality", "person_id", "assigned_by_user", "embedding"};
  ArtifactFace face;
  auto read = read_record(in, head, kKeys, 0b001100, [&](std::size_t key, const CborHead& value) -> Status<CborError> {
    switch (key) {
      case 0:
        return assign(read_uuid(in, value), face.id);
      case 1: {
        if (auto fixed = check_fixed(value, 4, "bbox"); !fixed) return fixed;
        if (auto entered = in.enter(); !entered) return entered;
        for (double& coordinate : face.bbox) {
          auto item = in.head();
          if (!item) return make_unexpected(item.error());
          if (auto done = assign(read_f64(*item), coordinate); !done) return done;
        }
        in.leave();
        return {};
      }
      case 2:
        if (is_absent(value)) return {};
        {
          auto quality = read_f64(value);
          if (!quality) return make_unexpected(quality.error());
          face.quality = *quality;
          return {};
        }
      case 3:
        if (is_absent(value)) return {};
        {
          auto person = read_uuid(in, value);
          if (!person) return make_unexpected(person.error());
          face.person_id = *person;
          return {};
        }
      case 4:
        return assign(read_bool(value), face.assigned_by_user);
      default:
        return assign(read_sequence<float>(in, value, &read_f32), face.embedding);
    }
  });
  if (!read) return make_unexpected(read.error());
  return face;
}

Result<ArtifactOcrLine, CborError> read_line(CborReader& in, const CborHead& head) {
  static constexpr std::string_view kKeys[] = {"text", "confidence", "quad_json"};
  ArtifactOcrLine line;
  auto read = read_record(in, head, kKeys, 0, [&](std::size_t key, const CborHead& value) -> Status<CborError> {
    if (key == 0) return assign(in.text_after(value), line.text);
    if (key == 1) return assign(read_f64(value), line.confidence);
    return assign(in.text_after(value), line.quad_json);
  });
  if (!read) return make_unexpected(read.error());
  return line;
}

Result<ArtifactTag, CborError> read_tag(CborReader& in, const CborHead& head) {
  static constexpr std::string_view kKeys[] = {"label_id", "probability"};
  ArtifactTag tag;
  auto read = read_record(in, head, kKeys, 0, [&](std::size_t key, const CborHead& value) -> Status<CborError> {
    if (key == 0) return assign(in.text_after(value), tag.label_id);
    return assign(read_f64(value), tag.probability);
  });
  if (!read) return make_unexpected(read.error());
  return tag;
}

Result<std::uint32_t, CborError> read_dimension(const CborHead& head) {
  if (head.major != 0 || head.width > 4) return make_unexpected(wrong_type("an unsigned integer of at most 32 bits", head));
  return static_cast<std::uint32_t>(head.argument);
}

Result<MediaType, CborError> read_media_type(CborReader& in, const CborHead& head) {
  auto token = in.text_after(head);
  if (!token) return make_unexpected(token.error());
  auto type = media_type_from_token(*token);
  if (!type) return make_unexpected("an unknown media type " + *token);
  return *type;
}

Result<Artifact, CborError> read_faces(CborReader& in, const CborHead& head) {
  static constexpr std::string_view kKeys[] = {"outcome", "faces"};
  FacesArtifact body;
  auto read = read_record(in, head, kKeys, 0, [&](std::size_t key, const CborHead& value) -> Status<CborError> {
    if (key == 0) return assign(read_outcome(in, value), body.outcome);
    return assign(read_sequence<ArtifactFace>(in, value, [&](const CborHead& h) { return read_face(in, h); }),
                  body.faces);
  });
  if (!read) return make_unexpected(read.error());
  return Artifact(std::move(body));
}

Result<Artifact, CborError> read_ocr(CborReader& in, const CborHead& head) {
  static constexpr std::string_view kKeys[] = {"outcome", "source", "lines"};
  OcrArtifact body;
  auto read = read_record(in, head, kKeys, 0, [&](std::size_t key, const CborHead& value) -> Status<CborError> {
    if (key == 0) return assign(read_outcome(in, value), body.outcome);
    if (key == 1) {
      if (auto fixed = check_fixed(value, 2, "source"); !fixed) return fixed;
      if (auto entered = in.enter(); !entered) return entered;
      for (std::uint32_t& dimension : body.source) {
        auto item = in.head();
        if (!item) return make_unexpected(item.error());
        if (auto done = assign(read_dimension(*item), dimension); !done) return done;
      }
      in.leave();
      return {};
    }
    return assign(read_sequence<ArtifactOcrLine>(in, value, [&](const CborHead& h) { return read_line(in, h); }),
                  body.lines);
  });
  if (!read) return make_unexpected(read.error());
  return Artifact(std::move(body));
}

Result<Artifact, CborError> read_tags(CborReader& in, const CborHead& head) {
  static constexpr std::string_view kKeys[] = {"outcome", "tags", "search_text", "vectors"};
  TagsArtifact body;
  auto read = read_record(in, head, kKeys, 0b1000, [&](std::size_t key, const CborHead& value) -> Status<CborError> {
    if (key == 0) return assign(read_outcome(in, value), body.outcome);
    if (key == 1) {
      return assign(read_sequence<ArtifactTag>(in, value, [&](const CborHead& h) { return read_tag(in, h); }),
                    body.tags);
    }
    if (key == 2) return assign(in.text_after(value), body.search_text);
    if (is_absent(value)) return {};
    auto vectors = in.text_after(value);
    if (!vectors) return make_unexpected(vectors.error());
    body.vectors = std::move(*vectors);
    return {};
  });
  if (!read) return make_unexpected(read.error());
  // An asset holds a label once: a second one could not be stored.
  std::vector<std::string_view> labels;
  for (const auto& tag : body.tags) labels.push_back(tag.label_id);
  std::sort(labels.begin(), labels.end());
  if (auto twice = std::adjacent_find(labels.begin(), labels.end()); twice != labels.end()) {
    return make_unexpected("the label " + std::string(*twice) + " twice");
  }
  return Artifact(std::move(body));
}

Result<Artifact, CborError> read_media_types(CborReader& in, const CborHead& head) {
  static constexpr std::string_view kKeys[] = {"media_types"};
  MediaTypesArtifact body;
  auto read = read_record(in, head, kKeys, 0, [&](std::size_t, const CborHead& value) -> Status<CborError> {
    return assign(read_sequence<MediaType>(in, value, [&](const CborHead& h) { return read_media_type(in, h); }),
                  body.media_types);
  });
  if (!read) return make_unexpected(read.error());
  return Artifact(std::move(body));
}

Result<Artifact, CborError> read_artifact(CborReader& in) {
  auto outer = in.head();
  if (!outer) return make_unexpected(outer.error());
  if (outer->initial != 0xA1) return make_unexpected(wrong_type("a map of one entry", *outer));
  if (auto entered = in.enter(); !entered) return make_unexpected(entered.error());
  auto name_head = in.head();
  if (!name_head) return make_unexpected(name_head.error());
  auto name = in.text_after(*name_head);
  if (!name) return make_unexpected(name.error());
  auto body_head = in.head();
  if (!body_head) return make_unexpected(body_head.error());
  Result<Artifact, CborError> body = make_unexpected("an unknown variant " + *name);
  if (*name == derived_variant_name(DerivedKind::Faces)) body = read_faces(in, *body_head);
  if (*name == derived_variant_name(DerivedKind::Ocr)) body = read_ocr(in, *body_head);
  if (*name == derived_variant_name(DerivedKind::Tags)) body = read_tags(in, *body_head);
  if (*name == derived_variant_name(DerivedKind::MediaTypes)) body = read_media_types(in, *body_head);
  in.leave();
  return body;
}

}  // namespace

std::string ArtifactReadError::text() const {
  return "not a readable " + std::string(derived_variant_name(expected)) + " artifact: " + message;
}

Result<Artifact, ArtifactReadError> artifact_decode(DerivedKind kind, std::span<const std::uint8_t> bytes) {
  CborReader in(bytes);
  auto artifact = read_artifact(in);
  if (!artifact) return make_unexpected(ArtifactReadError{kind, artifact.error()});
  if (artifact_kind(*artifact) != kind) {
    return make_unexpected(
        ArtifactReadError{kind, "it holds " + std::string(derived_variant_name(artifact_kind(*artifact)))});
  }
  return std::move(*artifact);
}

}  // namespace quillory
