/*
 * Finds the EXIF data inside an image file by recognising the container from its first bytes and
 * walking that container's own structure. exif_locate_block picks the walker, and each walker
 * returns a window that starts at the TIFF header, without copying. A field that cannot be read, a
 * length that does not fit or a missing block ends the search with an empty result. CR3 files have
 * separate entry points, because their metadata is spread over several blocks.
 */
#include "core/exif/exif_container.h"

#include <cstdint>
#include <string_view>

#include "core/quicktime/box_walk.h"

namespace quillory::exif {

namespace {

using quicktime::Box;
using quicktime::first_child;
using quicktime::for_each_child;

// The lengths are spelled out because a zero byte would otherwise end the literal early.
constexpr std::string_view kExifPrefix{"Exif\0\0", 6};
constexpr std::string_view kPngSignature{"\x89PNG\r\n\x1a\n", 8};
constexpr std::string_view kJxlSignature{"\0\0\0\x0CJXL \r\n\x87\n", 12};

// Steps from marker to marker through the segments ahead of the compressed picture data, which is
// where the search gives up.
std::optional<ByteWindow> from_jpeg(const ByteWindow& file) {
  std::size_t at = 2;  // after the start-of-image marker
  for (;;) {
    if (file.u8(at) != 0xff) return std::nullopt;
    while (file.u8(at) == 0xff) ++at;  // fill bytes
    const auto marker = file.u8(at);
    if (!marker) return std::nullopt;
    ++at;
    if (*marker == 0xd9 || *marker == 0xda) return std::nullopt;  // end of image, start of scan
    if ((*marker >= 0xd0 && *marker <= 0xd7) || *marker == 0x01) continue;  // no length
    const auto length = file.u16(at);
    // The length counts its own two bytes, so 10 means 8 bytes of content; below 2 the subtraction
    // underneath would wrap.
    if (!length || *length < 2) return std::nullopt;
    const auto segment = file.sub(at + 2, *length - 2u);
    if (!segment) return std::nullopt;
    // Other metadata uses the same marker, so a segment without the prefix is passed over.
    if (*marker == 0xe1 && segment->matches(0, kExifPrefix)) return segment->from(kExifPrefix.size());
    at += *length;
  }
}

std::optional<ByteWindow> from_png(const ByteWindow& file) {
  std::size_t at = kPngSignature.size();
  for (;;) {
    const auto length = file.u32(at);
    if (!length) return std::nullopt;
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum, and the length
    // counts the data alone.
    const auto data = file.sub(at + 8, *length);
    if (!data) return std::nullopt;
    if (file.matches(at + 4, "eXIf")) return data;
    if (file.matches(at + 4, "IEND")) return std::nullopt;
    at += 12 + std::size_t{*length};  // length, type, data, CRC
  }
}

std::optional<ByteWindow> from_webp(const ByteWindow& file) {
  // RIFF numbers are little-endian, whatever order the window came with.
  const ByteWindow le = file.with_order(ByteOrder::Little);
  // Past "RIFF", the file size and "WEBP".
  std::size_t at = 12;
  for (;;) {
    const auto length = le.u32(at + 4);
    if (!length) return std::nullopt;
    const auto data = le.sub(at + 8, *length);
    if (!data) return std::nullopt;
    if (le.matches(at, "EXIF")) {
      // Some writers keep the JPEG segment's prefix in the chunk.
      if (data->matches(0, kExifPrefix)) return data->from(kExifPrefix.size());
      return data;
    }
    // Chunks are padded to an even size but the length leaves the padding out: a chunk of 5 bytes
    // takes 8 + 6.
    const auto next = checked_add(at + 8, std::size_t{*length} + (*length & 1u));
    if (!next) return std::nullopt;
    at = *next;
  }
}

// An unsigned number of 0, 4 or 8 bytes, as the item location box sizes its fields.
std::optional<std::uint64_t> sized_number(const ByteWindow& box, std::size_t& at, unsigned width) {
  std::optional<std::uint64_t> value;
  if (width == 0) value = 0;
  if (width == 4) value = box.u32(at);
  if (width == 8) value = box.u64(at);
  if (width == 2) value = box.u16(at);
  // Any other width leaves the value empty and the position unmoved, so the caller gives up on the
  // box.
  if (value) at += width;
  return value;
}

std::optional<std::uint32_t> exif_item_id(const ByteWindow& iinf) {
  const auto version = iinf.u8(0);
  if (!version) return std::nullopt;
  // Skips version and flags, then an entry count of 2 bytes in version 0 and 4 bytes later.
  const auto entries = iinf.from(*version == 0 ? 6 : 8);
  if (!entries) return std::nullopt;
  std::optional<std::uint32_t> found;
  for_each_child(*entries, [&](const Box& box) {
    if (box.type != "infe") return true;
    const auto infe_version = box.payload.u8(0);
    // The item type follows the id and a 2-byte protection index. The id is 2 bytes in version 2
    // and 4 in version 3, which moves the type from 8 to 10.
    if (infe_version == 2 && box.payload.matches(8, "Exif")) found = box.payload.u16(4);
    if (infe_version == 3 && box.payload.matches(10, "Exif")) found = box.payload.u32(4);
    return !found;
  });
  return found;
}

// The file bytes of one item that lies in a single extent of the file itself.
std::optional<ByteWindow> item_bytes(const ByteWindow& file, const ByteWindow& iloc, std::uint32_t item) {
  const auto version = iloc.u8(0);
  const auto sizes = iloc.u16(4);
  if (!version || !sizes || *version > 2) return std::nullopt;
  // Each field width is a nibble: 0x4480 means 4-byte offsets, 4-byte lengths and 8-byte base
  // offsets.
  const unsigned offset_size = *sizes >> 12;
  const unsigned length_size = (*sizes >> 8) & 0xf;
  const unsigned base_offset_size = (*sizes >> 4) & 0xf;
  const unsigned index_size = *version == 0 ? 0 : *sizes & 0xf;
  std::size_t at = 6;
  const auto count = sized_number(iloc, at, *version < 2 ? 2 : 4);
  if (!count) return std::nullopt;
  // Entries vary in size, so those of other items must be read in full to find where the next one
  // starts.
  for (std::uint64_t i = 0; i < *count; ++i) {
    const auto id = sized_number(iloc, at, *version < 2 ? 2 : 4);
    std::optional<std::uint64_t> method = 0;
    if (*version > 0) method = sized_number(iloc, at, 2);
    const auto data_reference = sized_number(iloc, at, 2);
    const auto base = sized_number(iloc, at, base_offset_size);
    const auto extents = sized_number(iloc, at, 2);
    if (!id || !method || !data_reference || !base || !extents) return std::nullopt;
    std::optional<std::uint64_t> offset;
    std::optional<std::uint64_t> length;
    for (std::uint64_t e = 0; e < *extents; ++e) {
      if (!sized_number(iloc, at, index_size)) return std::nullopt;
      // Only the last extent's values survive the loop, which suffices because the wanted item
      // must have exactly one.
      offset = sized_number(iloc, at, offset_size);
      length = sized_number(iloc, at, length_size);
      if (!offset || !length) return std::nullopt;
    }
    if (*id != item) continue;
    // Only data in this file, in one piece.
    if ((*method & 0xf) != 0 || *data_reference != 0 || *extents != 1) return std::nullopt;
    std::uint64_t start = 0;
    // Both numbers come from the file and can be 64 bits wide, so the sum is checked for overflow
    // before it is compared.
    if (__builtin_add_overflow(*base, *offset, &start) || start > file.size()) return std::nullopt;
    const std::uint64_t rest = file.size() - start;
    if (*length > rest) return std::nullopt;
    // Length 0 stands for everything up to the end of the file.
    return file.sub(static_cast<std::size_t>(start), static_cast<std::size_t>(*length == 0 ? rest : *length));
  }
  return std::nullopt;
}

bool lists_heif_brand(const ByteWindow& ftyp) {
  // Skips the major brand and minor version; the compatible brands follow, 4 bytes each.
  for (std::size_t at = 8; at + 4 <= ftyp.size(); at += 4) {
    if (ftyp.matches(at, "mif1") || ftyp.matches(at, "msf1")) return true;
  }
  return false;
}

// An Exif item or box: the offset of the TIFF header within the rest of it, then the rest.
std::optional<ByteWindow> after_header_offset(const ByteWindow& payload) {
  const auto header_offset = payload.u32(0);
  if (!header_offset) return std::nullopt;
  // The offset counts from the end of its own 4-byte field: 0 puts the header at byte 4, and 6
  // leaves room for an "Exif\0\0" prefix.
  const auto tiff_start = checked_add(4, *header_offset);
  if (!tiff_start) return std::nullopt;
  return payload.from(*tiff_start);
}

std::optional<ByteWindow> from_jxl(const ByteWindow& file) {
  const auto exif = first_child(file, "Exif");
  if (!exif) return std::nullopt;
  return after_header_offset(*exif);
}

// A Fujifilm RAF holds a JPEG preview, whose EXIF segment describes the picture.
std::optional<ByteWindow> from_raf(const ByteWindow& file) {
  const auto offset = file.u32(84);
  const auto length = file.u32(88);
  if (!offset || !length) return std::nullopt;
  const auto jpeg = file.sub(*offset, *length);
  // from_jpeg starts behind the first two bytes without looking at them, so they are checked here.
  if (!jpeg || !jpeg->matches(0, "\xff\xd8")) return std::nullopt;
  return from_jpeg(*jpeg);
}

// The item's id comes from iinf and its place from iloc, whose offsets are relative to the whole
// file; that is why item_bytes gets `file` and not the meta box.
std::optional<ByteWindow> from_heif(const ByteWindow& file) {
  const auto ftyp = quicktime::box_at(file, 0);
  if (!ftyp || ftyp->box.type != "ftyp" || !lists_heif_brand(ftyp->box.payload)) return std::nullopt;
  const auto meta_box = first_child(file, "meta");
  if (!meta_box) return std::nullopt;
  const auto meta = meta_box->from(4);  // version and flags
  if (!meta) return std::nullopt;
  const auto iinf = first_child(*meta, "iinf");
  const auto iloc = first_child(*meta, "iloc");
  if (!iinf || !iloc) return std::nullopt;
  const auto item = exif_item_id(*iinf);
  if (!item) return std::nullopt;
  const auto payload = item_bytes(file, *iloc, *item);
  if (!payload) return std::nullopt;
  return after_header_offset(*payload);
}

// The moov child that holds a CR3's metadata boxes.
constexpr std::string_view kCr3MetadataUuid{
    "\x85\xc0\xb6\x87\x82\x0f\x11\xe0\x81\x11\xf4\xce\x46\x2b\x6a\x48", 16};

}  // namespace

std::optional<ByteWindow> exif_cr3_metadata(const ByteWindow& file) {
  const auto ftyp = quicktime::box_at(file, 0);
  if (!ftyp || ftyp->box.type != "ftyp" || !ftyp->box.payload.matches(0, "crx ")) return std::nullopt;
  const auto moov = first_child(file, "moov");
  if (!moov) return std::nullopt;
  std::optional<ByteWindow> metadata;
  for_each_child(*moov, [&](const Box& box) {
    // The box's 16-byte identifier is dropped, so the window starts at the child boxes.
    if (box.type == "uuid" && box.payload.matches(0, kCr3MetadataUuid)) metadata = box.payload.from(16);
    return !metadata;
  });
  return metadata;
}

std::optional<Cr3Blocks> exif_locate_cr3(const ByteWindow& file) {
  const auto metadata = exif_cr3_metadata(file);
  if (!metadata) return std::nullopt;
  const auto image = first_child(*metadata, "CMT1");
  if (!image) return std::nullopt;
  // CMT1 is required; the other two may be absent and are then passed on empty.
  return Cr3Blocks{*image, first_child(*metadata, "CMT2"), first_child(*metadata, "CMT4")};
}

bool is_jxl_container(const ByteWindow& file) { return file.matches(0, kJxlSignature); }

std::optional<ByteWindow> exif_locate_block(const ByteWindow& file) {
  // These files are TIFF structures from their first byte, some with a signature of their own, so
  // the whole file is the block.
  if (file.matches(0, std::string_view("II*\0", 4)) || file.matches(0, std::string_view("MM\0*", 4)) ||
      file.matches(0, std::string_view("IIU\0", 4)) || file.matches(0, "IIRO") || file.matches(0, "IIRS") ||
      file.matches(0, "MMOR")) {
    return file;
  }
  if (file.matches(0, "\xff\xd8")) return from_jpeg(file);
  if (file.matches(0, kPngSignature)) return from_png(file);
  if (file.matches(0, "RIFF") && file.matches(8, "WEBP")) return from_webp(file);
  // A box begins with its 4-byte size, so the type is looked for at offset 4.
  if (file.matches(4, "ftyp")) return from_heif(file);
  if (is_jxl_container(file)) return from_jxl(file);
  if (file.matches(0, "FUJIFILMCCD-RAW ")) return from_raf(file);
  return std::nullopt;
}

}  // namespace quillory::exif
