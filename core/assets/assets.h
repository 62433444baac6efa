#pragma once
// The catalogue's reads of assets for every screen (the paged grids, the time buckets, one
// asset's record, memories, the map's points, thumbnails) and the user's changes to assets: the
// replicated ones through the op log, and purges. Uses the library, the op log and the text index.
//
// How the catalogue reads report their failures: a value that fails a check or does not decode
// (a cursor, an id column, a month) is an Io error with an empty path, so the interface reads
// "io error at : " and the message. A statement that fails is a LibraryError made from the database's.
#include <string>
#include <system_error>

#include "core/base/io_error.h"
#include "core/library/library_error.h"

namespace quillory {

inline LibraryError invalid_data(std::string message) {
  return LibraryError::io({}, IoError::with_message(std::errc::illegal_byte_sequence, std::move(message)));
}

inline LibraryError invalid_input(std::string message) {
  return LibraryError::io({}, IoError::with_message(std::errc::invalid_argument, std::move(message)));
}

}  // namespace quillory
