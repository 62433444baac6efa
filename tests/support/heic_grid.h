#pragma once
// HEIC files whose primary picture is a grid of HEVC tiles, written box by box around tiles that
// libheif encodes, in the shapes phones write and in those hostile files take: one tile named by
// every cell, size boxes that do not say what the tiles are coded at, a grid larger than its
// tiles, colour boxes on the grid or on its tiles.
#include <cstdint>
#include <optional>
#include <vector>

namespace quillory::testing {

// A colour box of type "nclx".
struct NclxColour {
  std::uint16_t primaries = 1;
  std::uint16_t transfer = 13;
  std::uint16_t matrix = 1;
  bool full_range = false;
};

struct HeicGridShape {
  std::uint32_t columns = 2;
  std::uint32_t rows = 2;
  // The size the tiles are coded at.
  std::uint32_t tile_width = 64;
  std::uint32_t tile_height = 64;
  // The size the tiles' "ispe" states; 0: the coded size.
  std::uint32_t stated_tile_width = 0;
  std::uint32_t stated_tile_height = 0;
  // The grid's own output size; 0: what the tiles span at their stated size.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // Every cell names one tile item, coded once, as files made to cost far more than their size do.
  bool one_tile = false;
  // The colour the tiles are encoded in (their coded stream says so), and the boxes of the grid
  // and of the tiles; no box where none is given.
  NclxColour coded_colour{1, 13, 6, true};
  std::optional<NclxColour> grid_colour;
  std::optional<NclxColour> tile_colour;
};

// The tiles show a picture whose red rises along x and green along y over the whole span, blue
// fixed, so that a tile out of place shows. Empty when libheif has no HEVC encoder.
std::vector<std::uint8_t> encode_heic_grid(const HeicGridShape& shape);

}  // namespace quillory::testing
