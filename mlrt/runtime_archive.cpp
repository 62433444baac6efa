#include "mlrt/runtime_archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>

#include "core/base/path_text.h"
#include "mlrt/model_download.h"

namespace quillory {

namespace {

struct ArchiveDeleter {
  void operator()(archive* reader) const { archive_read_free(reader); }
};

std::string archive_text(archive* reader) {
  const char* text = archive_error_string(reader);
  return text != nullptr ? text : "unknown archive error";
}

std::string errno_text(int error) { return std::error_code(error, std::generic_category()).message(); }

// Copies the current entry into `part`; the reader checks the entry's CRC and size.
Status<std::string> copy_entry(archive* reader, const std::filesystem::path& part) {
  const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return make_unexpected(path_text(part) + ": " + errno_text(errno));
  std::array<char, 8192> buffer;
  Status<std::string> outcome;
  for (;;) {
    const la_ssize_t got = archive_read_data(reader, buffer.data(), buffer.size());
    if (got < 0) {
      outcome = make_unexpected(archive_text(reader));
      break;
    }
    if (got == 0) break;
    std::size_t done = 0;
    while (done < static_cast<std::size_t>(got)) {
      const ssize_t n = ::write(fd, buffer.data() + done, static_cast<std::size_t>(got) - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        outcome = make_unexpected(path_text(part) + ": " + errno_text(n < 0 ? errno : EIO));
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    if (!outcome) break;
  }
  if (::close(fd) != 0 && outcome) outcome = make_unexpected(path_text(part) + ": " + errno_text(errno));
  return outcome;
}

}  // namespace

bool runtime_archive_entry_matches(const std::string& name, const std::string& entry) {
  std::string_view trimmed = name;
  if (trimmed.starts_with("./")) trimmed.remove_prefix(2);
  const std::filesystem::path a{std::string(trimmed)};
  const std::filesystem::path b{entry};
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

Status<DownloadError> runtime_archive_extract(const std::filesystem::path& archive_path, const RuntimePackage& package,
                                              const std::filesystem::path& folder) {
  auto failure = [&](DownloadFailureCode code, std::string message) {
    return make_unexpected(DownloadError{package.file, std::move(message), code});
  };
  std::unique_ptr<archive, ArchiveDeleter> reader(archive_read_new());
  if (!reader) return failure(DownloadFailureCode::Disk, "could not open " + path_text(archive_path) + ": out of memory");
  if (package.kind == RuntimeArchiveKind::Zip) {
    archive_read_support_format_zip(reader.get());
  } else {
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_format_tar(reader.get());
  }
  if (archive_read_open_filename(reader.get(), archive_path.c_str(), 64 * 1024) != ARCHIVE_OK) {
    return failure(DownloadFailureCode::Disk, "could not open " + path_text(archive_path) + ": " + archive_text(reader.get()));
  }
  const std::filesystem::path part = folder / (package.file + ".part");
  for (;;) {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(reader.get(), &entry);
    if (status == ARCHIVE_EOF) {
      return failure(DownloadFailureCode::Checksum, "the runtime archive does not contain `" + package.entry + "`");
    }
    if (status < ARCHIVE_WARN) {
      return failure(DownloadFailureCode::Disk, "could not read the runtime archive: " + archive_text(reader.get()));
    }
    const char* name = archive_entry_pathname(entry);
    if (name == nullptr || !runtime_archive_entry_matches(name, package.entry)) continue;
    if (auto copied = copy_entry(reader.get(), part); !copied) {
      return failure(DownloadFailureCode::Disk, "could not read the runtime archive: " + copied.error());
    }
    const ModelSpec library{package.file, package.url, package.file_sha256, 0};
    return download_verify_install(part, folder / package.file, library);
  }
}

}  // namespace quillory
