/*
 * Reads the boxes of a HEIF file directly to decode a grid of HEVC tiles with libde265 on several
 * threads, and to measure sizes and decoding work without decoding. The boxes in meta become item
 * tables (types, places, references, properties), and the decoding, the primary size and the work
 * count start from these tables; the type list and the canvas search read just the boxes they
 * need. A grid is first checked whole, from its own data through its tiles down to the sizes in
 * their streams, and only then are planes allocated and tiles decoded straight into them. The tile
 * decoders share those planes without a lock, because each writes its own rectangle. Whatever does
 * not fit these checks gives no result rather than a partial one.
 */
#include "core/decode/heif_grid.h"

#include <libde265/de265.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/base/byte_window.h"
#include "core/decode/decode_stop.h"
#include "core/decode/decode_threads.h"
#include "core/quicktime/box_walk.h"

namespace quillory {

namespace {

// A number of 16 or 32 bits (an item's, a size), as the box's version or flags say.
std::optional<std::uint32_t> u16_or_u32(const ByteWindow& box, std::size_t at, bool wide) {
  // The width must be chosen by the caller from the version or flags before reading, for a wrong
  // choice also shifts every field after it.
  if (wide) return box.u32(at);
  if (const auto id = box.u16(at)) return *id;
  return std::nullopt;
}

// An unsigned field of 0, 4 or 8 bytes, as iloc sizes its fields.
std::optional<std::uint64_t> sized_field(const ByteWindow& box, std::size_t at, unsigned size) {
  // A field of size 0 is left out of the box and counts as 0, which is not a failure. Sizes other
  // than 0, 4 and 8 give none, and item_locations then gives up the whole box.
  if (size == 0) return 0;
  if (size == 4) return box.u32(at);
  if (size == 8) return box.u64(at);
  return std::nullopt;
}

// The length before a NAL unit, of 1, 2 or 4 bytes.
std::optional<std::size_t> sized_length(const ByteWindow& data, std::size_t at, std::size_t size) {
  // A size of 3 can come out of hvcC's two bits, but it gives none here, so such a tile's data is
  // not walked or decoded.
  if (size == 1) return data.u8(at);
  if (size == 2) return data.u16(at);
  if (size == 4) return data.u32(at);
  return std::nullopt;
}

// The view points at the window's own memory and copies nothing, so it must not be used after the
// file's bytes are gone.
std::string_view four_cc(const ByteWindow& window) {
  return std::string_view(reinterpret_cast<const char*>(window.bytes().data()), window.size());
}

// One piece of an item. The offset already includes the item's base offset and counts from the
// start of the file or of idat, as the item's construction says.
struct Extent {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

// Extents stand in the order iloc lists them, which is the order in which their bytes are joined.
struct ItemLocation {
  std::uint32_t id = 0;
  unsigned construction = 0;  // 0: in the file, 1: in the meta box's idat
  std::vector<Extent> extents;
};

// Every item's place, from iloc; none when the box cannot be read.
std::optional<std::vector<ItemLocation>> item_locations(const ByteWindow& iloc) {
  const auto version = iloc.u8(0);
  const auto sizes = iloc.u8(4);
  const auto more_sizes = iloc.u8(5);
  if (!version || *version > 2 || !sizes || !more_sizes) return std::nullopt;
  // Each of these bytes packs two sizes, the first in the high four bits: 0x48 means offsets of 4
  // bytes and lengths of 8.
  const unsigned offset_size = *sizes >> 4;
  const unsigned length_size = *sizes & 15;
  const unsigned base_size = *more_sizes >> 4;
  // In version 0 these four bits are not an index size, so they must not move the reading
  // position.
  const unsigned index_size = *version == 0 ? 0 : *more_sizes & 15;
  const bool wide = *version == 2;
  const auto count = u16_or_u32(iloc, 6, wide);
  if (!count) return std::nullopt;
  // The first item follows the version and flags (4 bytes), the two size bytes and the count: 4 +
  // 2 + 2 = 8, or 10 with the 32-bit count of version 2.
  std::size_t at = wide ? 10 : 8;
  std::vector<ItemLocation> items;
  // The count is not trusted for reserving memory; an entry whose fields cannot be read ends the
  // loop with none.
  for (std::uint32_t i = 0; i < *count; ++i) {
    ItemLocation item;
    const auto id = u16_or_u32(iloc, at, wide);
    if (!id) return std::nullopt;
    item.id = *id;
    at += wide ? 4 : 2;
    // Version 0 has no construction field, and its items keep the default 0, in the file.
    if (*version != 0) {
      const auto method = iloc.u16(at);
      if (!method) return std::nullopt;
      item.construction = *method & 15;
      at += 2;
    }
    at += 2;  // data reference index
    const auto base = sized_field(iloc, at, base_size);
    at += base_size;
    const auto extents = iloc.u16(at);
    at += 2;
    // The position has already moved past both fields, which does no harm since nothing is read
    // between the moves and this test.
    if (!base || !extents) return std::nullopt;
    for (std::uint16_t e = 0; e < *extents; ++e) {
      // The extent index is stepped over, not read; its size is 0 when the box has none.
      at += index_size;
      const auto offset = sized_field(iloc, at, offset_size);
      at += offset_size;
      const auto length = sized_field(iloc, at, length_size);
      at += length_size;
      // Base and offset are both up to 64 bits wide, so their sum is checked before it is made; a
      // wrapped sum would point at a wrong but plausible place.
      if (!offset || !length || *offset > UINT64_MAX - *base) return std::nullopt;
      item.extents.push_back({*base + *offset, *length});
    }
    items.push_back(std::move(item));
  }
  return items;
}

// The items the given one refers to by a reference of the given type, in order, from iref.
std::vector<std::uint32_t> references(const ByteWindow& iref, std::uint32_t from, std::string_view type) {
  // iref begins with a version and flags, so its child boxes start at byte 4. The version decides
  // the width of every item number in them.
  const auto version = iref.u8(0);
  const auto entries = iref.from(4);
  std::vector<std::uint32_t> to;
  if (!version || !entries) return to;
  const bool wide = *version != 0;
  quicktime::for_each_child(*entries, [&](const quicktime::Box& box) {
    // Returning true goes on to the next box and false ends the walk, so the first box that
    // matches both type and item is the one used. An unreadable number is none and never equals
    // the wanted one.
    if (box.type != type || u16_or_u32(box.payload, 0, wide) != from) return true;
    const std::size_t id_size = wide ? 4 : 2;
    const auto count = box.payload.u16(id_size);
    for (std::size_t i = 0; count && i < *count; ++i) {
      // With 16-bit numbers the referring item is at 0, the count at 2 and the list at 4, 6, 8;
      // with 32-bit numbers they are at 0, 4 and 6, 10, 14.
      const auto id = u16_or_u32(box.payload, id_size + 2 + i * id_size, wide);
      // A list cut short leaves the numbers read so far; heif_grid_decode notices it because their
      // count then differs from rows times columns.
      if (!id) return false;
      to.push_back(*id);
    }
    return false;
  });
  return to;
}

// The file's items, their places, references and properties, as this reading needs them, each
// looked up by the item's number (a grid may have many tiles).
struct Items {
  std::uint32_t primary = 0;
  std::unordered_map<std::uint32_t, std::string_view> types;
  std::unordered_map<std::uint32_t, ItemLocation> locations;
  std::optional<ByteWindow> idat;
  std::optional<ByteWindow> iref;
  // Kept in the order ipma names them, which matters where the first or the last of a kind is
  // taken.
  std::unordered_map<std::uint32_t, std::vector<quicktime::Box>> properties;
};

std::optional<ByteWindow> meta_of(Bytes bytes) {
  const auto meta_box = quicktime::first_child(ByteWindow(bytes), "meta");
  return meta_box ? meta_box->from(4) : std::nullopt;  // version and flags
}

// Gives the primary item's number and the type of each item that states one. It needs just pitm
// and iinf, so it also works for files whose places or properties cannot be read.
std::optional<HeifItems> item_types_in(const ByteWindow& meta) {
  const auto pitm = quicktime::first_child(meta, "pitm");
  const auto iinf = quicktime::first_child(meta, "iinf");
  if (!pitm || !iinf) return std::nullopt;
  const auto primary = u16_or_u32(*pitm, 4, pitm->u8(0) != 0);
  // The entry count is stepped over, 2 bytes in version 0 and 4 later, and the entries are walked
  // as boxes instead, so a wrong count does no harm.
  const auto entries = iinf->from(iinf->u8(0) == 0 ? 6 : 8);
  if (!primary || !entries) return std::nullopt;
  HeifItems items{*primary, {}};
  quicktime::for_each_child(*entries, [&](const quicktime::Box& box) {
    const auto version = box.payload.u8(0);
    // Only versions 2 and 3 are read for a four-character type; entries of other versions are
    // passed over and their items stay without a type.
    if (box.type != "infe" || (version != 2 && version != 3)) return true;
    const auto id = u16_or_u32(box.payload, 4, version == 3);
    // The type follows version and flags (4), the item number (2 or 4) and a 16-bit field: 4 + 2 +
    // 2 = 8, or 4 + 4 + 2 = 10.
    const auto type = box.payload.sub(version == 3 ? 10 : 8, 4);
    if (id && type) items.types.push_back({*id, four_cc(*type)});
    return true;
  });
  return items;
}

// Each item's properties, from ipma; false when the box cannot be read.
bool associate_properties(const ByteWindow& ipma, const std::vector<quicktime::Box>& numbered,
                          std::unordered_map<std::uint32_t, std::vector<quicktime::Box>>& properties) {
  const auto version = ipma.u8(0);
  const auto flags = ipma.u8(3);
  const auto count = ipma.u32(4);
  if (!version || !flags || !count) return false;
  // The version sets the width of item numbers and the lowest flag bit that of property numbers;
  // the two are independent.
  const bool wide_id = *version >= 1;
  const bool wide_index = (*flags & 1) != 0;
  std::size_t at = 8;
  for (std::uint32_t i = 0; i < *count; ++i) {
    const auto item = u16_or_u32(ipma, at, wide_id);
    at += wide_id ? 4 : 2;
    const auto associations = ipma.u8(at);
    at += 1;
    if (!item || !associations) return false;
    // An item listed twice gathers the properties of both entries. The map entry is made even when
    // the item has no associations.
    std::vector<quicktime::Box>& of_item = properties[*item];
    for (std::uint8_t a = 0; a < *associations; ++a) {
      const auto entry = wide_index ? ipma.u16(at) : std::optional<std::uint16_t>(ipma.u8(at));
      at += wide_index ? 2 : 1;
      if (!entry) return false;
      // The top bit is a flag and not part of the number, so it is masked off. A one-byte entry
      // 0x83 is property 3, which is numbered[2]; number 0 names no property, and numbers beyond
      // the list are passed over.
      const std::size_t index = *entry & (wide_index ? 0x7fff : 0x7f);
      if (index >= 1 && index <= numbered.size()) of_item.push_back(numbered[index - 1]);
    }
  }
  return true;
}

// Gathers the tables the grid, size and work functions share. Types, places and properties must
// all be readable, while idat and iref may be absent, since a plain picture needs neither.
std::optional<Items> read_items(Bytes bytes) {
  const auto meta = meta_of(bytes);
  if (!meta) return std::nullopt;
  auto types = item_types_in(*meta);
  const auto iloc = quicktime::first_child(*meta, "iloc");
  const auto iprp = quicktime::first_child(*meta, "iprp");
  const auto ipco = iprp ? quicktime::first_child(*iprp, "ipco") : std::nullopt;
  if (!types || !iloc || !ipco) return std::nullopt;
  auto locations = item_locations(*iloc);
  if (!locations) return std::nullopt;
  std::vector<quicktime::Box> numbered;  // ipco's, numbered from 1
  // Boxes of every type must be kept here, even those this reading has no use for, because ipma
  // names properties by their position.
  quicktime::for_each_child(*ipco, [&](const quicktime::Box& box) {
    numbered.push_back(box);
    return true;
  });
  Items items;
  items.primary = types->primary;
  // emplace keeps the first entry when an item number occurs twice, here and for the places below.
  for (const HeifItemType& item : types->types) items.types.emplace(item.id, item.type);
  for (ItemLocation& location : *locations) items.locations.emplace(location.id, std::move(location));
  items.idat = quicktime::first_child(*meta, "idat");
  items.iref = quicktime::first_child(*meta, "iref");
  const auto ipma = quicktime::first_child(*iprp, "ipma");
  if (!ipma || !associate_properties(*ipma, numbered, items.properties)) return std::nullopt;
  return items;
}

// An unknown item gives none, which compares unequal to any type name, so callers can compare the
// result directly without testing it first.
std::optional<std::string_view> type_of(const Items& items, std::uint32_t id) {
  const auto found = items.types.find(id);
  if (found == items.types.end()) return std::nullopt;
  return found->second;
}

// An item without properties gives an empty list, the same as one unknown to ipma.
std::vector<quicktime::Box> properties_of(const Items& items, std::uint32_t id) {
  const auto found = items.properties.find(id);
  return found == items.properties.end() ? std::vector<quicktime::Box>{} : found->second;
}


// An item's bytes when they lie in one piece in the file or in idat.
std::optional<ByteWindow> data_of(const Items& items, Bytes bytes, std::uint32_t id) {
  const auto found = items.locations.find(id);
  if (found == items.locations.end()) return std::nullopt;
  const ItemLocation& location = found->second;
  // Split items are refused because a window can show only one unbroken run of bytes. A stated
  // length of 0 is refused too, so the data is never empty.
  if (location.extents.size() != 1 || location.extents[0].length == 0) return std::nullopt;
  // A construction other than these two, or idat named but absent, leaves an empty source, in
  // which no piece of nonzero length can be found.
  const ByteWindow source = location.construction == 0                 ? ByteWindow(bytes)
                            : location.construction == 1 && items.idat ? *items.idat
                                                                       : ByteWindow();
  const Extent& extent = location.extents[0];
  // Keeps the casts below from cutting off high bits where size_t is narrower than 64 bits.
  if (extent.offset > SIZE_MAX || extent.length > SIZE_MAX) return std::nullopt;
  return source.sub(static_cast<std::size_t>(extent.offset), static_cast<std::size_t>(extent.length));
}

// The first `wanted` bytes of an item, gathered across its extents as libheif joins them; fewer
// when the item holds fewer, none when a piece lies outside the file or its idat.
std::optional<std::vector<std::uint8_t>> head_of(const std::vector<ItemLocation>& locations,
                                                 const std::optional<ByteWindow>& idat, Bytes bytes,
                                                 std::uint32_t id, std::size_t wanted) {
  // The places are searched in a plain list because heif_largest_canvas calls this without
  // building the full tables.
  const auto found = std::find_if(locations.begin(), locations.end(),
                                  [&](const ItemLocation& location) { return location.id == id; });
  if (found == locations.end()) return std::nullopt;
  const ByteWindow source = found->construction == 0 ? ByteWindow(bytes)
                            : found->construction == 1 && idat ? *idat
                                                               : ByteWindow();
  std::vector<std::uint8_t> head;
  for (const Extent& extent : found->extents) {
    if (head.size() == wanted) break;
    // The piece is trimmed to what is still wanted before it is looked up, so only that part has
    // to lie inside the source. For 12 wanted bytes and extents of 8 and 100, it takes 8 and then
    // 4.
    const std::uint64_t length = std::min<std::uint64_t>(extent.length, wanted - head.size());
    if (extent.offset > SIZE_MAX) return std::nullopt;
    const auto piece = source.sub(static_cast<std::size_t>(extent.offset), static_cast<std::size_t>(length));
    if (!piece) return std::nullopt;
    head.insert(head.end(), piece->bytes().begin(), piece->bytes().end());
  }
  return head;
}

// What a tile's hvcC says: whether it is 8-bit 4:2:0, the NAL units of its parameter sets and
// the size of the length before each NAL unit of its data.
struct HevcConfig {
  // Stays false unless hvcC states 4:2:0 chroma and 8 bits for both luma and chroma; tile_of
  // refuses the tile otherwise.
  bool eight_bit_420 = false;
  std::vector<ByteWindow> parameter_sets;
  // A value from 1 to 4, applying to the item's data alone; the parameter sets in hvcC have 16-bit
  // lengths of their own.
  std::size_t length_size = 4;
};

std::optional<HevcConfig> hevc_config(const ByteWindow& hvcc) {
  const auto chroma = hvcc.u8(16);
  const auto luma_bits = hvcc.u8(17);
  const auto chroma_bits = hvcc.u8(18);
  const auto lengths = hvcc.u8(21);
  const auto arrays = hvcc.u8(22);
  if (!chroma || !luma_bits || !chroma_bits || !lengths || !arrays) return std::nullopt;
  HevcConfig config;
  // The depths are stored as the amount above 8, so 0 means 8 bits. Only the low bits carry the
  // values, hence the masks.
  config.eight_bit_420 = (*chroma & 3) == 1 && (*luma_bits & 7) == 0 && (*chroma_bits & 7) == 0;
  // The stored number is one less than the size: low bits 3 mean lengths of 4 bytes.
  config.length_size = (*lengths & 3) + 1u;
  std::size_t at = 23;
  for (std::uint8_t a = 0; a < *arrays; ++a) {
    // Each array opens with a type byte, which is not needed here, and a 16-bit count of units,
    // hence the read at at + 1 and the step of 3.
    const auto units = hvcc.u16(at + 1);
    if (!units) return std::nullopt;
    at += 3;
    for (std::uint16_t u = 0; u < *units; ++u) {
      const auto length = hvcc.u16(at);
      const auto unit = length ? hvcc.sub(at + 2, *length) : std::nullopt;
      // One unit reaching past the box spoils the whole configuration, since the position of
      // everything after it would be unknown.
      if (!unit) return std::nullopt;
      config.parameter_sets.push_back(*unit);
      at += 2 + *length;
    }
  }
  return config;
}

// The bits of a NAL unit's payload, its emulation prevention bytes taken out, read from the
// most significant; reading past the end fails.
class BitReader {
 public:
  explicit BitReader(const ByteWindow& unit) {
    int zeros = 0;
    for (const std::uint8_t byte : unit.bytes()) {
      // After two zero bytes an encoder inserts a 3 so that the data cannot look like a start
      // code. Starting the count of zeros again lets 00 00 03 00 00 03 lose both its 3s and leave
      // four zeros.
      if (zeros >= 2 && byte == 3) {
        zeros = 0;
        continue;
      }
      zeros = byte == 0 ? zeros + 1 : 0;
      bytes_.push_back(byte);
    }
  }
  // Takes at most 32 bits in one call, as higher ones would be shifted out. A count of 0 gives 0,
  // which golomb relies on for the code of a single 1 bit.
  std::optional<std::uint32_t> bits(unsigned count) {
    std::uint32_t value = 0;
    for (unsigned i = 0; i < count; ++i) {
      if (at_ >= bytes_.size() * 8) return std::nullopt;
      value = value << 1 | ((bytes_[at_ / 8] >> (7 - at_ % 8)) & 1u);
      ++at_;
    }
    return value;
  }
  bool skip(std::size_t count) {
    // The position moves even when it passes the end, and later reads of bits then fail.
    at_ += count;
    return at_ <= bytes_.size() * 8;
  }
  // An unsigned Exp-Golomb number, of at most 32 bits.
  std::optional<std::uint32_t> golomb() {
    // Counts the zeros before the first 1, then reads as many bits after it. For 00110 there are
    // two zeros and the rest is 10, so the number is 4 - 1 + 2 = 5.
    unsigned zeros = 0;
    for (;;) {
      const auto bit = bits(1);
      if (!bit) return std::nullopt;
      if (*bit == 1) break;
      // With 31 zeros the largest result is 2^32 - 2, which still fits 32 bits; longer codes are
      // refused.
      if (++zeros > 31) return std::nullopt;
    }
    const auto rest = bits(zeros);
    if (!rest) return std::nullopt;
    return static_cast<std::uint32_t>((std::uint64_t{1} << zeros) - 1 + *rest);
  }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// The size an HEVC sequence parameter set codes its pictures at: what the decoder allocates, and
// what it gives out once the conformance window is cut away.
struct CodedSize {
  // The coded size is what memory and work are counted by; the shown size is what must agree with
  // the size a tile's box states.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t shown_width = 0;
  std::uint32_t shown_height = 0;
};

constexpr unsigned kHevcSpsType = 33;

// Walks the parameter set bit by bit, because most fields have no fixed place: each must be read
// or skipped in order to reach the size. Units of another type give none, so callers may pass any
// NAL unit.
std::optional<CodedSize> sps_coded_size(const ByteWindow& unit) {
  const auto header = unit.u8(0);
  // The unit type is in the six bits below the top one: a first byte of 0x42 shifted right by one
  // is 0x21, which is 33.
  if (!header || ((*header >> 1) & 0x3f) != kHevcSpsType) return std::nullopt;
  // The NAL unit header is two bytes long, and the fields start after it.
  const auto payload = unit.from(2);
  if (!payload) return std::nullopt;
  BitReader reader(*payload);
  reader.bits(4);  // video parameter set
  const auto sub_layers = reader.bits(3);
  // Temporal nesting, then the general profile (88 bits) and level (8).
  if (!sub_layers || !reader.skip(1 + 88 + 8)) return std::nullopt;
  std::uint32_t profile_present = 0, level_present = 0;
  for (std::uint32_t i = 0; i < *sub_layers; ++i) {
    const auto flags = reader.bits(2);
    if (!flags) return std::nullopt;
    // The higher of the two bits says that the sub-layer has a profile, the lower that it has a
    // level; both counts are needed for the skip below.
    profile_present += *flags >> 1;
    level_present += *flags & 1;
  }
  // The flags fill eight places whenever there is a sub-layer at all, so the unused ones are
  // skipped: for 2 sub-layers, 2 * 6 = 12 bits.
  if (*sub_layers > 0 && !reader.skip(2 * (8 - std::size_t{*sub_layers}))) return std::nullopt;
  if (!reader.skip(88 * std::size_t{profile_present} + 8 * std::size_t{level_present})) return std::nullopt;
  // The set's number is of no use here, but it has a variable length and must be read to find the
  // chroma format after it.
  const auto id = reader.golomb();
  const auto chroma = reader.golomb();
  if (!id || !chroma || *chroma > 3) return std::nullopt;
  bool separate_planes = false;
  if (*chroma == 3) {
    const auto flag = reader.bits(1);
    if (!flag) return std::nullopt;
    separate_planes = *flag != 0;
  }
  const auto width = reader.golomb();
  const auto height = reader.golomb();
  const auto window = reader.bits(1);
  if (!width || !height || !window || *width == 0 || *height == 0) return std::nullopt;
  std::uint64_t cut_width = 0, cut_height = 0;
  if (*window != 0) {
    // Initialisers in one declaration are completed from left to right, so the four numbers are
    // read in stream order.
    const auto left = reader.golomb(), right = reader.golomb(), top = reader.golomb(), bottom = reader.golomb();
    if (!left || !right || !top || !bottom) return std::nullopt;
    // The window is counted in chroma samples, so in 4:2:0 one unit is two pixels each way. A
    // picture coded 1920x1088 with a bottom cut of 4 loses 8 rows and is shown at 1920x1080.
    const std::uint64_t sub_width = !separate_planes && (*chroma == 1 || *chroma == 2) ? 2 : 1;
    const std::uint64_t sub_height = !separate_planes && *chroma == 1 ? 2 : 1;
    cut_width = sub_width * (std::uint64_t{*left} + *right);
    cut_height = sub_height * (std::uint64_t{*top} + *bottom);
  }
  // At least one pixel must remain each way; this also keeps the subtractions below from wrapping.
  if (cut_width >= *width || cut_height >= *height) return std::nullopt;
  return CodedSize{*width, *height, static_cast<std::uint32_t>(*width - cut_width),
                   static_cast<std::uint32_t>(*height - cut_height)};
}

// Widened before multiplying, since two 32-bit sides can exceed 32 bits.
std::uint64_t pixels_of(const CodedSize& size) { return std::uint64_t{size.width} * size.height; }

// The largest size any sequence parameter set of a tile codes at, of those in its hvcC and those
// its data carries itself, which the decoder takes as they come; none when it has none it can read.
std::optional<CodedSize> largest_coded_size(const HevcConfig& config, const std::optional<ByteWindow>& data) {
  std::optional<CodedSize> largest;
  const auto consider = [&](const ByteWindow& unit) {
    const auto size = sps_coded_size(unit);
    // Units that are not readable sequence parameter sets are passed over, and of equally large
    // ones the first stays.
    if (size && (!largest || pixels_of(*size) > pixels_of(*largest))) largest = size;
  };
  for (const ByteWindow& unit : config.parameter_sets) consider(unit);
  for (std::size_t at = 0; data && at < data->size();) {
    const auto length = sized_length(*data, at, config.length_size);
    const auto unit = length ? data->sub(at + config.length_size, *length) : std::nullopt;
    // A length that leads out of the data ends the walk, but the sizes found before it still
    // count.
    if (!unit) break;
    consider(*unit);
    at += config.length_size + *length;
  }
  return largest;
}

// The properties that turn, mirror or crop a picture. The planes made here are as stored, so tiles
// with one are refused, and a grid with one is taken only when the caller asks for it to be
// ignored.
bool is_transformation(const quicktime::Box& property) {
  return property.type == "irot" || property.type == "imir" || property.type == "clap";
}

// An item's colour box of type "nclx": the matrix and range it names; unreadable when it is cut short.
struct Colour {
  // False makes tile_of and heif_grid_decode refuse the picture, rather than convert it with a
  // guessed matrix.
  bool readable = true;
  std::uint16_t matrix = 2;
  bool full_range = true;
};

std::optional<Colour> colour_of(const std::vector<quicktime::Box>& properties) {
  for (const quicktime::Box& property : properties) {
    const auto colour_type = property.payload.sub(0, 4);
    // Colour boxes of another type are passed over, so the first nclx box decides even when
    // another kind stands before it.
    if (property.type != "colr" || !colour_type || four_cc(*colour_type) != "nclx") continue;
    const auto coefficients = property.payload.u16(8);
    const auto range = property.payload.u8(10);
    if (!coefficients || !range) return Colour{false};
    // The range is the top bit alone of its byte; the other seven are ignored.
    return Colour{true, *coefficients, (*range & 0x80) != 0};
  }
  return std::nullopt;
}

bool same_colour(const std::optional<Colour>& a, const std::optional<Colour>& b) {
  // Two tiles that both lack a colour box agree, while one with a box and one without do not, even
  // if the box states the defaults.
  if (!a || !b) return !a && !b;
  return a->readable == b->readable && a->matrix == b->matrix && a->full_range == b->full_range;
}

// One tile of the grid as this reading takes it: 8-bit 4:2:0 HEVC in one piece, of an even size
// that its streams are coded at, neither turned, mirrored nor cut.
struct Tile {
  ByteWindow data;
  HevcConfig config;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::optional<Colour> colour;
};

// Accepts a tile only if decode_tile can place it without conversion; one refusal makes
// heif_grid_decode give up the whole grid before planes are allocated.
std::optional<Tile> tile_of(const Items& items, Bytes bytes, std::uint32_t id) {
  if (type_of(items, id) != "hvc1") return std::nullopt;
  const std::vector<quicktime::Box> properties = properties_of(items, id);
  std::optional<HevcConfig> config;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
  for (const quicktime::Box& property : properties) {
    // A later box of the same type replaces an earlier one, and a later unreadable hvcC clears the
    // configuration.
    if (property.type == "hvcC") config = hevc_config(property.payload);
    const auto w = property.payload.u32(4);
    const auto h = property.payload.u32(8);
    if (property.type == "ispe" && w && h) size = {*w, *h};
    if (is_transformation(property)) return std::nullopt;
  }
  const auto data = data_of(items, bytes, id);
  // Even sides make every tile start at an even pixel, so its place in the half-size chroma planes
  // is exact: a tile at 512 starts at 256 there.
  if (!config || !config->eight_bit_420 || !size || !data || size->first == 0 || size->second == 0 ||
      size->first % 2 != 0 || size->second % 2 != 0) {
    return std::nullopt;
  }
  const std::optional<CodedSize> coded = largest_coded_size(*config, data);
  // The stated size is compared with what the streams will really give out, so a small box cannot
  // hide a large picture from the pixel limit.
  if (!coded || coded->shown_width != size->first || coded->shown_height != size->second) return std::nullopt;
  std::optional<Colour> colour = colour_of(properties);
  if (colour && !colour->readable) return std::nullopt;
  return Tile{*data, std::move(*config), size->first, size->second, colour};
}

// Frees the decoder on every way out of decode_tile; pictures taken from it go with it, so their
// rows must be copied first.
struct DecoderFree {
  void operator()(de265_decoder_context* context) const { de265_free_decoder(context); }
};

// One tile decoded and copied into the planes at its place, cut at the picture's edges; false
// when libde265 gives no 8-bit 4:2:0 picture of the tile's size.
bool decode_tile(const Tile& tile, std::uint32_t left, std::uint32_t top, GridPlanes& planes) {
  const std::uint32_t tile_width = tile.width;
  const std::uint32_t tile_height = tile.height;
  // Each call has its own decoder and starts no worker threads on it, so the work stays on the
  // calling thread and the threads share no decoder state.
  const std::unique_ptr<de265_decoder_context, DecoderFree> context(de265_new_decoder());
  if (!context) return false;
  // The parameter sets go in before the tile's data because the slices refer to them. Their
  // lengths come from 16-bit fields, so the cast to int cannot lose anything.
  for (const ByteWindow& unit : tile.config.parameter_sets) {
    if (!de265_isOK(de265_push_NAL(context.get(), unit.bytes().data(), static_cast<int>(unit.size()), 0, nullptr))) {
      return false;
    }
  }
  std::size_t at = 0;
  while (at < tile.data.size()) {
    const auto length = sized_length(tile.data, at, tile.config.length_size);
    // Steps over the length field before the test, so at is the start of the unit itself.
    at += tile.config.length_size;
    const auto unit = length ? tile.data.sub(at, *length) : std::nullopt;
    if (!unit || unit->size() > INT32_MAX) return false;
    if (!de265_isOK(de265_push_NAL(context.get(), unit->bytes().data(), static_cast<int>(unit->size()), 0, nullptr))) {
      return false;
    }
    at += *length;
  }
  // Tells the decoder that no more data follows; without it the last picture could be held back
  // waiting for more.
  if (!de265_isOK(de265_flush_data(context.get()))) return false;
  // The picture is taken as soon as it is out; it stays readable until the next call.
  const de265_image* image = nullptr;
  // Starts at 1 to enter the loop, and is then set by the decoder to say whether another call can
  // achieve more. The loop ends at the first picture or when nothing is left to do.
  int more = 1;
  while (image == nullptr && more != 0) {
    more = 0;
    if (de265_decode(context.get(), &more) != DE265_OK) return false;
    image = de265_get_next_picture(context.get());
  }
  // The size is compared again on the real picture, since the copying below and the tile's place
  // both rest on it.
  if (image == nullptr || de265_get_chroma_format(image) != de265_chroma_420 ||
      de265_get_image_width(image, 0) != static_cast<int>(tile_width) ||
      de265_get_image_height(image, 0) != static_cast<int>(tile_height)) {
    return false;
  }
  // Only the top left tile meets this test, so just one thread writes these two fields. They stand
  // unless a colour box replaces them after the loop.
  if (left == 0 && top == 0) {
    planes.matrix = static_cast<std::uint16_t>(de265_get_image_matrix_coefficients(image));
    planes.full_range = de265_get_image_full_range_flag(image) != 0;
  }
  // Copies one plane, with a shift of 0 for luma and 1 for the chroma planes, which have half the
  // size each way.
  const auto copy = [&](int channel, std::vector<std::uint8_t>& plane, std::uint32_t plane_width,
                        std::uint32_t plane_height, unsigned shift) {
    int stride = 0;
    const std::uint8_t* source = de265_get_image_plane(image, channel, &stride);
    if (source == nullptr || de265_get_bits_per_pixel(image, channel) != 8) return false;
    const std::uint32_t x = left >> shift;
    const std::uint32_t y = top >> shift;
    // Tiles at the right and bottom edges are cut to the picture: in a picture 4032 wide, the 512
    // wide tile at 3584 gives 448 luma columns. The subtraction cannot wrap, because tiles wholly
    // outside the picture were refused earlier.
    const std::uint32_t width = std::min((tile_width + shift) >> shift, plane_width - x);
    const std::uint32_t height = std::min((tile_height + shift) >> shift, plane_height - y);
    if (stride < static_cast<int>(width)) return false;
    for (std::uint32_t row = 0; row < height; ++row) {
      // Rows are copied one at a time because the decoder's rows may be padded while the planes'
      // rows lie close together.
      std::memcpy(plane.data() + std::size_t{y + row} * plane_width + x,
                  source + std::size_t{row} * static_cast<std::size_t>(stride), width);
    }
    return true;
  };
  return copy(0, planes.luma, planes.width, planes.height, 0) &&
         copy(1, planes.cb, planes.chroma_width(), planes.chroma_height(), 1) &&
         copy(2, planes.cr, planes.chroma_width(), planes.chroma_height(), 1);
}

// Stays at the largest value instead of wrapping, so an enormous sum cannot pass for a small one.
std::uint64_t saturated_add(std::uint64_t a, std::uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// Derived pictures made of derived pictures, deeper than this, are not counted.
constexpr int kMostCountedDerivations = 8;

// The work of decoding an item, each item counted once however many cells name it.
class WorkCounter {
 public:
  WorkCounter(const Items& items, Bytes bytes) : items_(items), bytes_(bytes) {}

  std::optional<HeifDecodeWork> of(std::uint32_t id, int depth) {
    // The stored result spares repeated parsing, yet a part still adds to the sum each time it is
    // named: a grid naming one tile 48 times counts 48 decodes.
    if (const auto found = counted_.find(id); found != counted_.end()) return found->second;
    // The primary item has depth 0, so items down to depth 8 are counted. The limit also ends
    // references that lead back to the same item, which would otherwise recurse for ever.
    if (depth > kMostCountedDerivations) return std::nullopt;
    const std::optional<HeifDecodeWork> work = count(id, depth);
    counted_.emplace(id, work);
    return work;
  }

 private:
  std::optional<HeifDecodeWork> count(std::uint32_t id, int depth) {
    const std::optional<std::string_view> type = type_of(items_, id);
    if (type == "grid" || type == "iovl" || type == "iden") {
      HeifDecodeWork sum;
      const std::vector<std::uint32_t> parts =
          items_.iref ? references(*items_.iref, id, "dimg") : std::vector<std::uint32_t>{};
      for (const std::uint32_t part : parts) {
        const std::optional<HeifDecodeWork> work = of(part, depth + 1);
        // One part that cannot be counted makes the whole count none, as a sum without it would be
        // too low.
        if (!work) return std::nullopt;
        sum.decodes = saturated_add(sum.decodes, work->decodes);
        sum.pixels = saturated_add(sum.pixels, work->pixels);
        sum.largest_coded_bytes = std::max(sum.largest_coded_bytes, work->largest_coded_bytes);
        sum.largest_hevc_bytes = std::max(sum.largest_hevc_bytes, work->largest_hevc_bytes);
        // Width and height are replaced together, so they belong to one picture; separate maxima
        // could describe a picture that does not exist.
        if (std::uint64_t{work->largest_width} * work->largest_height >
            std::uint64_t{sum.largest_width} * sum.largest_height) {
          sum.largest_width = work->largest_width;
          sum.largest_height = work->largest_height;
        }
      }
      return sum;
    }
    // A coded picture: at the size its streams are coded at, else the size its box states.
    HeifDecodeWork work{1, 0, 0, 0};
    for (const quicktime::Box& property : properties_of(items_, id)) {
      const auto w = property.payload.u32(4);
      const auto h = property.payload.u32(8);
      // The first stated size is kept as a fallback, in case no stream size is found.
      if (property.type == "ispe" && w && h && work.largest_width == 0) {
        work.largest_width = *w;
        work.largest_height = *h;
      }
      const auto config = property.type == "hvcC" ? hevc_config(property.payload) : std::nullopt;
      const auto coded = config ? largest_coded_size(*config, data_of(items_, bytes_, id)) : std::nullopt;
      if (coded) {
        work.largest_width = coded->width;
        work.largest_height = coded->height;
        // A size from the streams overrides the stated one whichever box came first, and ends the
        // search.
        break;
      }
    }
    work.pixels = std::uint64_t{work.largest_width} * work.largest_height;
    if (const auto location = items_.locations.find(id); location != items_.locations.end()) {
      // The lengths are added as iloc states them, without looking whether the pieces lie in the
      // file.
      for (const Extent& extent : location->second.extents) {
        work.largest_coded_bytes = saturated_add(work.largest_coded_bytes, extent.length);
      }
    }
    if (type == "hvc1" || type == "hev1") work.largest_hevc_bytes = work.largest_coded_bytes;
    return work;
  }

  // Held by reference, so the tables must outlive the counter, as they do in heif_decode_work.
  const Items& items_;
  Bytes bytes_;
  std::unordered_map<std::uint32_t, std::optional<HeifDecodeWork>> counted_;
};

}  // namespace

std::optional<HeifItems> heif_item_types(Bytes bytes) {
  const auto meta = meta_of(bytes);
  return meta ? item_types_in(*meta) : std::nullopt;
}

// Looks at every grid and overlay, not just the primary one. It does without the property and
// reference boxes, so a file that lacks them is still measured.
std::optional<HeifCanvas> heif_largest_canvas(Bytes bytes) {
  const auto meta = meta_of(bytes);
  const auto types = meta ? item_types_in(*meta) : std::nullopt;
  const auto iloc = meta ? quicktime::first_child(*meta, "iloc") : std::nullopt;
  const auto locations = iloc ? item_locations(*iloc) : std::nullopt;
  if (!types || !locations) return std::nullopt;
  const auto idat = quicktime::first_child(*meta, "idat");
  std::optional<HeifCanvas> largest;
  for (const HeifItemType& item : types->types) {
    // Where the output size sits: a grid's after its version, flags and the counts of rows and
    // columns; an overlay's after its version, flags and four 16-bit fill values.
    const std::size_t size_at = item.type == "grid" ? 4 : item.type == "iovl" ? 10 : 0;
    // 0 marks an item that is neither a grid nor an overlay and so states no output size.
    if (size_at == 0) continue;
    // The 8 extra bytes have room for two 32-bit numbers. With 16-bit sizes 4 are enough, and a
    // shorter item is still read since head_of may give fewer bytes.
    const auto head = head_of(*locations, idat, bytes, item.id, size_at + 8);
    // An item that cannot be read is passed over, and the others still count.
    if (!head) continue;
    const ByteWindow box{Bytes(head->data(), head->size())};
    const auto flags = box.u8(1);
    if (!flags) continue;
    const bool wide = (*flags & 1) != 0;
    const auto width = u16_or_u32(box, size_at, wide);
    const auto height = u16_or_u32(box, size_at + (wide ? 4 : 2), wide);
    if (!width || !height) continue;
    const HeifCanvas canvas{*width, *height};
    if (!largest || std::uint64_t{canvas.width} * canvas.height > std::uint64_t{largest->width} * largest->height) {
      largest = canvas;
    }
  }
  return largest;
}

// Tests from cheap to costly: the grid's own data, then the tiles' boxes and streams, then the
// decoding. The planes are as stored, with no rotation, mirror or crop applied.
std::optional<GridPlanes> heif_grid_decode(Bytes bytes, bool transformations_ignored, std::uint64_t most_pixels) {
  const auto items = read_items(bytes);
  if (!items || type_of(*items, items->primary) != "grid") return std::nullopt;
  const std::vector<quicktime::Box> grid_properties = properties_of(*items, items->primary);
  for (const quicktime::Box& property : grid_properties) {
    if (is_transformation(property) && !transformations_ignored) return std::nullopt;
  }
  const std::optional<Colour> grid_colour = colour_of(grid_properties);
  if (grid_colour && !grid_colour->readable) return std::nullopt;
  const auto grid = data_of(*items, bytes, items->primary);
  const auto flags = grid ? grid->u8(1) : std::nullopt;
  const auto rows = grid ? grid->u8(2) : std::nullopt;
  const auto columns = grid ? grid->u8(3) : std::nullopt;
  // Only version 0 of the grid's data is understood.
  if (!flags || !rows || !columns || grid->u8(0) != 0) return std::nullopt;
  const bool wide = (*flags & 1) != 0;
  const auto width = u16_or_u32(*grid, 4, wide);
  const auto height = u16_or_u32(*grid, wide ? 8 : 6, wide);
  // The limit is tested on a 64-bit product before any plane is allocated.
  if (!width || !height || *width == 0 || *height == 0 || std::uint64_t{*width} * *height > most_pixels) {
    return std::nullopt;
  }

  const std::vector<std::uint32_t> ids =
      items->iref ? references(*items->iref, items->primary, "dimg") : std::vector<std::uint32_t>{};
  // Both bytes hold one less than the count, so 5 and 7 mean 6 rows of 8 tiles, 48 in all; it is
  // never 0. Exactly that many references are required, since a tile's place follows from its
  // position in the list.
  const std::size_t count = std::size_t{*rows + 1u} * (*columns + 1u);
  if (ids.size() != count) return std::nullopt;
  // A tile that many cells name is read once.
  std::unordered_map<std::uint32_t, Tile> read_tiles;
  // Pointers to elements of an unordered_map stay valid when it grows, so those gathered here
  // survive later insertions. The map must live until the decoding is done.
  std::vector<const Tile*> tiles;
  for (const std::uint32_t id : ids) {
    auto found = read_tiles.find(id);
    if (found == read_tiles.end()) {
      auto tile = tile_of(*items, bytes, id);
      if (!tile) return std::nullopt;
      found = read_tiles.emplace(id, std::move(*tile)).first;
    }
    const Tile& tile = found->second;
    // The first tile is compared with itself and passes; the rest are measured against it, as the
    // places below assume one size.
    const Tile& first = tiles.empty() ? tile : *tiles.front();
    if (tile.width != first.width || tile.height != first.height || !same_colour(tile.colour, first.colour)) {
      return std::nullopt;
    }
    tiles.push_back(&tile);
  }
  const std::uint32_t tile_width = tiles.front()->width;
  const std::uint32_t tile_height = tiles.front()->height;
  // The tiles cover the picture, none lies wholly outside it, and together they are at most
  // twice its size.
  const std::uint64_t covered_width = std::uint64_t{tile_width} * (*columns + 1u);
  const std::uint64_t covered_height = std::uint64_t{tile_height} * (*rows + 1u);
  // For 4032x3024 in 8 by 6 tiles of 512, the tiles cover 4096x3072, and the excess of 64 and 48
  // is less than a tile. The last two tests catch a tile far larger than the picture: 512 over a
  // width of 100 passes the others, but is more than 200.
  if (covered_width < *width || covered_height < *height || covered_width - *width >= tile_width ||
      covered_height - *height >= tile_height || covered_width > 2ull * *width || covered_height > 2ull * *height) {
    return std::nullopt;
  }

  GridPlanes planes;
  planes.width = *width;
  planes.height = *height;
  // The planes get their full size before the threads start and are not resized while these write
  // into them.
  planes.luma.resize(std::size_t{planes.width} * planes.height);
  planes.cb.resize(std::size_t{planes.chroma_width()} * planes.chroma_height());
  planes.cr.resize(planes.cb.size());
  // Set by the first tile that fails so that the remaining ones are skipped. Relaxed reading is
  // enough there, as a late view of it only costs some extra work.
  std::atomic<bool> failed = false;
  decode_parallel_for(0, tiles.size(), [&](std::size_t index) {
    if (failed.load(std::memory_order_relaxed)) return;
    // Tiles run row by row: with 8 columns of 512 pixel tiles, index 10 is column 2 of row 1, at
    // left 1024 and top 512.
    const auto left = static_cast<std::uint32_t>(index % (*columns + 1u)) * tile_width;
    const auto top = static_cast<std::uint32_t>(index / (*columns + 1u)) * tile_height;
    if (!decode_tile(*tiles[index], left, top, planes)) failed = true;
  });
  // libheif decodes what libde265 could not here, or says why it cannot; a grid given up part
  // way is none, and its callers do not hand it to libheif.
  if (failed || decode_stop_requested()) return std::nullopt;
  // The grid's colour box describes the picture the tiles make, as the tiles' own describe
  // them; the coded streams say what neither box does.
  if (const std::optional<Colour>& colour = grid_colour ? grid_colour : tiles.front()->colour) {
    // Matrix and range are replaced as a pair, so a box never mixes with what the stream said.
    planes.matrix = colour->matrix;
    planes.full_range = colour->full_range;
  }
  return std::optional<GridPlanes>(std::move(planes));
}

// Needs the meta box but not the coded data, so the beginning of a file is enough when it holds
// that box whole. The size is the first one stated, before any rotation or crop.
std::optional<HeifCanvas> heif_primary_size(Bytes head) {
  const auto items = read_items(head);
  if (!items) return std::nullopt;
  for (const quicktime::Box& property : properties_of(*items, items->primary)) {
    const auto width = property.payload.u32(4);
    const auto height = property.payload.u32(8);
    if (property.type == "ispe" && width && height) return HeifCanvas{*width, *height};
  }
  return std::nullopt;
}

// Gives none when the tables cannot be read or a part of the primary picture cannot be counted,
// which is different from a count of 0.
std::optional<HeifDecodeWork> heif_decode_work(Bytes bytes) {
  const auto items = read_items(bytes);
  if (!items) return std::nullopt;
  return WorkCounter(*items, bytes).of(items->primary, 0);
}

}  // namespace quillory
