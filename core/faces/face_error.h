#pragma once
// The face pipeline's errors, with the texts the log and the scan statuses show.
#include <string>

#include "core/base/uuid.h"
#include "core/db/db_error.h"

namespace quillory::faces {

struct FaceError {
  enum class Kind { Database, Detector, Embedder, FaceVec, Decode, Alignment, Io, Stopped };
  Kind kind = Kind::Database;
  std::string detail;  // the carried error's text
  Uuid asset;          // Decode and Alignment only

  FaceError() = default;
  FaceError(Kind kind_, std::string detail_, const Uuid& asset_) : kind(kind_), detail(std::move(detail_)), asset(asset_) {}
  // A database failure: Database with the error's text.
  explicit FaceError(const db::DbError& error) : FaceError(Kind::Database, error.text(), {}) {}

  static FaceError database(std::string text) { return {Kind::Database, std::move(text), {}}; }
  static FaceError detector(std::string text) { return {Kind::Detector, std::move(text), {}}; }
  static FaceError embedder(std::string text) { return {Kind::Embedder, std::move(text), {}}; }
  static FaceError face_vec(std::string text) { return {Kind::FaceVec, std::move(text), {}}; }
  static FaceError decode(const Uuid& asset, std::string text) { return {Kind::Decode, std::move(text), asset}; }
  static FaceError alignment(const Uuid& asset) { return {Kind::Alignment, {}, asset}; }
  static FaceError stopped(std::string text) { return {Kind::Stopped, std::move(text), {}}; }

  std::string display() const;
};

// "dimension mismatch: expected {}, got {}".
std::string face_vec_dimension_mismatch(std::size_t expected, std::size_t found);

}  // namespace quillory::faces
