#include "rawlink/opened_raw.h"

#include <malloc.h>

#include <cstring>

#include <libraw/libraw_internal.h>

namespace quillory::rawlink {

// The raw image is cleared where LibRaw 0.20's unpack allocates it (with plain malloc, then a seek
// to the image data before the decoder runs); another version needs that checked again.
static_assert(LIBRAW_MAJOR_VERSION == 0 && LIBRAW_MINOR_VERSION == 20,
              "check clear_new_raw_image against this LibRaw");

class OpenedRaw::Processor : public LibRaw {
 public:
  Processor() : LibRaw(0) {
    // The decoders' scratch is allocated but not cleared by LibRaw; some of it is read before
    // it is written (the bit readers' pages, for files whose data ends early).
    std::memset(tls, 0, sizeof *tls);
    tls->init();
    // Orientation is the caller's business (it applies the EXIF tag); develop without it, so
    // that the developed picture and the reported size agree.
    imgdata.params.user_flip = 0;
    // LibRaw's default handler prints data errors on the program's standard error; the error
    // codes it returns are reported instead.
    set_dataerror_handler(nullptr, nullptr);
  }

  // LibRaw's unpack allocates the raw image and seeks to the image data before its decoder
  // writes a pixel, and a decoder that meets missing data stops and leaves the rest as it was.
  // So the first seek that finds a new raw image (one LibRaw allocated itself, while unpacking)
  // clears it.
  void clear_new_raw_image() {
    void* image = imgdata.rawdata.raw_alloc;
    if (image == nullptr || image == cleared_ ||
        (imgdata.progress_flags & LIBRAW_PROGRESS_LOAD_RAW) != 0) {
      return;
    }
    libraw_decoder_info_t decoder{};
    // A decoder that allocates its own image has filled it by the time it is attached.
    if (get_decoder_info(&decoder) != LIBRAW_SUCCESS ||
        (decoder.decoder_flags & LIBRAW_DECODER_OWNALLOC) != 0) {
      return;
    }
    std::memset(image, 0, malloc_usable_size(image));
    cleared_ = image;
  }

 private:
  const void* cleared_ = nullptr;
};

class OpenedRaw::Stream : public LibRaw_buffer_datastream {
 public:
  Stream(std::vector<std::uint8_t>& bytes, Processor& processor)
      : LibRaw_buffer_datastream(bytes.data(), bytes.size()), processor_(processor) {}

  // A read past the end leaves the destination's tail zeroed instead of as it was.
  int read(void* ptr, size_t size, size_t count) override {
    const INT64 before = tell();
    const int items = LibRaw_buffer_datastream::read(ptr, size, count);
    const auto got = static_cast<std::size_t>(tell() - before);
    if (size != 0 && count <= SIZE_MAX / size && got < size * count) {
      std::memset(static_cast<std::uint8_t*>(ptr) + got, 0, size * count - got);
    }
    return items;
  }

  int seek(INT64 offset, int whence) override {
    processor_.clear_new_raw_image();
    return LibRaw_buffer_datastream::seek(offset, whence);
  }

 private:
  Processor& processor_;
};

OpenedRaw::OpenedRaw(const std::uint8_t* data, std::size_t len)
    : bytes_(data, data + len), processor_(std::make_unique<Processor>()) {
  stream_ = std::make_unique<Stream>(bytes_, *processor_);
}

OpenedRaw::~OpenedRaw() = default;

tl::expected<void, std::string> OpenedRaw::recognise() {
  const int code = processor_->open_datastream(stream_.get());
  if (code != LIBRAW_SUCCESS) return fail("unrecognized RAW: ", code);
  return {};
}

LibRaw& OpenedRaw::raw() { return *processor_; }

tl::unexpected<std::string> OpenedRaw::fail(const char* prefix, int code) {
  return tl::make_unexpected(std::string(prefix) + LibRaw::strerror(code));
}

}  // namespace quillory::rawlink
