#pragma once
// The faces generation: a library-wide version of the face results. A people rescan starts a
// new one (the replicated library setting "faces_generation"); every catalogue records in
// `derived_state` the generation its faces belong to, and one whose record differs from the
// setting throws its face results away before it exchanges faces again.
#include <optional>
#include <string>
#include <string_view>

#include "core/base/json_io.h"
#include "core/base/result.h"
#include "core/db/connection.h"
#include "core/library/library.h"
#include "core/library/library_error.h"
#include "core/oplog/entity_key.h"

namespace quillory {

inline constexpr std::string_view kFacesGenerationSetting = "faces_generation";

// A setting value is a generation only as a JSON string of 1 to 32 hex digits of either case,
// taken exactly as it is.
std::optional<std::string> faces_generation_from_setting(const Json& value);
// The library's generation, from the settings cache. Never fails.
std::optional<std::string> faces_generation_read(const Library& library);

// Makes the catalogue's faces belong to the library's generation: with none, nothing happens;
// when `derived_state` holds another one (or none), every face, embedding and person that no
// operation ever touched goes, every face status becomes pending and the faces marks of
// `derived_exports` go, all in one transaction with the new `derived_state`. Blocking.
Status<LibraryError> faces_generation_ensure(const Library& library);

// Starts a new generation for the whole library (12 lower-case hex digits): the journaled
// setting, then this catalogue's faces marks cleared and its `derived_state` moved to it, so its
// own faces stay. Blocking.
Status<LibraryError> faces_generation_start_new(const Library& library);

// The one faces reset, of the rescans and of a new generation, on the caller's transaction:
// every face not kept and its embedding; every person left without a face that no operation
// ever named (one that someone named, hid, merged or deleted stays); the person names the
// search index held for the photos that lost a face; and the photos left without faces that
// were analysed, with or without faces and in the trash too (a photo restored later would
// otherwise keep a status that says its faces are there), back to pending. A photo that could
// not be decoded has no face to lose and stays so. `kept_faces` is a SELECT of the face ids
// that stay, empty for none.
Status<LibraryError> faces_reset(db::Connection& connection, std::string_view kept_faces = {});

// Inside the caller's transaction.
Status<LibraryError> derived_state_set_generation(db::Connection& connection, std::string_view generation);
// This catalogue's marks of the kind's artifacts, so that its results of the kind are offered to
// the share again.
Status<LibraryError> derived_exports_clear_kind(db::Connection& connection, DerivedKind kind);

}  // namespace quillory
