// QuickTime metadata: a `keys` box names the items, an `ilst` box holds their values by 1-based
// key index. Only UTF-8 text values under "com.apple.quicktime." are kept.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/path_text.h"
#include "core/quicktime/box_walk.h"
#include "core/quicktime/quicktime_info.h"

namespace quillory {

namespace {

using quicktime::Box;
using quicktime::first_child;
using quicktime::for_each_child;

constexpr std::string_view kKeyPrefix = "com.apple.quicktime.";
constexpr std::uint32_t kUtf8TextType = 1;

std::string_view as_text(const ByteWindow& window) {
  return {reinterpret_cast<const char*>(window.bytes().data()), window.size()};
}

// The count stands at byte 4 and the entries start at byte 8. Each entry's size includes its own 8
// header bytes, so an entry of 30 bytes holds a name of 22. The count is only an upper limit: the
// first entry that does not fit ends the list, and the names before it are kept.
std::vector<std::string> key_names(const ByteWindow& keys) {
  std::vector<std::string> names;
  if (keys.size() < 8) return names;
  const std::uint32_t count = *keys.u32(4);
  std::size_t offset = 8;
  for (std::uint32_t i = 0; i < count; ++i) {
    const auto size = keys.u32(offset);
    // A size below 8 has no room for the header, and a size of 0 would leave the offset where it
    // is.
    if (!size || *size < 8) break;
    const auto entry = keys.sub(offset, *size);
    if (!entry) break;
    const std::string_view name = as_text(*entry->from(8));
    // An unreadable name keeps its place as an empty string, otherwise the names after it would
    // shift to the wrong index.
    names.emplace_back(utf8_valid(name) ? std::string(name) : std::string());
    offset += *size;
  }
  return names;
}

std::optional<std::string> item_text(const ByteWindow& item) {
  const auto data = first_child(item, "data");
  // The type is the first 32-bit number of the data payload; the value begins after 8 bytes.
  if (!data || data->size() < 8 || *data->u32(0) != kUtf8TextType) return std::nullopt;
  const std::string_view value = as_text(*data->from(8));
  if (!utf8_valid(value)) return std::nullopt;
  return std::string(value);
}

}  // namespace

std::map<std::string, std::string> quicktime_read_meta_keys(std::span<const std::uint8_t> meta_payload) {
  std::map<std::string, std::string> result;
  ByteWindow meta(meta_payload);
  // QuickTime's form starts directly with a child box; the ISO form has version and flags first.
  if (!(meta.size() >= 8 && meta.matches(4, "hdlr"))) {
    if (meta.size() < 8) return result;
    meta = *meta.from(4);
  }
  // Names and values are joined only after the walk, so the two boxes may come in either order.
  std::vector<std::string> names;
  std::map<std::uint32_t, std::string> values;
  for_each_child(meta, [&](const Box& box) {
    if (box.type == "keys") {
      names = key_names(box.payload);
    } else if (box.type == "ilst") {
      for_each_child(box.payload, [&](const Box& item) {
        // The item's 4 type bytes are its key index: 00 00 00 02 means index 2, the name at
        // names[1]. A later item with the same index replaces the earlier text.
        if (auto text = item_text(item.payload)) values[item.type_code()] = std::move(*text);
        return true;
      });
    }
    return true;
  });
  for (const auto& [index, value] : values) {
    if (index == 0 || index > names.size()) continue;
    const std::string& name = names[index - 1];
    // The prefix test also drops the empty placeholder names. When two indexes carry the same
    // name, the higher one wins, since the map runs in ascending order.
    if (name.starts_with(kKeyPrefix)) result[name] = value;
  }
  return result;
}

}  // namespace quillory
