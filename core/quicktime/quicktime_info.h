#pragma once
// The quicktime module: what a movie file's boxes say (duration, size, codecs, capture time,
// metadata keys), read through bounded box walks. It uses base and hash.
//
// What the movie reader takes from a QuickTime or ISO base media file: the movie's duration, the
// display size and frame rate of the first usable video track, the tracks' codecs, the QuickTime metadata items
// under "com.apple.quicktime." and the user data's position. The reader never fails; what it
// cannot read stays absent.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "core/hash/read_only_file.h"

namespace quillory {

struct QuickTimeInfo {
  std::optional<std::uint64_t> duration_ms;
  std::optional<double> frame_rate;
  std::optional<std::uint32_t> width;   // rotation applied
  std::optional<std::uint32_t> height;  // rotation applied
  std::optional<std::int64_t> created_ms;  // the movie header's creation time, Unix ms; absent when unset
  std::map<std::string, std::string> metadata;
  // The ISO 6709 position of the user-data item "©xyz", as phones other than Apple's write it,
  // else that of the 3GPP location box "loci" in the same form.
  std::optional<std::string> user_data_location;
  // The location box names its place (a name marks the position even at exactly 0, 0).
  bool user_data_location_named = false;
  // The codecs of the first video track and the first sound track, as a media type's "codecs"
  // parameter names them ("avc1.64001F, mp4a.40.2"); absent when no track's codec was read.
  std::optional<std::string> codecs;
};

// The movie facts the media-type classifier takes.
struct QuickTimeHints {
  std::optional<double> frame_rate;
  std::optional<std::string> capture_mode;
  bool full_frame_rate_playback_intent = false;
};

// Blocking. Absent when the file cannot be read or holds no usable movie box.
std::optional<QuickTimeInfo> quicktime_read_file(const std::filesystem::path& path);
// The same for a file opened already (an original, opened below the library's root).
std::optional<QuickTimeInfo> quicktime_read_file(const ReadOnlyFile& file);
// Whether the file is a movie its writer finished: its top-level boxes fill it exactly, with a
// movie box and a media data box among them. A writer stopped early leaves a box that runs past
// the end, one whose size was never set, or no movie box. The error is the read's.
Result<bool, IoError> quicktime_file_complete(const ReadOnlyFile& file);
// The payload of a `moov` box, without its header.
QuickTimeInfo quicktime_read_movie_info(std::span<const std::uint8_t> moov_payload);
// The payload of a `meta` box, without its header.
std::map<std::string, std::string> quicktime_read_meta_keys(std::span<const std::uint8_t> meta_payload);
QuickTimeHints quicktime_capture_hints(const QuickTimeInfo& info);

}  // namespace quillory
