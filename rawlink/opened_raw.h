#pragma once
// One LibRaw processor over the bridge's own copy of a file's bytes, every read of which comes
// from memory in a known state, and the checks that tell a file whose image data is missing,
// cut short or corrupt from one LibRaw develops.
//
// LibRaw 0.20 reads some of its buffers as malloc left them: the processor's decoder scratch
// (the Panasonic bit reader's page, among others), the raw image of a file whose image data is
// missing or cut short, and the tail of a read past the end of the file. A decode then depended
// on what the heap held before: one file decoding fully once and failing with an I/O error the
// next time, or developing to different pixels. Here all three start out zeroed. LibRaw then
// develops such a file all the same, to black or to noise: the checks say so instead.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <libraw/libraw.h>
#include <tl/expected.hpp>

#include "rawlink/boundary.h"

namespace quillory::rawlink {

class OpenedRaw {
 public:
  OpenedRaw(const std::uint8_t* data, std::size_t len);
  ~OpenedRaw();
  OpenedRaw(const OpenedRaw&) = delete;
  OpenedRaw& operator=(const OpenedRaw&) = delete;

  // Identifies the file (LibRaw's open): the first step of every path.
  tl::expected<void, Failure> recognise();
  // From the metadata alone, after recognise: whether the image data lies where the file ends.
  // `whole_extent` also counts data that would run past the end (an estimate for some formats:
  // a caller that only sizes the file may be wrong in being careful), else only data that
  // would begin past the end.
  tl::expected<void, Failure> image_data_within_file(bool whole_extent) const;
  // Reads the raw image (LibRaw's unpack) and checks what it read: the image data cut short,
  // reported corrupt by LibRaw, or holding nothing but zeros is damaged data.
  tl::expected<void, Failure> unpack();
  LibRaw& raw();

  static tl::unexpected<Failure> fail(const char* prefix, int code);

 private:
  class Processor;
  class Stream;

  std::vector<std::uint8_t> bytes_;
  // The processor reads through the stream, so it is the first to go.
  std::unique_ptr<Stream> stream_;
  std::unique_ptr<Processor> processor_;
};

}  // namespace quillory::rawlink
