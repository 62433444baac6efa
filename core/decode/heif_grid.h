#pragma once
// A HEIC whose primary picture is a grid of HEVC tiles, as phones store their photos, decoded
// from the file's own boxes by libde265 tile by tile over the calling pool. The libheif of this
// system gains little from more tile threads and converts the whole picture to RGB, on one
// thread, before it hands it over; a picture that is only to be reduced is quicker reduced in
// YCbCr first. Every way of showing a grid reads it so, and so in the same colours.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/decode/media_decoder.h"

namespace quillory {

// The grid's picture as 8-bit 4:2:0 planes: luma at width x height, each chroma plane at half
// that, rounded up; rows as wide as their plane. Its YCbCr is turned into RGB with the
// coefficients of the matrix named, the limited range stretched unless full_range: as the grid's
// own colour box says, else as its tiles' boxes say, else as their coded streams do.
struct GridPlanes {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> luma;
  std::vector<std::uint8_t> cb;
  std::vector<std::uint8_t> cr;
  std::uint16_t matrix = 2;
  bool full_range = true;

  std::uint32_t chroma_width() const { return (width + 1) / 2; }
  std::uint32_t chroma_height() const { return (height + 1) / 2; }
};

struct HeifItemType {
  std::uint32_t id = 0;
  std::string_view type;  // pointing into the file's bytes
};

// The primary item's number and every item's type, read from the file's boxes.
struct HeifItems {
  std::uint32_t primary = 0;
  std::vector<HeifItemType> types;
};
std::optional<HeifItems> heif_item_types(Bytes bytes);

// The largest picture a grid or an overlay of the file asks to be made, as its own box states
// it: libheif makes the whole canvas at that size before it places a tile, whatever sizes the
// file's other boxes give. None when the file has no such box it can read.
struct HeifCanvas {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
std::optional<HeifCanvas> heif_largest_canvas(Bytes bytes);

// The size the primary picture's "ispe" states, read from the file's first bytes; none when its
// boxes are not all among them.
std::optional<HeifCanvas> heif_primary_size(Bytes head);

// What decoding the file's primary picture makes, counted from its boxes before anything is
// decoded: the coded pictures decoded (a tile that many cells name, once for each cell) and their
// pixels at the size their own streams are coded at, which need not be the size their boxes
// state, with the largest of those sizes, and the most coded bytes any one of them holds (as its
// places in the file state them), and any one coded as HEVC. None when the boxes cannot be read.
struct HeifDecodeWork {
  std::uint64_t decodes = 0;
  std::uint64_t pixels = 0;
  std::uint32_t largest_width = 0;
  std::uint32_t largest_height = 0;
  std::uint64_t largest_coded_bytes = 0;
  std::uint64_t largest_hevc_bytes = 0;
};
std::optional<HeifDecodeWork> heif_decode_work(Bytes bytes);

// The primary picture's planes, or none when it is not a grid of this kind: tiles that are not
// all 8-bit 4:2:0 HEVC of one size and colour, coded at the size their boxes state, data in pieces, a turn, mirror or crop of the grid to apply
// (none is applied when transformations_ignored), more than most_pixels, or tiles that libde265
// does not decode. libheif decodes the rest, and gives the reasons for files it refuses. An
// alpha plane is not read: the caller asks libheif whether the picture has one.
std::optional<GridPlanes> heif_grid_decode(Bytes bytes, bool transformations_ignored, std::uint64_t most_pixels);

}  // namespace quillory
