#pragma once
// One replicated change: this field of this entity now has this value, stamped with a clock.
// Its JSON line is the same text in the outbox, among parked operations and in segment files.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/base/content_hash.h"
#include "core/base/json_io.h"
#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/library/library_error.h"
#include "core/oplog/entity_key.h"
#include "core/oplog/hlc.h"

namespace quillory {

// In their fixed order; the index is the field's number.
enum class OpField {
  Favorite,
  Rating,
  DeletedAt,
  EditStack,
  AlbumName,
  AlbumCover,
  AlbumDeleted,
  AlbumRules,
  AlbumSortOrder,
  AlbumCreatedAt,
  MemberPresent,
  MemberPosition,
  PersonName,
  PersonHidden,
  PersonCoverFace,
  PersonMergedInto,
  PersonDeleted,
  FacePerson,
  Setting,
  ArtifactsWritten,
  FileAdded,
  FileRemoved,
  CopyOf,  // an edited copy's original, by content hash: the copy takes its facts from there
};
inline constexpr std::size_t kOpFieldCount = 23;

enum class OpSource { Automatic, User };  // the index is the precedence of a face assignment

struct FaceAssignment {
  std::optional<Uuid> person_id;  // none: assigned to nobody
  OpSource source = OpSource::Automatic;
  bool operator==(const FaceAssignment&) const = default;
};

// The value in the shape its field prescribes:
//   monostate       no value (only for the fields that allow null: rating, deleted_at,
//                   edit_stack, album_cover, album_rules, person_name, person_cover_face,
//                   person_merged_into, setting)
//   bool            favorite, album_deleted, member_present, person_hidden, person_deleted
//   int64_t         deleted_at, album_sort_order, album_created_at
//   uint64_t        rating (0..4294967295), artifacts_written
//   string          album_name, album_rules, member_position, person_name, file_added, file_removed
//   Uuid            person_cover_face, person_merged_into
//   ContentHash     album_cover, copy_of
//   Json            edit_stack ({"ops": [operation objects]}), setting (any JSON value but null)
//   FaceAssignment  face_person
using OpValue = std::variant<std::monostate, bool, std::int64_t, std::uint64_t, std::string, Uuid, ContentHash, Json,
                             FaceAssignment>;

struct Op {
  Hlc hlc;
  EntityKey entity;
  OpField field = OpField::Favorite;
  OpValue value;
  bool operator==(const Op&) const = default;
};

// What one operation may carry, the same where a line is written and where it is read, so that no
// computer journals what the others refuse: a longer line is refused before it is parsed, a value
// nesting deeper while it is parsed, and a value longer than its field allows once it is read
// (the text of a text field, the compact JSON of a setting). Edit stacks and the other shapes are
// bounded by their shape.
inline constexpr std::size_t kOpLineMaxBytes = std::size_t{1} << 20;
inline constexpr std::size_t kOpValueMaxDepth = 32;
inline constexpr std::size_t kOpTextMaxBytes = std::size_t{64} << 10;     // names, album positions, file paths
inline constexpr std::size_t kOpRulesMaxBytes = std::size_t{256} << 10;   // a smart album's rule text
inline constexpr std::size_t kOpSettingMaxBytes = std::size_t{64} << 10;  // a library setting's JSON

std::string_view op_field_name(OpField field);
std::optional<OpField> op_field_from_name(std::string_view name);
// The kind of entity the field belongs to.
EntityKind op_field_entity_kind(OpField field);
// Compared before the clock: a user's face assignment (1) beats an automatic one (0); every
// other field has 0.
std::uint32_t op_precedence(OpField field, const OpValue& value);
inline std::uint32_t op_precedence(const Op& op) { return op_precedence(op.field, op.value); }

// Why the value does not have its field's shape ("the value of `x` has the wrong shape"), or
// none when it has.
std::optional<std::string> op_value_shape_error(OpField field, const OpValue& value);

// Compact, keys hlc, entity, field, value; no line feed anywhere. OpEncode when the value does
// not have its field's shape.
Result<std::string, LibraryError> op_to_json(const Op& op);
// The error names the first problem; callers treat every error as an undecodable line.
Result<Op, std::string> op_from_json(std::string_view line);

// Operation lines read from other computers' files. They decode like any line, and a line whose
// stamp lies more than a day ahead of this computer's clock is refused as undecodable: its
// device's clock is wrong, and taking the stamp in would let it win every comparison.

// The error names the first problem; a stamp too far ahead is also logged as a warning that
// names the device, so that its clock can be put right.
Result<Op, std::string> received_op_decode(std::string_view line, std::int64_t now_ms);

}  // namespace quillory
