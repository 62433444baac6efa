#pragma once
// One LibRaw processor over the bridge's own copy of a file's bytes, every read of which comes
// from memory in a known state.
//
// LibRaw 0.20 reads some of its buffers as malloc left them: the processor's decoder scratch
// (the Panasonic bit reader's page, among others), the raw image of a file whose image data is
// missing or cut short, and the tail of a read past the end of the file. A decode then depended
// on what the heap held before: one file decoding fully once and failing with an I/O error the
// next time, or developing to different pixels. Here all three start out zeroed.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <libraw/libraw.h>
#include <tl/expected.hpp>

namespace quillory::rawlink {

class OpenedRaw {
 public:
  OpenedRaw(const std::uint8_t* data, std::size_t len);
  ~OpenedRaw();
  OpenedRaw(const OpenedRaw&) = delete;
  OpenedRaw& operator=(const OpenedRaw&) = delete;

  // Identifies the file (LibRaw's open): the first step of every path.
  tl::expected<void, std::string> recognise();
  LibRaw& raw();

  static tl::unexpected<std::string> fail(const char* prefix, int code);

 private:
  class Processor;
  class Stream;

  std::vector<std::uint8_t> bytes_;
  // The processor reads through the stream, so it is the first to go.
  std::unique_ptr<Stream> stream_;
  std::unique_ptr<Processor> processor_;
};

}  // namespace quillory::rawlink
