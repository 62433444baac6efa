/*
 * Converts entity keys to their canonical text and back. The text is a kind word, a colon and a
 * rest whose form depends on the kind; two word tables indexed by enum value serve both
 * directions. Parsing finds the word, hands the rest to parse_rest, and turns a failure at either
 * step into the same error.
 */
#include "core/oplog/entity_key.h"

#include "core/base/overloaded.h"

#include <array>
#include <optional>

namespace quillory {
namespace {

// Must follow the order of EntityKind and of the EntityKey alternatives, because positions are
// cast to kinds and back. Changing a word would also cut off the field clocks and parked
// operations already stored under it.
constexpr std::array<std::string_view, 7> kKindWords{"asset", "album", "member", "person", "face", "setting", "derived"};
// In the order of DerivedKind: "tags" at index 2 is DerivedKind::Tags.
constexpr std::array<std::string_view, 4> kDerivedNames{"faces", "ocr", "tags", "media_types"};

std::optional<EntityKey> parse_rest(EntityKind kind, std::string_view rest) {
  switch (kind) {
    case EntityKind::Asset:
      if (auto hash = ContentHash::from_hex(rest)) return AssetKey{*hash};
      return std::nullopt;
    case EntityKind::Album:
      if (auto id = Uuid::parse(rest)) return AlbumKey{*id};
      return std::nullopt;
    case EntityKind::Member: {
      // A UUID holds no colon, so the first one ends the album id and whatever follows must be the
      // hash.
      const auto colon = rest.find(':');
      if (colon == std::string_view::npos) return std::nullopt;
      auto album = Uuid::parse(rest.substr(0, colon));
      auto hash = ContentHash::from_hex(rest.substr(colon + 1));
      if (!album || !hash) return std::nullopt;
      return MemberKey{*album, *hash};
    }
    case EntityKind::Person:
      if (auto id = Uuid::parse(rest)) return PersonKey{*id};
      return std::nullopt;
    case EntityKind::Face:
      if (auto id = Uuid::parse(rest)) return FaceKey{*id};
      return std::nullopt;
    case EntityKind::Setting:
      // The rest is taken whole: "setting:a:b" gives the key "a:b" and "setting:" the empty key.
      if (!setting_key_valid(rest)) return std::nullopt;
      return SettingKey{std::string(rest)};
    case EntityKind::Derived:
      for (std::size_t i = 0; i < kDerivedNames.size(); ++i) {
        if (rest == kDerivedNames[i]) return DerivedKey{static_cast<DerivedKind>(i)};
      }
      return std::nullopt;
  }
  return std::nullopt;
}


// "asset", "album", "member", "person", "face", "setting", "derived"
std::string_view entity_kind_word(EntityKind kind) { return kKindWords[static_cast<std::size_t>(kind)]; }

}  // namespace

std::string_view derived_kind_name(DerivedKind kind) { return kDerivedNames[static_cast<std::size_t>(kind)]; }

std::string entity_key_to_string(const EntityKey& key) {
  // There is no catch-all lambda, so a new kind of key fails to compile here until it gets its
  // text form.
  const std::string rest = std::visit(
      Overloaded{
          [](const AssetKey& k) { return k.hash.to_hex(); },
          [](const AlbumKey& k) { return k.id.to_string(); },
          [](const MemberKey& k) { return k.album.to_string() + ":" + k.hash.to_hex(); },
          [](const PersonKey& k) { return k.id.to_string(); },
          [](const FaceKey& k) { return k.id.to_string(); },
          [](const SettingKey& k) { return k.key; },
          [](const DerivedKey& k) { return std::string(derived_kind_name(k.kind)); },
      },
      key);
  return std::string(entity_kind_word(entity_kind(key))) + ":" + rest;
}

Result<EntityKey, std::string> entity_key_parse(std::string_view text) {
  // Splits at the first colon, leaving later ones to the rest, where member and setting keys may
  // hold them.
  const auto colon = text.find(':');
  if (colon != std::string_view::npos) {
    const auto word = text.substr(0, colon);
    for (std::size_t i = 0; i < kKindWords.size(); ++i) {
      if (word != kKindWords[i]) continue;
      if (auto key = parse_rest(static_cast<EntityKind>(i), text.substr(colon + 1))) return std::move(*key);
      // The words are distinct, so once one matches, a bad rest cannot fit another kind.
      break;
    }
  }
  return make_unexpected("not an entity key: " + std::string(text));
}

}  // namespace quillory
