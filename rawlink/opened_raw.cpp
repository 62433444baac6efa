#include "rawlink/opened_raw.h"

#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include <libraw/libraw_internal.h>

namespace quillory::rawlink {

namespace {

// A decoder may read a block ahead of the data it needs (Panasonic's reader reads 16 KiB at a
// time), so a complete file can see a short read at its end; a file missing more than this of
// its image data is cut short.
constexpr std::uint64_t kReadAheadSlack = std::uint64_t{1} << 20;

tl::unexpected<Failure> damaged(std::string text) { return tl::make_unexpected(Failure(std::move(text), true)); }

std::uint64_t big_endian(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t count) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < count; ++i) value = (value << 8) | bytes[at + i];
  return value;
}

// Whether the file begins as a RAW of TIFF structure (Panasonic's and Olympus's own marks among
// them), a Fujifilm RAF or a Minolta MRW does.
bool begins_as_raw(const std::vector<std::uint8_t>& bytes) {
  const auto begins = [&](std::string_view mark) {
    return bytes.size() >= mark.size() && std::memcmp(bytes.data(), mark.data(), mark.size()) == 0;
  };
  using namespace std::string_view_literals;
  for (const std::string_view mark : {"II*\0"sv, "MM\0*"sv, "IIU\0"sv, "IIRO"sv, "IIRS"sv, "MMOR"sv, "FUJIFILM"sv,
                                      "\0MRM"sv}) {
    if (begins(mark)) return true;
  }
  return false;
}

// Whether the file is a box-structured one (a CR3, beginning with its file type box) whose
// boxes run past its end. LibRaw reads such a file cut short up to the end without reading past
// it, and finds no picture in what is there.
bool boxes_run_past_end(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < 8 || std::memcmp(bytes.data() + 4, "ftyp", 4) != 0) return false;
  std::size_t at = 0;
  while (bytes.size() - at >= 8) {
    std::uint64_t size = big_endian(bytes, at, 4);
    if (size == 1) {
      if (bytes.size() - at < 16) return true;
      size = big_endian(bytes, at + 8, 8);
    }
    if (size == 0) return false;  // the last box, to the end of the file
    if (size < 8) return false;   // no box structure to go by
    if (size > bytes.size() - at) return true;
    at += static_cast<std::size_t>(size);
  }
  return at != bytes.size();
}

}  // namespace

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
    // LibRaw's default handler prints data errors on the program's standard error; they are
    // counted instead, and a decode that met one reports damaged data.
    set_dataerror_handler(&Processor::on_data_error, this);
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

  std::int64_t data_offset() const { return libraw_internal_data.unpacker_data.data_offset; }
  std::uint64_t data_size() const { return libraw_internal_data.unpacker_data.data_size; }
  bool met_data_error() const { return data_errors_ > 0 || libraw_internal_data.unpacker_data.data_error > 0; }

  // Whether the unpacked raw image holds nothing but zeros: no sensor gives that, a file whose
  // image data was stripped does.
  bool raw_image_all_zero() const {
    const libraw_rawdata_t& raw = imgdata.rawdata;
    const void* image = raw.raw_image != nullptr      ? static_cast<const void*>(raw.raw_image)
                        : raw.color4_image != nullptr ? static_cast<const void*>(raw.color4_image)
                        : raw.color3_image != nullptr ? static_cast<const void*>(raw.color3_image)
                        : raw.float_image != nullptr  ? static_cast<const void*>(raw.float_image)
                        : raw.float3_image != nullptr ? static_cast<const void*>(raw.float3_image)
                                                      : static_cast<const void*>(raw.float4_image);
    const std::size_t bytes = std::size_t{raw.sizes.raw_height} * raw.sizes.raw_pitch;
    if (image == nullptr || bytes == 0) return false;
    const auto* first = static_cast<const std::uint8_t*>(image);
    return std::all_of(first, first + bytes, [](std::uint8_t b) { return b == 0; });
  }

 private:
  static void on_data_error(void* self, const char* /*file*/, const int /*offset*/) {
    ++static_cast<Processor*>(self)->data_errors_;
  }

  const void* cleared_ = nullptr;
  unsigned data_errors_ = 0;
};

class OpenedRaw::Stream : public LibRaw_buffer_datastream {
 public:
  Stream(std::vector<std::uint8_t>& bytes, Processor& processor)
      : LibRaw_buffer_datastream(bytes.data(), bytes.size()), processor_(processor) {}

  // A read past the end leaves the destination's tail zeroed instead of as it was, and counts
  // the bytes it could not give.
  int read(void* ptr, size_t size, size_t count) override {
    const INT64 before = tell();
    const int items = LibRaw_buffer_datastream::read(ptr, size, count);
    const auto got = static_cast<std::size_t>(tell() - before);
    if (size != 0 && count <= SIZE_MAX / size && got < size * count) {
      std::memset(static_cast<std::uint8_t*>(ptr) + got, 0, size * count - got);
      missing_ += size * count - got;
    }
    return items;
  }

  int seek(INT64 offset, int whence) override {
    processor_.clear_new_raw_image();
    return LibRaw_buffer_datastream::seek(offset, whence);
  }

  std::uint64_t missing() const { return missing_; }

 private:
  Processor& processor_;
  std::uint64_t missing_ = 0;
};

OpenedRaw::OpenedRaw(const std::uint8_t* data, std::size_t len)
    : bytes_(data, data + len), processor_(std::make_unique<Processor>()) {
  stream_ = std::make_unique<Stream>(bytes_, *processor_);
}

OpenedRaw::~OpenedRaw() = default;

tl::expected<void, Failure> OpenedRaw::recognise() {
  const int code = processor_->open_datastream(stream_.get());
  // The bytes are in memory, so an I/O error is the file ending before its own structure does;
  // so is a file that begins as a RAW and that LibRaw does not recognise after reading past its
  // end, and a CR3 whose boxes run past it. A RAW cut short is damaged data: its own preview
  // may still be whole.
  const bool refused = code == LIBRAW_IO_ERROR || code == LIBRAW_FILE_UNSUPPORTED;
  const bool cut_raw = refused && ((begins_as_raw(bytes_) && (code == LIBRAW_IO_ERROR || stream_->missing() > 0)) ||
                                   boxes_run_past_end(bytes_));
  if (cut_raw || code == LIBRAW_IO_ERROR) {
    std::string text = "unrecognized RAW: the file is too short to be a RAW (" + std::to_string(bytes_.size()) + " bytes)";
    return tl::make_unexpected(Failure(std::move(text), cut_raw));
  }
  if (code != LIBRAW_SUCCESS) return fail("unrecognized RAW: ", code);
  return {};
}

tl::expected<void, Failure> OpenedRaw::image_data_within_file(bool whole_extent) const {
  const std::int64_t offset = processor_->data_offset();
  if (offset <= 0) return {};
  const auto start = static_cast<std::uint64_t>(offset);
  if (start >= bytes_.size()) return damaged("the RAW file is cut short before its image data");
  if (whole_extent && start + processor_->data_size() > bytes_.size()) {
    return damaged("the RAW file is cut short inside its image data");
  }
  return {};
}

tl::expected<void, Failure> OpenedRaw::unpack() {
  if (auto within = image_data_within_file(false); !within) return within;
  const std::uint64_t missing_before = stream_->missing();
  const int code = processor_->unpack();
  // In memory, an I/O error is data that ends early; LibRaw's data error is data it cannot read.
  if (code == LIBRAW_IO_ERROR) return damaged("the RAW file is cut short inside its image data");
  if (code == LIBRAW_DATA_ERROR) return damaged("the RAW image data is corrupt");
  if (code != LIBRAW_SUCCESS) return fail("RAW decode failed: ", code);
  if (processor_->met_data_error()) return damaged("the RAW image data is corrupt");
  if (stream_->missing() - missing_before > kReadAheadSlack) {
    return damaged("the RAW file is cut short inside its image data");
  }
  if (processor_->raw_image_all_zero()) return damaged("the RAW file holds no image data");
  return {};
}

LibRaw& OpenedRaw::raw() { return *processor_; }

tl::unexpected<Failure> OpenedRaw::fail(const char* prefix, int code) {
  return tl::make_unexpected(Failure(std::string(prefix) + LibRaw::strerror(code)));
}

}  // namespace quillory::rawlink
