/*
 * Checks the ids that pages put in their frames, and recovers ids from frames that failed to
 * parse. The recovery runs a SAX reader over the text, which tracks nesting depth and collects the
 * scalar values of "id" members in the outermost object. What was collected before a syntax error
 * is kept.
 */
#include "app/shell/frame_ids.h"

#include <algorithm>
#include <string>

namespace quillory::shell {
namespace {

// Reads events without building the value, so that a frame of any size or depth costs no more
// than a pass over its text.
class TopLevelId final : public nlohmann::json_sax<Json> {
 public:
  std::vector<Json> ids() && { return std::move(found_); }

  bool null() override { return scalar(Json()); }
  bool boolean(bool value) override { return scalar(Json(value)); }
  bool number_integer(number_integer_t value) override { return scalar(Json(value)); }
  bool number_unsigned(number_unsigned_t value) override { return scalar(Json(value)); }
  bool number_float(number_float_t value, const string_t& /*text*/) override { return scalar(Json(value)); }
  bool string(string_t& value) override { return scalar(Json(value)); }
  bool binary(binary_t& /*value*/) override { return scalar(Json()); }
  bool start_object(std::size_t /*elements*/) override { return open(); }
  bool key(string_t& name) override {
    // Depth 1 is directly inside the outermost value, so {"id":7,"args":{"id":9}} yields only 7.
    id_next_ = depth_ == 1 && name == "id";
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t /*elements*/) override { return open(); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t /*position*/, const std::string& /*last_token*/,
                   const nlohmann::detail::exception& /*error*/) override {
    // Stops the parse without throwing; the ids found so far stay in found_.
    return false;
  }

 private:
  bool scalar(Json value) {
    // Any scalar is kept, even a string or null, without a range check. Equality is by numeric
    // value, so 1 and 1.0 count as one id.
    if (id_next_ && std::find(found_.begin(), found_.end(), value) == found_.end()) found_.push_back(std::move(value));
    id_next_ = false;
    return true;
  }
  bool open() {
    // An id that is an object or an array is no id.
    id_next_ = false;
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }

  std::size_t depth_ = 0;
  bool id_next_ = false;
  std::vector<Json> found_;
};

}  // namespace

std::optional<std::int64_t> frame_id_read(const Json& value) {
  // Unsigned values come first because is_number_integer also accepts them: 18446744073709551615
  // read as a signed number would become -1 and pass the range check below.
  if (value.is_number_unsigned()) {
    const auto id = value.get<std::uint64_t>();
    if (id > static_cast<std::uint64_t>(kLargestFrameId)) return std::nullopt;
    return static_cast<std::int64_t>(id);
  }
  // A float is refused even when its value is whole, such as 7.0.
  if (!value.is_number_integer()) return std::nullopt;
  const auto id = value.get<std::int64_t>();
  if (id > kLargestFrameId || id < -kLargestFrameId) return std::nullopt;
  return id;
}

std::string_view call_id_rule() { return "a call id must be an integer from -9007199254740991 to 9007199254740991"; }

std::vector<Json> unreadable_frame_ids(std::string_view text) {
  TopLevelId reader;
  (void)Json::sax_parse(text.begin(), text.end(), &reader, nlohmann::detail::input_format_t::json, false);
  return std::move(reader).ids();
}

}  // namespace quillory::shell
