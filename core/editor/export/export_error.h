#pragma once
// Why an edited image could not be rendered or written.
#include <filesystem>
#include <string>

#include "core/base/io_error.h"
#include "core/decode/media_decoder.h"
#include "core/editor/edit_error.h"

namespace quillory {

struct ExportError {
  enum class Kind { Io, Decode, Encode, Render, Unsupported };
  Kind kind = Kind::Io;
  std::filesystem::path path;  // Io: the file concerned
  IoError io;                  // Io
  DecodeError decode;          // Decode
  std::string detail;          // Encode: the encoder's text; Unsupported: the reason
  EditError edit;              // Render

  static ExportError io_at(std::filesystem::path path, IoError error);
  static ExportError decode_failed(DecodeError error);
  static ExportError encode_failed(std::string text);
  static ExportError render_failed(EditError error);
  static ExportError unsupported(std::string reason);
};

std::string export_error_display(const ExportError& error);

}  // namespace quillory
