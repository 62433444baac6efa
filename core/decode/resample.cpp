#include "core/decode/resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/decode/decode_threads.h"
#include "platform/system_info.h"

namespace quillory {

std::uint8_t resampled_byte(float value) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

namespace {

// Below this many source pixels a resample is quicker on the calling thread alone.
constexpr std::size_t kParallelPixels = 1'000'000;

// Four channels of one pixel in float lanes (a GCC/Clang vector type).
using Pixel4 = float __attribute__((vector_size(16)));

double triangle(double x) {
  x = std::abs(x);
  return x < 1.0 ? 1.0 - x : 0.0;
}

double sinc(double x) {
  if (x == 0.0) {
    return 1.0;
  }
  const double px = std::numbers::pi * x;
  return std::sin(px) / px;
}

double lanczos3(double x) { return std::abs(x) < 3.0 ? sinc(x) * sinc(x / 3.0) : 0.0; }

double catmull_rom(double x) {
  x = std::abs(x);
  if (x < 1.0) return (1.5 * x - 2.5) * x * x + 1.0;
  if (x < 2.0) return ((-0.5 * x + 2.5) * x - 4.0) * x + 2.0;
  return 0.0;
}

struct Kernel {
  double (*weight)(double);
  double radius;
};

Kernel kernel_of(ResampleFilter filter) {
  switch (filter) {
    case ResampleFilter::Lanczos3:
      return Kernel{lanczos3, 3.0};
    case ResampleFilter::CatmullRom:
      return Kernel{catmull_rom, 2.0};
    case ResampleFilter::Triangle:
      break;
  }
  return Kernel{triangle, 1.0};
}

// For each output position along one axis: the first source index and the normalised weights.
struct Taps {
  std::vector<std::uint32_t> first;
  std::vector<std::uint32_t> count;
  std::vector<float> weights;  // count[i] weights per output, laid out one output after another
  std::vector<std::size_t> offset;
};

Taps taps_for(std::uint32_t in, std::uint32_t out, Kernel kernel) {
  Taps taps;
  const double ratio = static_cast<double>(in) / out;
  const double scale = std::max(1.0, ratio);  // widen the support when reducing
  const double support = kernel.radius * scale;
  taps.first.resize(out);
  taps.count.resize(out);
  taps.offset.resize(out);
  std::vector<double> row;
  for (std::uint32_t i = 0; i < out; ++i) {
    const double centre = (i + 0.5) * ratio;
    const auto left = static_cast<std::int64_t>(std::floor(centre - support));
    const auto right = static_cast<std::int64_t>(std::ceil(centre + support));
    const std::int64_t lo = std::clamp<std::int64_t>(left, 0, in - 1);
    const std::int64_t hi = std::clamp<std::int64_t>(right, lo + 1, in);
    row.clear();
    double sum = 0.0;
    for (std::int64_t j = lo; j < hi; ++j) {
      const double w = kernel.weight((static_cast<double>(j) + 0.5 - centre) / scale);
      row.push_back(w);
      sum += w;
    }
    taps.first[i] = static_cast<std::uint32_t>(lo);
    taps.count[i] = static_cast<std::uint32_t>(row.size());
    taps.offset[i] = taps.weights.size();
    for (double w : row) {
      taps.weights.push_back(static_cast<float>(sum != 0.0 ? w / sum : 0.0));
    }
  }
  return taps;
}


// One output value of a pass: the taps' weights over the pixels they reach, summed in order.
Pixel4 tap_sum(const Taps& taps, std::size_t output, const Pixel4* pixels) {
  Pixel4 acc = {0, 0, 0, 0};
  const float* w = taps.weights.data() + taps.offset[output];
  const Pixel4* p = pixels + taps.first[output];
  for (std::uint32_t k = 0; k < taps.count[output]; ++k) {
    acc += w[k] * p[k];
  }
  return acc;
}

Pixel4 widen(const std::uint8_t* p) {
  return Pixel4{static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]), static_cast<float>(p[3])};
}

// How the stored picture lies in the turned one: each stored row is one line of it (a row, or a
// column when the turn exchanges the edges), the first stored row its first line or its last, the
// row's pixels along the line in order or reversed.
struct Turn {
  bool exchanges = false;
  bool lines_reversed = false;
  bool pixels_reversed = false;
};

Turn turn_of(std::uint32_t orientation) {
  switch (orientation) {
    case 2: return {false, false, true};
    case 3: return {false, true, true};
    case 4: return {false, true, false};
    case 5: return {true, false, false};
    case 6: return {true, true, false};
    case 7: return {true, true, true};
    case 8: return {true, false, true};
    default: return {};
  }
}

// A feed is worked through in steps of about this many stored pixels, enough to share out.
constexpr std::size_t kStepPixels = std::size_t{1} << 20;
// And of at most this many bytes of rows held for a step. The ring keeps two steps beside the
// widest tap, on top of a picture decoded whole until the rows it gives back outweigh the ring:
// at 8 MiB a step, brought down to 8192 the ring of 11,500 rows across held 17 MiB more than the
// picture alone; at 2 MiB it holds 5 MiB, and the work is shared out as well.
constexpr std::size_t kStepBytes = std::size_t{2} << 20;

}  // namespace

// The turned picture is resampled as resample does it: along its rows first (into float rows of
// the output's width, so that the second pass rounds once), then down its columns, every value
// summed in the same order. Without an exchange of edges each stored row is a row of the turned
// picture: it goes through the first pass as it arrives and only the float rows the output rows
// still to be made reach are kept. With one, each stored row is a column of the turned picture:
// the stored rows an output column reaches are kept until it can be made whole.
//
// The output is made into storage that is not written before its lines are made: the pages of a
// large block hold no memory until then, so that a picture decoded whole can give back its rows
// as they are read while the output takes up its own (fit_whole), and the two are not held whole
// at once. Made a column at a time, it is stored column after column, so that its first columns
// do not take up a page of every row; finish hands it over into the picture's own vector, in
// rows, a band at a time.
//
// The work goes in rounds, each shared out at once: the first pass (or the keeping) of the rows
// just fed, the output lines that the rows before them made ready, and beside them the making of
// the next rows by the decoder. The kept lines sit in a ring, a line's slot its index modulo the
// ring's size: what a round reads and writes never spans more than the widest tap and two runs.
struct StreamedResample::State {
  std::uint32_t source_width = 0;
  std::uint32_t source_height = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Turn turn;
  Taps across;  // along the turned picture's rows
  Taps down;    // down its columns
  bool parallel = false;
  std::size_t step_rows = 1;
  std::size_t widest = 1;
  std::size_t ring_lines = 0;
  std::size_t received = 0;  // stored rows fed
  std::size_t made = 0;      // output lines made (rows, or columns when the edges are exchanged)
  std::vector<Pixel4> middle;      // without an exchange: float rows of the output's width
  std::vector<std::uint8_t> kept;  // with one: stored rows
  std::unique_ptr<std::uint8_t[]> out;  // width x height RGBA, each line written once (out_at)

  // The taps over the lines, and how many output lines they make.
  const Taps& line_taps() const { return turn.exchanges ? across : down; }
  std::size_t output_lines() const { return turn.exchanges ? width : height; }
  std::size_t line_bytes() const {
    return turn.exchanges ? std::size_t{source_width} * 4 : std::size_t{width} * sizeof(Pixel4);
  }
  std::size_t line_of(std::size_t stored_row) const {
    return turn.lines_reversed ? source_height - 1 - stored_row : stored_row;
  }
  std::size_t pixel_of(std::size_t along) const {
    return turn.pixels_reversed ? source_width - 1 - along : along;
  }
  // Where output pixel (x, y) is stored: in rows, or in columns when the output is made in them.
  std::size_t out_at(std::size_t x, std::size_t y) const {
    return (turn.exchanges ? x * height + y : y * width + x) * 4;
  }
  // The n-th output line to be made: they come from the first line on, or from the last.
  std::size_t nth_output(std::size_t n) const { return turn.lines_reversed ? output_lines() - 1 - n : n; }
  bool ready(std::size_t output) const {
    const Taps& taps = line_taps();
    if (turn.lines_reversed) return taps.first[output] >= source_height - received;
    return std::size_t{taps.first[output]} + taps.count[output] <= received;
  }

  // The ring for runs of up to `run` rows, made before the first round.
  void make_ring(std::size_t run) {
    ring_lines = std::min<std::size_t>(widest + 2 * std::max(step_rows, run), source_height);
    if (turn.exchanges) {
      kept.resize(ring_lines * line_bytes());
    } else {
      middle.resize(ring_lines * width);
    }
  }

  // One stored row through the first pass, into the float row of its line.
  void row_across(const std::uint8_t* stored, Pixel4* dst) const {
    thread_local std::vector<Pixel4> row;
    row.resize(source_width);
    for (std::uint32_t x = 0; x < source_width; ++x) row[x] = widen(stored + pixel_of(x) * 4);
    for (std::uint32_t x = 0; x < width; ++x) dst[x] = tap_sum(across, x, row.data());
  }

  // Output row y from the float rows its taps reach.
  void row_down(std::size_t y) {
    thread_local std::vector<Pixel4> acc;
    acc.assign(width, Pixel4{0, 0, 0, 0});
    const float* w = down.weights.data() + down.offset[y];
    for (std::uint32_t k = 0; k < down.count[y]; ++k) {
      const Pixel4* src = middle.data() + ((std::size_t{down.first[y]} + k) % ring_lines) * width;
      for (std::uint32_t x = 0; x < width; ++x) {
        acc[x] += w[k] * src[x];
      }
    }
    std::uint8_t* dst = out.get() + out_at(0, y);
    for (std::uint32_t x = 0; x < width; ++x) {
      for (int c = 0; c < 4; ++c) {
        dst[std::size_t{x} * 4 + static_cast<std::size_t>(c)] = resampled_byte(acc[x][c]);
      }
    }
  }

  // Output column x from the stored rows (columns of the turned picture) its taps reach: the
  // first pass for every row of the turned picture at this column, then the second.
  void column(std::size_t x) {
    thread_local std::vector<Pixel4> middle_column;
    middle_column.assign(source_width, Pixel4{0, 0, 0, 0});
    const float* w = across.weights.data() + across.offset[x];
    for (std::uint32_t k = 0; k < across.count[x]; ++k) {
      const std::uint8_t* line = kept.data() + ((std::size_t{across.first[x]} + k) % ring_lines) * source_width * 4;
      for (std::uint32_t y = 0; y < source_width; ++y) {
        middle_column[y] += w[k] * widen(line + pixel_of(y) * 4);
      }
    }
    for (std::uint32_t y = 0; y < height; ++y) {
      const Pixel4 acc = tap_sum(down, y, middle_column.data());
      std::uint8_t* dst = out.get() + out_at(x, y);
      for (int c = 0; c < 4; ++c) dst[c] = resampled_byte(acc[c]);
    }
  }

  // The stored row `row` (the received-th and on) into its line's slot.
  void take_row(const std::uint8_t* stored, std::size_t row) {
    const std::size_t slot = line_of(row) % ring_lines;
    if (turn.exchanges) {
      std::memcpy(kept.data() + slot * line_bytes(), stored, line_bytes());
    } else {
      row_across(stored, middle.data() + slot * width);
    }
  }

  void make_output(std::size_t output) {
    if (turn.exchanges) {
      column(output);
    } else {
      row_down(output);
    }
  }

  // An output line that no rows made (they were not all fed) reads as zeros, not as what the
  // storage held before.
  void clear_output(std::size_t output) {
    const std::size_t pixels = turn.exchanges ? height : width;
    std::memset(out.get() + output * pixels * 4, 0, pixels * 4);
  }

  // The output in rows, a band at a time, each band's storage given back once copied, so that
  // the output is not held twice.
  DecodedImage hand_over() {
    DecodedImage image{{}, width, height};
    const std::size_t row_bytes = std::size_t{width} * 4;
    image.pixels.reserve(row_bytes * height);
    const std::size_t band = std::max<std::size_t>(1, kStepBytes / row_bytes);
    // Bytes given back from the start of the output, or of each column.
    std::vector<std::size_t> released(turn.exchanges ? width : 1, 0);
    for (std::size_t top = 0; top < height; top += band) {
      const std::size_t bottom = std::min<std::size_t>(height, top + band);
      if (!turn.exchanges) {
        image.pixels.insert(image.pixels.end(), out.get() + top * row_bytes, out.get() + bottom * row_bytes);
        released[0] = platform::release_read_pages(out.get(), released[0], bottom * row_bytes);
        continue;
      }
      image.pixels.resize(bottom * row_bytes);
      for (std::size_t x = 0; x < width; ++x) {
        std::uint8_t* column = out.get() + out_at(x, 0);
        for (std::size_t y = top; y < bottom; ++y) {
          std::memcpy(image.pixels.data() + y * row_bytes + x * 4, column + y * 4, 4);
        }
        released[x] = platform::release_read_pages(column, released[x], bottom * 4);
      }
    }
    out.reset();
    return image;
  }

  // One round: `count` stored rows taken in, the output lines the rows before them made ready,
  // and `beside`, when given, all at once.
  void round(const std::uint8_t* rows, std::size_t count, const std::function<void()>& beside) {
    const std::size_t row_bytes = std::size_t{source_width} * 4;
    std::size_t end = made;
    while (end < output_lines() && ready(nth_output(end))) ++end;
    const std::size_t begin = made;
    const std::size_t extra = beside ? 1 : 0;
    const std::size_t first_row = received;
    const auto item = [&](std::size_t i) {
      if (i < extra) {
        beside();
      } else if (i < extra + count) {
        take_row(rows + (i - extra) * row_bytes, first_row + i - extra);
      } else {
        make_output(nth_output(begin + i - extra - count));
      }
    };
    const std::size_t items = extra + count + (end - begin);
    if (parallel && items > 1) {
      decode_parallel_for(0, items, item);
    } else {
      for (std::size_t i = 0; i < items; ++i) item(i);
    }
    received += count;
    made = end;
  }
};

namespace {

// Stored rows per step, for a resample whose kept lines are line_bytes each.
std::size_t step_rows_of(std::uint32_t source_width, std::size_t line_bytes) {
  const std::size_t by_pixels = kStepPixels / source_width;
  const std::size_t by_bytes = kStepBytes / line_bytes;
  return std::clamp<std::size_t>(std::min(by_pixels, by_bytes), 8, 512);
}

std::size_t widest_of(const Taps& taps) { return *std::max_element(taps.count.begin(), taps.count.end()); }

}  // namespace

StreamedResample::StreamedResample(std::uint32_t source_width, std::uint32_t source_height, std::uint32_t orientation,
                                   std::uint32_t width, std::uint32_t height, ResampleFilter filter)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.source_width = source_width;
  s.source_height = source_height;
  s.width = width;
  s.height = height;
  s.turn = turn_of(orientation);
  const Kernel kernel = kernel_of(filter);
  const std::uint32_t turned_width = s.turn.exchanges ? source_height : source_width;
  const std::uint32_t turned_height = s.turn.exchanges ? source_width : source_height;
  s.across = taps_for(turned_width, width, kernel);
  s.down = taps_for(turned_height, height, kernel);
  s.parallel = std::size_t{source_width} * source_height >= kParallelPixels;
  s.step_rows = step_rows_of(source_width, s.line_bytes());
  s.widest = widest_of(s.line_taps());
  s.out = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t{width} * height * 4);
}

StreamedResample::~StreamedResample() = default;
StreamedResample::StreamedResample(StreamedResample&&) noexcept = default;
StreamedResample& StreamedResample::operator=(StreamedResample&&) noexcept = default;

std::size_t StreamedResample::rows_per_feed() const { return state_->step_rows; }

void StreamedResample::feed(const std::uint8_t* rows, std::size_t count) {
  State& s = *state_;
  if (s.ring_lines == 0) s.make_ring(s.step_rows);
  count = std::min<std::size_t>(count, s.source_height - s.received);
  const std::size_t row_bytes = std::size_t{s.source_width} * 4;
  for (std::size_t done = 0; done < count;) {
    const std::size_t n = std::min(s.step_rows, count - done);
    s.round(rows + done * row_bytes, n, {});
    done += n;
  }
}

bool StreamedResample::feed_from(std::size_t run, const Produce& produce) {
  State& s = *state_;
  run = std::max<std::size_t>(1, run);
  s.make_ring(run);
  const std::size_t row_bytes = std::size_t{s.source_width} * 4;
  std::vector<std::uint8_t> fed(run * row_bytes);
  std::vector<std::uint8_t> next(run * row_bytes);
  std::size_t first = s.received;
  std::size_t count = std::min(run, s.source_height - first);
  if (count > 0 && !produce(fed.data(), first, count)) return false;
  while (count > 0) {
    const std::size_t next_first = first + count;
    const std::size_t next_count = std::min(run, s.source_height - next_first);
    bool produced = true;
    std::function<void()> beside;
    if (next_count > 0) beside = [&] { produced = produce(next.data(), next_first, next_count); };
    s.round(fed.data(), count, beside);
    if (!produced) return false;
    std::swap(fed, next);
    first = next_first;
    count = next_count;
  }
  return true;
}

DecodedImage StreamedResample::finish() {
  State& s = *state_;
  // The output lines that the last rows made ready.
  if (s.ring_lines != 0) s.round(nullptr, 0, {});
  for (std::size_t n = s.made; n < s.output_lines(); ++n) s.clear_output(s.nth_output(n));
  s.middle = {};
  s.kept = {};
  return s.hand_over();
}

StreamedResample::Held StreamedResample::held_bytes(std::uint32_t source_width, std::uint32_t source_height,
                                                    std::uint32_t orientation, std::uint32_t width,
                                                    std::uint32_t height, ResampleFilter filter, std::size_t run) {
  const Turn turn = turn_of(orientation);
  const Taps line_taps = taps_for(source_height, turn.exchanges ? width : height, kernel_of(filter));
  const std::size_t line_bytes = turn.exchanges ? std::size_t{source_width} * 4 : std::size_t{width} * sizeof(Pixel4);
  const std::size_t step = step_rows_of(source_width, line_bytes);
  if (run == 0) run = step;
  // As make_ring sizes it.
  const std::size_t ring = std::min<std::size_t>(widest_of(line_taps) + 2 * std::max(step, run), source_height);
  // Two runs of stored rows, the one resampled and the one made beside it; each thread's float
  // row (or float column) and, without an exchange, its output row.
  const std::uint64_t runs = 2 * std::uint64_t{run} * source_width * 4;
  const std::uint64_t per_thread = (std::uint64_t{source_width} + (turn.exchanges ? 0 : width)) * sizeof(Pixel4);
  return {std::uint64_t{ring} * line_bytes + runs + (decode_thread_count() + 1) * per_thread, run};
}

DecodedImage resample(const DecodedImage& image, std::uint32_t width, std::uint32_t height,
                      ResampleFilter filter) {
  StreamedResample stream(image.width, image.height, 1, width, height, filter);
  stream.feed(image.pixels.data(), image.height);
  return stream.finish();
}

namespace {

// Output rows of a plane per band of work.
constexpr std::size_t kPlaneBandRows = 16;
// Source columns a row's vertical sum keeps in registers at once: eight lanes of four.
constexpr std::size_t kLanesAtOnce = 8;

// One row of samples as floats.
void widen_row(const std::uint8_t* src, std::uint32_t width, float* dst) {
  std::uint32_t x = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; x + 16 <= width; x += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
    const __m128i low = _mm_unpacklo_epi8(bytes, zero);
    const __m128i high = _mm_unpackhi_epi8(bytes, zero);
    _mm_storeu_ps(dst + x, _mm_cvtepi32_ps(_mm_unpacklo_epi16(low, zero)));
    _mm_storeu_ps(dst + x + 4, _mm_cvtepi32_ps(_mm_unpackhi_epi16(low, zero)));
    _mm_storeu_ps(dst + x + 8, _mm_cvtepi32_ps(_mm_unpacklo_epi16(high, zero)));
    _mm_storeu_ps(dst + x + 12, _mm_cvtepi32_ps(_mm_unpackhi_epi16(high, zero)));
  }
#endif
  for (; x < width; ++x) dst[x] = static_cast<float>(src[x]);
}

// Lanes lanes of four columns summed down count rows `stride` floats apart, held in registers.
template <std::size_t Lanes>
void column_sums(const float* top, std::size_t stride, const float* weights, std::uint32_t count, Pixel4* out) {
  Pixel4 sum[Lanes] = {};
  for (std::uint32_t k = 0; k < count; ++k) {
    const float* src = top + k * stride;
#pragma GCC unroll 8
    for (std::size_t j = 0; j < Lanes; ++j) {
      Pixel4 values;
      std::memcpy(&values, src + j * 4, sizeof values);
      sum[j] += weights[k] * values;
    }
  }
#pragma GCC unroll 8
  for (std::size_t j = 0; j < Lanes; ++j) out[j] = sum[j];
}

}  // namespace

std::vector<float> resample_plane(const PlaneBytes& plane, std::uint32_t width, std::uint32_t height,
                                  ResampleFilter filter) {
  const Kernel kernel = kernel_of(filter);
  const Taps across = taps_for(plane.width, width, kernel);
  const Taps down = taps_for(plane.height, height, kernel);
  std::vector<float> out(std::size_t{width} * height);
  // Columns first: a band of output rows widens the source rows its taps reach to floats once,
  // then each of its rows sums them over the whole source width, independent sums that fill the
  // vector lanes (a single channel has no lanes of its own), and takes that one row across, in
  // four running sums so that the additions do not wait for one another.
  const std::size_t padded = (std::size_t{plane.width} + 3) / 4 * 4;
  const auto band = [&](std::size_t index) {
    const std::size_t first_row = index * kPlaneBandRows;
    const std::size_t end_row = std::min<std::size_t>(height, first_row + kPlaneBandRows);
    const std::size_t first_source = down.first[first_row];
    std::size_t end_source = 0;
    for (std::size_t y = first_row; y < end_row; ++y) {
      end_source = std::max<std::size_t>(end_source, std::size_t{down.first[y]} + down.count[y]);
    }
    thread_local std::vector<float> rows;
    thread_local std::vector<Pixel4> column;
    rows.resize((end_source - first_source) * padded);
    for (std::size_t y = first_source; y < end_source; ++y) {
      widen_row(plane.data + y * plane.stride, plane.width, rows.data() + (y - first_source) * padded);
    }
    const std::size_t lanes = padded / 4;
    column.resize(lanes);
    for (std::size_t y = first_row; y < end_row; ++y) {
      const float* w = down.weights.data() + down.offset[y];
      const float* top = rows.data() + (std::size_t{down.first[y]} - first_source) * padded;
      std::size_t lane = 0;
      for (; lane + kLanesAtOnce <= lanes; lane += kLanesAtOnce) {
        column_sums<kLanesAtOnce>(top + lane * 4, padded, w, down.count[y], column.data() + lane);
      }
      for (; lane < lanes; ++lane) column_sums<1>(top + lane * 4, padded, w, down.count[y], column.data() + lane);
      const float* sums = reinterpret_cast<const float*>(column.data());
      float* dst = out.data() + y * width;
      for (std::uint32_t x = 0; x < width; ++x) {
        const float* wx = across.weights.data() + across.offset[x];
        const float* p = sums + across.first[x];
        const std::uint32_t count = across.count[x];
        float acc[4] = {0, 0, 0, 0};
        std::uint32_t k = 0;
        for (; k + 4 <= count; k += 4) {
          for (int j = 0; j < 4; ++j) acc[j] += wx[k + j] * p[k + j];
        }
        for (; k < count; ++k) acc[0] += wx[k] * p[k];
        dst[x] = (acc[0] + acc[1]) + (acc[2] + acc[3]);
      }
    }
  };
  const std::size_t bands = (std::size_t{height} + kPlaneBandRows - 1) / kPlaneBandRows;
  if (std::size_t{plane.width} * plane.height < kParallelPixels) {
    for (std::size_t index = 0; index < bands; ++index) band(index);
  } else {
    decode_parallel_for(0, bands, band);
  }
  return out;
}

FittedSize fit_within(std::uint32_t width, std::uint32_t height, std::uint32_t max_edge) {
  const std::uint32_t longer = std::max(width, height);
  if (max_edge == 0 || longer <= max_edge) {
    return {width, height};
  }
  auto scaled = [&](std::uint32_t edge) {
    const std::uint64_t value = std::uint64_t{max_edge} * edge / longer;
    return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(value, 1, max_edge));
  };
  return {scaled(width), scaled(height)};
}

}  // namespace quillory
