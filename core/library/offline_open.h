#pragma once
// Opening a library whose folder on a network share does not answer: this computer's catalogue
// of it is found by the root it recorded (the device setting network_root), and the library
// opens from that catalogue without reading the folder.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/compute/asio.h"
#include "core/library/device_context.h"
#include "core/library/library_error.h"
#include "core/library/library_open.h"
#include "core/library/manifest.h"

namespace quillory {

// A catalogue folder that may be the configured root's.
struct OfflineCandidate {
  Uuid library;
  std::filesystem::path folder;
  std::optional<std::filesystem::file_time_type> modified;  // of its device_settings.json
};

// The catalogue whose network_root is exactly the root's text; among several, the one whose
// device settings were modified last (the later one in the listing on equal times). Never fails.
std::optional<Uuid> offline_catalog_find(const DeviceContext& context, const std::filesystem::path& root);

// True when the candidate folder's device setting network_root is a string equal to root_text
// byte for byte.
bool network_root_matches(const std::string& root_text, const std::filesystem::path& candidate_folder);

// The candidate with the modification time of its device_settings.json, when readable.
OfflineCandidate device_settings_modified(OfflineCandidate candidate);

// How the start-up asks a folder what it holds; tests put a read that blocks in its place.
using RootInspector = std::function<Result<RootInspection, LibraryError>(const std::filesystem::path&)>;

// Whether the folder answers within `timeout`: the inspection, run once on a blocking thread,
// ends in time with a library of this or another version. A timed-out inspection is left to
// finish on its own.
asio::awaitable<bool> library_folder_answers(std::filesystem::path root, RootInspector inspect,
                                             std::chrono::steady_clock::duration timeout);

// The info line that precedes an offline open.
void open_offline_event(const std::filesystem::path& root);

// Opens the library from this computer's catalogue of `library` without touching the folder:
// no manifest read, no volume probe, no dimension or media-type backfill; the link starts
// unanswered. Io, Database or Migration as for an online open.
asio::awaitable<Result<LibraryHandle, LibraryError>> library_open_offline(std::filesystem::path root,
                                                                          DeviceContext context, Uuid library,
                                                                          OpenProgress progress = {});

// The start-up's offline attempt: when this computer knows the folder as a network library and
// the folder does not answer within the timeout, the offline open's outcome; none when the
// library is to be opened online (unknown folder, or it answers).
asio::awaitable<std::optional<Result<LibraryHandle, LibraryError>>> library_open_offline_if_unanswered(
    std::filesystem::path root, DeviceContext context, RootInspector inspect = library_root_inspect,
    std::chrono::steady_clock::duration timeout = std::chrono::seconds(5));

}  // namespace quillory
