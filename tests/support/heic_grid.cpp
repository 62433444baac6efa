#include "tests/support/heic_grid.h"

#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace quillory::testing {
namespace {

using ByteList = std::vector<std::uint8_t>;

std::uint32_t read32(const ByteList& bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
         bytes[at + 3];
}
std::uint32_t read16(const ByteList& bytes, std::size_t at) { return std::uint32_t{bytes[at]} << 8 | bytes[at + 1]; }

void put8(ByteList& out, std::uint32_t value) { out.push_back(static_cast<std::uint8_t>(value)); }
void put16(ByteList& out, std::uint32_t value) {
  put8(out, value >> 8);
  put8(out, value);
}
void put32(ByteList& out, std::uint32_t value) {
  put16(out, value >> 16);
  put16(out, value);
}
void put_text(ByteList& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

ByteList box(std::string_view type, const ByteList& payload) {
  ByteList out;
  put32(out, static_cast<std::uint32_t>(payload.size() + 8));
  put_text(out, type);
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

ByteList full_box(std::string_view type, std::uint8_t version, std::uint32_t flags, const ByteList& payload) {
  ByteList body;
  put8(body, version);
  put8(body, flags >> 16);
  put16(body, flags);
  body.insert(body.end(), payload.begin(), payload.end());
  return box(type, body);
}

void append(ByteList& out, const ByteList& more) { out.insert(out.end(), more.begin(), more.end()); }

// The payload of the first box of `type` among the boxes in [from, to).
std::optional<std::pair<std::size_t, std::size_t>> child(const ByteList& bytes, std::size_t from, std::size_t to,
                                                         std::string_view type) {
  while (from + 8 <= to) {
    const std::size_t size = read32(bytes, from);
    if (size < 8 || from + size > to) return std::nullopt;
    if (std::memcmp(bytes.data() + from + 4, type.data(), 4) == 0) return std::pair{from + 8, from + size};
    from += size;
  }
  return std::nullopt;
}

// One coded picture as libheif's encoder writes it: its hvcC payload and its data.
struct CodedTile {
  ByteList config;
  ByteList data;
};

// The single picture of a file libheif wrote: its only hvcC and the one extent of its item.
std::optional<CodedTile> coded_tile_of(const ByteList& file) {
  const auto meta = child(file, 0, file.size(), "meta");
  if (!meta) return std::nullopt;
  const std::size_t boxes = meta->first + 4;
  const auto iprp = child(file, boxes, meta->second, "iprp");
  const auto ipco = iprp ? child(file, iprp->first, iprp->second, "ipco") : std::nullopt;
  const auto hvcc = ipco ? child(file, ipco->first, ipco->second, "hvcC") : std::nullopt;
  const auto iloc = child(file, boxes, meta->second, "iloc");
  if (!hvcc || !iloc) return std::nullopt;
  const std::size_t at = iloc->first;
  const unsigned version = file[at];
  const unsigned offset_size = file[at + 4] >> 4, length_size = file[at + 4] & 15, base_size = file[at + 5] >> 4;
  const unsigned index_size = version == 0 ? 0 : file[at + 5] & 15;
  if (version > 1 || read16(file, at + 6) != 1 || offset_size != 4 || length_size != 4 ||
      (base_size != 0 && base_size != 4) || index_size != 0) {
    return std::nullopt;
  }
  std::size_t entry = at + 8 + 2 + (version == 1 ? 2 : 0) + 2;  // item, construction, data reference
  const std::size_t base = base_size == 4 ? read32(file, entry) : 0;
  entry += base_size;
  if (read16(file, entry) != 1) return std::nullopt;
  const std::size_t offset = base + read32(file, entry + 2), length = read32(file, entry + 6);
  if (offset + length > file.size()) return std::nullopt;
  return CodedTile{ByteList(file.begin() + static_cast<std::ptrdiff_t>(hvcc->first),
                            file.begin() + static_cast<std::ptrdiff_t>(hvcc->second)),
                   ByteList(file.begin() + static_cast<std::ptrdiff_t>(offset),
                            file.begin() + static_cast<std::ptrdiff_t>(offset + length))};
}

heif_error write_to(heif_context*, const void* data, size_t size, void* userdata) {
  auto* out = static_cast<ByteList*>(userdata);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
  return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

// The tile at (column, row) of the picture, encoded in the given colour.
std::optional<CodedTile> encode_tile(const HeicGridShape& shape, std::uint32_t column, std::uint32_t row) {
  heif_context* context = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder);
  heif_encoder_set_lossy_quality(encoder, 90);
  heif_encoder_set_parameter_string(encoder, "preset", "ultrafast");
  heif_image* image = nullptr;
  const int width = static_cast<int>(shape.tile_width), height = static_cast<int>(shape.tile_height);
  heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
  heif_image_add_plane(image, heif_channel_interleaved, width, height, 8);
  int stride = 0;
  std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
  const std::uint32_t span_width = shape.tile_width * shape.columns, span_height = shape.tile_height * shape.rows;
  for (std::uint32_t y = 0; y < shape.tile_height; ++y) {
    for (std::uint32_t x = 0; x < shape.tile_width; ++x) {
      std::uint8_t* pixel = plane + std::size_t{y} * static_cast<std::size_t>(stride) + std::size_t{x} * 3;
      pixel[0] = static_cast<std::uint8_t>((column * shape.tile_width + x) * 255 / span_width);
      pixel[1] = static_cast<std::uint8_t>((row * shape.tile_height + y) * 255 / span_height);
      pixel[2] = 96;
    }
  }
  heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
  nclx->color_primaries = static_cast<heif_color_primaries>(shape.coded_colour.primaries);
  nclx->transfer_characteristics = static_cast<heif_transfer_characteristics>(shape.coded_colour.transfer);
  nclx->matrix_coefficients = static_cast<heif_matrix_coefficients>(shape.coded_colour.matrix);
  nclx->full_range_flag = shape.coded_colour.full_range ? 1 : 0;
  heif_encoding_options* options = heif_encoding_options_alloc();
  options->output_nclx_profile = nclx;
  heif_context_encode_image(context, image, encoder, options, nullptr);
  heif_encoding_options_free(options);
  heif_nclx_color_profile_free(nclx);
  heif_image_release(image);
  heif_encoder_release(encoder);
  ByteList file;
  heif_writer writer{1, write_to};
  heif_context_write(context, &writer, &file);
  heif_context_free(context);
  return coded_tile_of(file);
}

ByteList ispe(std::uint32_t width, std::uint32_t height) {
  ByteList payload;
  put32(payload, width);
  put32(payload, height);
  return full_box("ispe", 0, 0, payload);
}

ByteList colr(const NclxColour& colour) {
  ByteList payload;
  put_text(payload, "nclx");
  put16(payload, colour.primaries);
  put16(payload, colour.transfer);
  put16(payload, colour.matrix);
  put8(payload, colour.full_range ? 0x80 : 0);
  return box("colr", payload);
}

ByteList infe(std::uint32_t id, std::string_view type, bool hidden) {
  ByteList payload;
  put16(payload, id);
  put16(payload, 0);  // protection index
  put_text(payload, type);
  put8(payload, 0);  // empty name
  return full_box("infe", 2, hidden ? 1 : 0, payload);
}

}  // namespace

std::vector<std::uint8_t> encode_heic_grid(const HeicGridShape& shape) {
  heif_init(nullptr);
  if (heif_have_encoder_for_format(heif_compression_HEVC) == 0) return {};
  const std::uint32_t cells = shape.columns * shape.rows;
  std::vector<CodedTile> tiles;
  for (std::uint32_t cell = 0; cell < (shape.one_tile ? 1 : cells); ++cell) {
    auto tile = encode_tile(shape, cell % shape.columns, cell / shape.columns);
    if (!tile) return {};
    tiles.push_back(std::move(*tile));
  }
  const std::uint32_t stated_width = shape.stated_tile_width != 0 ? shape.stated_tile_width : shape.tile_width;
  const std::uint32_t stated_height = shape.stated_tile_height != 0 ? shape.stated_tile_height : shape.tile_height;
  const std::uint32_t width = shape.width != 0 ? shape.width : stated_width * shape.columns;
  const std::uint32_t height = shape.height != 0 ? shape.height : stated_height * shape.rows;
  const bool wide = width > 0xffff || height > 0xffff;
  ByteList grid;
  put8(grid, 0);
  put8(grid, wide ? 1 : 0);
  put8(grid, shape.rows - 1);
  put8(grid, shape.columns - 1);
  (wide ? put32 : put16)(grid, width);
  (wide ? put32 : put16)(grid, height);

  // Item 1 is the grid, items 2 on its tiles. Properties, numbered from 1: the tiles' coding,
  // their size, the grid's size, then the colour boxes given.
  const std::uint32_t grid_id = 1;
  const auto tile_count = static_cast<std::uint32_t>(tiles.size());
  ByteList ipco;
  append(ipco, box("hvcC", tiles[0].config));
  append(ipco, ispe(stated_width, stated_height));
  append(ipco, ispe(width, height));
  std::uint8_t next_property = 4;
  const std::uint8_t grid_colour = shape.grid_colour ? next_property++ : 0;
  const std::uint8_t tile_colour = shape.tile_colour ? next_property++ : 0;
  if (shape.grid_colour) append(ipco, colr(*shape.grid_colour));
  if (shape.tile_colour) append(ipco, colr(*shape.tile_colour));
  ByteList ipma;
  put32(ipma, tile_count + 1);
  put16(ipma, grid_id);
  put8(ipma, grid_colour != 0 ? 2 : 1);
  put8(ipma, 3);
  if (grid_colour != 0) put8(ipma, 0x80 | grid_colour);
  for (std::uint32_t t = 0; t < tile_count; ++t) {
    put16(ipma, grid_id + 1 + t);
    put8(ipma, tile_colour != 0 ? 3 : 2);
    put8(ipma, 0x80 | 1);
    put8(ipma, 2);
    if (tile_colour != 0) put8(ipma, 0x80 | tile_colour);
  }
  ByteList iprp = box("ipco", ipco);
  append(iprp, full_box("ipma", 0, 0, ipma));

  ByteList iinf;
  put16(iinf, tile_count + 1);
  append(iinf, infe(grid_id, "grid", false));
  for (std::uint32_t t = 0; t < tile_count; ++t) append(iinf, infe(grid_id + 1 + t, "hvc1", true));
  ByteList dimg;
  put16(dimg, grid_id);
  put16(dimg, cells);
  for (std::uint32_t cell = 0; cell < cells; ++cell) put16(dimg, grid_id + 1 + (shape.one_tile ? 0 : cell));

  ByteList pitm;
  put16(pitm, grid_id);
  ByteList hdlr;
  put32(hdlr, 0);
  put_text(hdlr, "pict");
  for (int i = 0; i < 3; ++i) put32(hdlr, 0);
  put8(hdlr, 0);

  // The item data in mdat, in item order; iloc's offsets are filled in once meta's size is known.
  const auto meta_with = [&](std::uint32_t data_start) {
    ByteList iloc;
    put8(iloc, 0x44);  // offsets and lengths of 4 bytes
    put8(iloc, 0);     // no base offset
    put16(iloc, tile_count + 1);
    std::uint32_t at = data_start;
    const auto locate = [&](std::uint32_t id, std::size_t length) {
      put16(iloc, id);
      put16(iloc, 0);  // data reference
      put16(iloc, 1);  // one extent
      put32(iloc, at);
      put32(iloc, static_cast<std::uint32_t>(length));
      at += static_cast<std::uint32_t>(length);
    };
    locate(grid_id, grid.size());
    for (std::uint32_t t = 0; t < tile_count; ++t) locate(grid_id + 1 + t, tiles[t].data.size());
    ByteList meta;
    append(meta, full_box("hdlr", 0, 0, hdlr));
    append(meta, full_box("pitm", 0, 0, pitm));
    append(meta, full_box("iloc", 0, 0, iloc));
    append(meta, full_box("iinf", 0, 0, iinf));
    append(meta, full_box("iref", 0, 0, box("dimg", dimg)));
    append(meta, box("iprp", iprp));
    return full_box("meta", 0, 0, meta);
  };
  ByteList ftyp;
  put_text(ftyp, "heic");
  put32(ftyp, 0);
  put_text(ftyp, "mif1heic");
  ByteList out = box("ftyp", ftyp);
  const auto data_start = static_cast<std::uint32_t>(out.size() + meta_with(0).size() + 8);
  append(out, meta_with(data_start));
  ByteList mdat = grid;
  for (const CodedTile& tile : tiles) append(mdat, tile.data);
  append(out, box("mdat", mdat));
  return out;
}

}  // namespace quillory::testing
