/*
 * Writes and reads whole files, hashes bytes, packs archives in memory and records download events
 * for tests. sha256_of goes through write_file and then hashes the file on disk, while tar_gz
 * returns its bytes for the caller to store or serve. EventLog hands out a callback that appends
 * under a mutex, and its readers work on a copy taken under that same mutex, so a test may read
 * while another thread still sends.
 */
#pragma once
// What the download tests build their sets from: files with known digests, a runtime archive
// written on the spot, and a recorder of the messages a download sends.
#include <archive.h>
#include <archive_entry.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "mlrt/model_catalogue.h"
#include "mlrt/model_download.h"
#include "mlrt/model_store.h"

namespace quillory::testing {

// Parent folders are made first, because an ofstream does not create them. An existing file is
// replaced.
inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A file whose size cannot be read, such as a missing one, gives an empty string, the same result
// as an empty file.
inline std::string read_file(const std::filesystem::path& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error) return {};
  std::string bytes(size, '\0');
  std::ifstream(path, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(size));
  return bytes;
}

// The SHA-256 of bytes, through the store's own digest of a file.
inline std::string sha256_of(const std::string& bytes, const std::filesystem::path& scratch) {
  // The scratch path is overwritten here and removed below, so it must not name a file the test
  // still needs.
  write_file(scratch, bytes);
  std::string digest = file_sha256_hex(scratch).value();
  std::filesystem::remove(scratch);
  return digest;
}

// A gzip-compressed tar archive holding the entries, in order.
inline std::string tar_gz(const std::vector<std::pair<std::string, std::string>>& entries) {
  // The buffer does not grow: the compressed archive has to fit in this 1 MiB.
  std::vector<char> out(1 << 20);
  std::size_t used = 0;
  archive* writer = archive_write_new();
  archive_write_add_filter_gzip(writer);
  archive_write_set_format_pax_restricted(writer);
  archive_write_open_memory(writer, out.data(), out.size(), &used);
  for (const auto& [name, bytes] : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, name.c_str());
    // The size has to be set before the header is written, since tar stores it ahead of the data.
    archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_write_header(writer, entry);
    archive_write_data(writer, bytes.data(), bytes.size());
    archive_entry_free(entry);
  }
  // Closing writes the end of the archive and flushes gzip, so the count in used is final only
  // after this call.
  archive_write_close(writer);
  archive_write_free(writer);
  return std::string(out.data(), used);
}

class EventLog {
 public:
  // The callback holds a pointer to this log, so the log must outlive every copy of it.
  DownloadEventSink sink() {
    return [this](const DownloadEvent& event) {
      std::lock_guard guard(mutex_);
      events_.push_back(event);
    };
  }
  std::vector<DownloadEvent> events() const {
    std::lock_guard guard(mutex_);
    return events_;
  }
  // The events without the progress messages, as short texts: "started 3 120", "done a.onnx
  // fetched", "failed a.onnx checksum", "finished".
  std::vector<std::string> outline() const {
    std::vector<std::string> lines;
    for (const DownloadEvent& event : events()) {
      if (auto* s = std::get_if<DownloadEvent::Started>(&event.value)) {
        lines.push_back("started " + std::to_string(s->files) + " " + std::to_string(s->total_bytes));
      } else if (auto* d = std::get_if<DownloadEvent::FileDone>(&event.value)) {
        lines.push_back("done " + d->file + (d->skipped ? " skipped" : " fetched"));
      } else if (auto* f = std::get_if<DownloadEvent::Failed>(&event.value)) {
        // Indexed by the numeric value of the code, so the order here must follow the enum's, and
        // a new code needs its own entry.
        static constexpr const char* kCodes[] = {"network", "checksum", "disk", "cancelled"};
        lines.push_back("failed " + f->file + " " + kCodes[static_cast<int>(f->code)]);
      } else if (std::holds_alternative<DownloadEvent::Finished>(event.value)) {
        lines.push_back("finished");
      }
    }
    return lines;
  }
  std::vector<DownloadEvent::Progress> progress() const {
    std::vector<DownloadEvent::Progress> list;
    for (const DownloadEvent& event : events()) {
      if (auto* p = std::get_if<DownloadEvent::Progress>(&event.value)) list.push_back(*p);
    }
    return list;
  }

 private:
  // Mutable so that the const readers can lock it.
  mutable std::mutex mutex_;
  std::vector<DownloadEvent> events_;
};

}  // namespace quillory::testing
