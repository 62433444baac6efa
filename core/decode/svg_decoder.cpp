/*
 * Recognises SVG bytes and turns them into straight RGBA pixels through librsvg and cairo. A
 * decode parses the bytes into a handle plus a drawing size, picks a target length for the longer
 * side, and rasterises at that scale. Nothing is kept between calls, so each decode parses again.
 * Failures come back as DecodeError values carrying the library's message where there is one.
 * Recognition is a separate text scan that involves neither library.
 */
#include "core/decode/svg_decoder.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <librsvg/rsvg.h>
#include <limits>
#include <memory>
#include <string_view>

#include "core/decode/extension.h"

namespace quillory {

namespace {

// Bounds for the longer side of a full decode: a 100 by 50 drawing is rasterised at 1024 by 512, a
// 10000 by 5000 one at 4096 by 2048.
constexpr double kMinFullEdge = 1024.0;
constexpr double kMaxEdge = 4096.0;
// A row of 4-byte pixels must fit a signed 32-bit length.
constexpr std::uint64_t kMaxOutputWidth = 536870911;
// The size CSS gives a document that states none.
constexpr double kDefaultSize = 100.0;

struct ObjectUnref {
  void operator()(void* object) const { g_object_unref(object); }
};
struct SurfaceFree {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct CairoFree {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};

// Takes ownership of error, which may be null. The message is copied before the free because it
// belongs to the error.
std::string take_message(GError* error, const char* fallback) {
  std::string text = error != nullptr && error->message != nullptr ? error->message : fallback;
  if (error != nullptr) {
    g_error_free(error);
  }
  return text;
}

// Both sizes are above zero, which render relies on when it divides by them. They may be pixels or
// viewBox units; only their ratio and the scale derived from them matter.
struct Document {
  std::unique_ptr<RsvgHandle, ObjectUnref> handle;
  double width;
  double height;
};

// Text is laid out through fontconfig, whose font database of the system's and the user's font
// folders is built once per process on first use.
Result<Document, DecodeError> parse(Bytes bytes) {
  GError* error = nullptr;
  RsvgHandle* raw = rsvg_handle_new_from_data(bytes.data(), bytes.size(), &error);
  if (raw == nullptr) {
    return make_unexpected(
        DecodeError::failed("SVG parse failed: " + take_message(error, "unreadable document")));
  }
  // The handle is owned from here on, so every return below releases it. The default size stands
  // when neither lookup below yields a usable one.
  Document doc{std::unique_ptr<RsvgHandle, ObjectUnref>(raw), kDefaultSize, kDefaultSize};
  double w = 0, h = 0;
  // Fails for sizes with no pixel value, such as percentages. The comparisons also turn away zero
  // and NaN, which then fall through to the viewBox.
  if (rsvg_handle_get_intrinsic_size_in_pixels(raw, &w, &h) != FALSE && w > 0 && h > 0) {
    doc.width = w, doc.height = h;
    return doc;
  }
  gboolean has_viewbox = FALSE;
  RsvgRectangle viewbox{};
  rsvg_handle_get_intrinsic_dimensions(raw, nullptr, nullptr, nullptr, nullptr, &has_viewbox,
                                       &viewbox);
  if (has_viewbox != FALSE && viewbox.width > 0 && viewbox.height > 0) {
    doc.width = viewbox.width, doc.height = viewbox.height;
  }
  return doc;
}

// Clamps before the cast, since converting an out-of-range double to an integer is undefined. The
// lower bound keeps thin drawings visible: 4000 by 1 at edge 1024 gives a height of 0.256, which
// rounds to 0 and becomes 1.
std::uint32_t output_edge(double value) {
  return static_cast<std::uint32_t>(std::clamp(
      std::round(value), 1.0, static_cast<double>(std::numeric_limits<std::uint32_t>::max())));
}

std::string size_text(std::uint32_t width, std::uint32_t height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

// Premultiplied native-endian ARGB (cairo's form) to straight RGBA.
void unpremultiply(cairo_surface_t* surface, DecodedImage& out) {
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (std::uint32_t y = 0; y < out.height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(
        data + std::size_t{y} * static_cast<std::size_t>(stride));
    std::uint8_t* dst = out.pixels.data() + std::size_t{y} * out.width * 4;
    for (std::uint32_t x = 0; x < out.width; ++x, dst += 4) {
      const std::uint32_t argb = row[x];
      const unsigned a = argb >> 24;
      unsigned c[3] = {(argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF};
      // Full transparency keeps no colour to recover, and the division below would be by zero.
      if (a == 0) {
        dst[0] = dst[1] = dst[2] = dst[3] = 0;
        continue;
      }
      // Rounds to nearest: a stored 64 at alpha 128 gives 127.5, plus 0.5, so 128. The cap covers
      // a component larger than its alpha, whose quotient would not fit a byte.
      for (int i = 0; i < 3; ++i) {
        dst[i] = static_cast<std::uint8_t>(
            a == 255 ? c[i] : std::min(255.0, std::floor(c[i] * 255.0 / a + 0.5)));
      }
      dst[3] = static_cast<std::uint8_t>(a);
    }
  }
}

// Scales the drawing so that its longer side becomes edge pixels, up or down: 200 by 100 at edge
// 1024 has s = 5.12 and gives 1024 by 512.
DecodeResult render(const Document& doc, double edge) {
  const double longer = std::isnan(doc.width) ? doc.height : std::max(doc.width, doc.height);
  const double s = edge / longer;
  const std::uint32_t width = output_edge(doc.width * s);
  const std::uint32_t height = output_edge(doc.height * s);
  if (width > kMaxOutputWidth) {
    return make_unexpected(
        DecodeError::failed("SVG raster allocation failed for " + size_text(width, height)));
  }
  std::unique_ptr<cairo_surface_t, SurfaceFree> surface(cairo_image_surface_create(
      CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height)));
  // cairo reports a failed creation through the surface's status, not a null pointer.
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    return make_unexpected(
        DecodeError::failed("SVG raster allocation failed for " + size_text(width, height)));
  }
  std::unique_ptr<cairo_t, CairoFree> cr(cairo_create(surface.get()));
  // One factor for both axes keeps shapes in proportion. It comes from the rounded width, so
  // height can differ by a fraction: 300 by 200 at edge 1000 gets 667 rows for a drawing 666.67
  // tall.
  const double factor = width / doc.width;
  cairo_scale(cr.get(), factor, factor);
  // Stays in document units, because the cairo scale above already maps them to pixels.
  const RsvgRectangle viewport{0, 0, doc.width, doc.height};
  GError* error = nullptr;
  if (rsvg_handle_render_document(doc.handle.get(), cr.get(), &viewport, &error) == FALSE) {
    return make_unexpected(
        DecodeError::failed("SVG parse failed: " + take_message(error, "rendering failed")));
  }
  // Pending drawing must reach the pixel memory before it is read directly.
  cairo_surface_flush(surface.get());
  DecodedImage out;
  out.width = width;
  out.height = height;
  out.pixels.assign(std::size_t{width} * height * 4, 0);
  if (cairo_image_surface_get_width(surface.get()) != static_cast<int>(width) ||
      cairo_image_surface_get_height(surface.get()) != static_cast<int>(height)) {
    return make_unexpected(
        DecodeError::failed("SVG raster buffer mismatch for " + size_text(width, height)));
  }
  unpremultiply(surface.get(), out);
  return out;
}

double full_edge(const Document& doc) {
  return std::clamp(std::max(doc.width, doc.height), kMinFullEdge, kMaxEdge);
}

}  // namespace

// Either sign is enough, so a file with the extension is claimed whatever its content, and parse
// then reports what it cannot read.
std::optional<SourceFormat> SvgDecoder::probe(Bytes bytes, std::string_view path) const {
  if (has_svg_root(bytes) || extension_is(path, "svg")) {
    return SourceFormat::Svg;
  }
  return std::nullopt;
}

DecodeResult SvgDecoder::decode_full(Bytes bytes) const {
  auto doc = parse(bytes);
  if (!doc) {
    return make_unexpected(std::move(doc.error()));
  }
  return render(*doc, full_edge(*doc));
}

DecodeResult SvgDecoder::decode_preview(Bytes bytes, std::uint32_t max_edge) const {
  auto doc = parse(bytes);
  if (!doc) {
    return make_unexpected(std::move(doc.error()));
  }
  // Zero means no requested size. Otherwise the value is a target, not just a ceiling: a 100 by
  // 100 drawing is enlarged to 500 for a max_edge of 500, while 8000 is cut to 4096.
  const double edge = max_edge > 0 ? std::min<double>(max_edge, kMaxEdge) : full_edge(*doc);
  return render(*doc, edge);
}

PreviewResult SvgDecoder::decode_preview_sized(Bytes bytes, std::uint32_t) const {
  return with_own_size(decode_full(bytes));
}

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool ends_name(char c) { return is_blank(c) || c == '>' || c == '/' || c == '[' || c == '"' || c == '\''; }

// "svg" or "prefix:svg".
bool names_svg(std::string_view name) {
  const auto colon = name.rfind(':');
  return (colon == std::string_view::npos ? name : name.substr(colon + 1)) == "svg";
}

// The name that starts the text, up to the first character that cannot belong to it; none when
// the text ends first.
std::optional<std::string_view> leading_name(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && !ends_name(text[i])) ++i;
  // A name cut off by the end of the data is not accepted, since more letters could have followed.
  if (i == text.size()) return std::nullopt;
  return text.substr(0, i);
}

// The length of a document type declaration up to and including its closing '>', past quoted
// identifiers and a bracketed internal subset; none when the text ends inside it.
std::optional<std::size_t> doctype_length(std::string_view text) {
  // A '>' counts only outside quotes and brackets, so those closing entity declarations in the
  // subset are passed over.
  int depth = 0;
  char quote = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[') {
      ++depth;
    } else if (c == ']') {
      --depth;
    } else if (c == '>' && depth <= 0) {
      return i + 1;
    }
  }
  return std::nullopt;
}

}  // namespace

bool has_svg_root(Bytes bytes) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  // Each pass strips one item ahead of the root element or returns, so the text shrinks until the
  // loop ends. Empty text matches no prefix and returns false.
  while (true) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    if (text.starts_with("<?")) {
      const auto end = text.find("?>");
      if (end == std::string_view::npos) return false;
      text.remove_prefix(end + 2);
    } else if (text.starts_with("<!--")) {
      // The search starts after the four opening characters so that their own dashes cannot count
      // as part of the terminator.
      const auto end = text.find("-->", 4);
      if (end == std::string_view::npos) return false;
      text.remove_prefix(end + 3);
    } else if (text.starts_with("<!DOCTYPE")) {
      std::string_view rest = text.substr(9);
      while (!rest.empty() && is_blank(rest.front())) rest.remove_prefix(1);
      // A valid document's root element is the one its document type names.
      if (const auto name = leading_name(rest); name && names_svg(*name)) return true;
      // Another name does not settle the matter: the declaration is skipped and the root element
      // decides.
      const auto length = doctype_length(text);
      if (!length) return false;
      text.remove_prefix(*length);
    } else if (text.starts_with("<")) {
      const auto name = leading_name(text.substr(1));
      return name && names_svg(*name);
    } else {
      return false;
    }
  }
}

}  // namespace quillory
