#pragma once
// What a replicated change is about: an entity key of one of seven kinds, with its canonical
// text form ("asset:<hash>", "member:<album>:<hash>", "setting:<key>", ...) that keys field
// clocks and parked operations.
#include <string>
#include <string_view>
#include <variant>

#include "core/base/content_hash.h"
#include "core/base/result.h"
#include "core/base/uuid.h"

namespace quillory {

enum class DerivedKind { Faces, Ocr, Tags, MediaTypes };

struct AssetKey {
  ContentHash hash;
  bool operator==(const AssetKey&) const = default;
};
struct AlbumKey {
  Uuid id;
  bool operator==(const AlbumKey&) const = default;
};
struct MemberKey {
  Uuid album;
  ContentHash hash;
  bool operator==(const MemberKey&) const = default;
};
struct PersonKey {
  Uuid id;
  bool operator==(const PersonKey&) const = default;
};
struct FaceKey {
  Uuid id;
  bool operator==(const FaceKey&) const = default;
};
struct SettingKey {
  std::string key;  // may be empty and may hold ":", never a NUL (setting_key_valid)
  bool operator==(const SettingKey&) const = default;
};

// A NUL would cut the key short where the catalogue and the interface read it.
inline bool setting_key_valid(std::string_view key) { return key.find('\0') == std::string_view::npos; }
inline constexpr std::string_view kSettingKeyNul = "a setting key holds a NUL character";
struct DerivedKey {
  DerivedKind kind = DerivedKind::Faces;
  bool operator==(const DerivedKey&) const = default;
};

// The alternatives in the order of the kinds.
using EntityKey = std::variant<AssetKey, AlbumKey, MemberKey, PersonKey, FaceKey, SettingKey, DerivedKey>;

enum class EntityKind { Asset, Album, Member, Person, Face, Setting, Derived };

inline EntityKind entity_kind(const EntityKey& key) { return static_cast<EntityKind>(key.index()); }
// "faces", "ocr", "tags", "media_types"
std::string_view derived_kind_name(DerivedKind kind);

// Canonical: lower-case hyphenated UUIDs, lower-case hex hashes.
std::string entity_key_to_string(const EntityKey& key);
// Accepts hashes in either letter case and every UUID form; the error is
// "not an entity key: " followed by the whole text.
Result<EntityKey, std::string> entity_key_parse(std::string_view text);

}  // namespace quillory
