#pragma once
// Export of a list of assets into a folder the user chose: an edited photo rendered through its
// edit stack, everything else copied byte for byte. Each asset's failure is reported beside the
// others; the assets go one after another.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json_io.h"
#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/compute/asio.h"

namespace quillory {

struct Library;

struct ExportFailure {
  Uuid id;
  std::string error;
};

struct ExportReport {
  std::uint32_t exported = 0;
  std::vector<ExportFailure> failed;  // in the order of the ids
};

asio::awaitable<ExportReport> assets_export(std::shared_ptr<Library> library, std::vector<Uuid> ids,
                                            std::filesystem::path destination);

Json export_report_json(const ExportReport& report);

// A byte-for-byte copy of an original (read below the library's root, through no link) into the
// export folder.
// Copies under a temporary name beside the destination, then moves the copy to the destination
// only when nothing has that name, so no file of the user's is ever replaced and no half-written
// copy is left under the destination's name. "copying {src} to {dst}: {err}" on failure.
Status<std::string> export_copy_original(const std::filesystem::path& root, const std::filesystem::path& source,
                                         const std::filesystem::path& destination);

// The names exported files receive in the folder the user chose.
// The folder the user chose, named in full: an empty or relative one would put the copies in
// whatever folder the program was started from.
Status<std::string> export_folder_check(const std::filesystem::path& folder);

// A stored file name as one harmless component of the destination folder: only the text after
// the last "/" or "\" counts, NUL bytes are dropped, and "", "." and ".." become "export".
std::string export_safe_name(std::string_view filename);

// The name of an edited copy. A background removal makes a PNG (extension replaced by, or
// appended as, png); otherwise a PNG or JPEG original keeps its name and any other format is
// written as JPEG, so it is named with "jpg".
std::string rendered_export_name(std::string_view filename, bool removes_background);

// dir/name when nothing is there; else the first free "stem (n).ext" (or "stem (n)"), n from 1.
// The extension is the text after the last dot, unless that dot begins the name; ".." has none.
std::filesystem::path unique_destination_path(const std::filesystem::path& dir, std::string_view name);

}  // namespace quillory
