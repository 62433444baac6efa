/*
 * Builds export errors and turns them into text. Each factory sets the kind and the fields that
 * belong to it and leaves the others at their defaults, so a reader must look at the kind first,
 * as the display function does.
 */
#include "core/editor/export/export_error.h"

namespace quillory {

ExportError ExportError::io_at(std::filesystem::path path, IoError error) {
  ExportError e;
  e.kind = Kind::Io;
  e.path = std::move(path);
  e.io = std::move(error);
  return e;
}

ExportError ExportError::decode_failed(DecodeError error) {
  ExportError e;
  e.kind = Kind::Decode;
  e.decode = std::move(error);
  return e;
}

ExportError ExportError::encode_failed(std::string text) {
  ExportError e;
  e.kind = Kind::Encode;
  e.detail = std::move(text);
  return e;
}

ExportError ExportError::render_failed(EditError error) {
  ExportError e;
  e.kind = Kind::Render;
  e.edit = error;
  return e;
}

ExportError ExportError::unsupported(std::string reason) {
  ExportError e;
  e.kind = Kind::Unsupported;
  e.detail = std::move(reason);
  return e;
}

std::string export_error_display(const ExportError& error) {
  switch (error.kind) {
    // The path is not added to this text; a caller that wants to show it takes it from error.path.
    case ExportError::Kind::Io: return "io error during export: " + error.io.text();
    case ExportError::Kind::Decode: return "decode failed for source: " + error.decode.text();
    case ExportError::Kind::Encode: return "encode failed for destination: " + error.detail;
    case ExportError::Kind::Render: return "render failed during export: " + error.edit.message();
    case ExportError::Kind::Unsupported: return "export format not supported in this build: " + error.detail;
  }
  // Reached only if kind holds no listed value; without a default case, compilers can warn when a
  // new kind is not handled.
  return {};
}

}  // namespace quillory
