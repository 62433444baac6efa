/*
 * Brings the files of a ModelSet into its folder, one after another, and reports through an event
 * sink. download_model_set announces the totals and run installs the specs, then the runtime. Each
 * install locks its target, keeps a file whose digest already matches, and otherwise fetches into
 * a ".part" file that is hashed before it is renamed into place. During a fetch the curl callbacks
 * share one Transfer, whose stop field holds the real reason when they end it. The runtime library
 * takes one more step, being unpacked from its fetched archive and checked against its own digest.
 */
#include "mlrt/model_download.h"

#include <archive.h>
#include <archive_entry.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>

#include "core/base/path_text.h"
#include "core/base/version.h"
#include "core/observability/log.h"
#include "mlrt/file_digests.h"
#include "mlrt/model_store.h"

namespace quillory {

namespace {

// One HTTP GET of a model file into its ".part" file, with progress and cancellation.
struct FetchRequest {
  std::string url;   // as requested, after the override
  std::string file;  // the name progress and failures report
  // Caps the body in any case, and stands in as the progress total when the server states no
  // length.
  std::uint64_t catalogued_size = 0;
  std::filesystem::path part;
  DownloadLimits limits;
};

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

std::string errno_text(int error) { return std::error_code(error, std::generic_category()).message(); }

// What the transfer's callbacks learn and why they stopped it.
struct Transfer {
  // The three references are borrowed from model_fetch_to_part's caller and must stay valid for
  // the whole transfer.
  const FetchRequest& request;
  const std::atomic<bool>& cancel;
  const DownloadEventSink& sink;
  // Not owned: perform holds the handle and sets this before the callbacks can run, since status
  // and begin read from it.
  CURL* curl = nullptr;
  // Stays -1 until a successful answer delivers its first bytes, which is how on_body knows that
  // begin still has to run.
  int fd = -1;
  std::uint64_t received = 0;
  // Only the total shown in progress events; limit is what stops the transfer.
  std::uint64_t expected = 0;
  std::uint64_t limit = 0;
  std::string status_line;  // of the last answer, "404 Not Found"
  // Set by whichever check ends the transfer. perform looks at it before curl's own code, which
  // would only say that a callback aborted.
  std::optional<DownloadError> stop;
  // Taken at construction, so the time spent connecting and following redirects counts in the
  // average rate.
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

  Transfer(const FetchRequest& r, const std::atomic<bool>& c, const DownloadEventSink& s)
      : request(r), cancel(c), sink(s) {}
  // A copy would close the same descriptor a second time.
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  // Closes the file when a transfer ends early; after a complete one finish_file has already reset
  // fd to -1.
  ~Transfer() {
    if (fd >= 0) ::close(fd);
  }

  DownloadError error(DownloadFailureCode code, std::string message) const {
    return DownloadError{request.file, std::move(message), code};
  }
  DownloadError status_error(long status) const {
    // Prefers the server's own words, such as "404 Not Found", and falls back to the bare number
    // when no status line was kept.
    const std::string answer = status_line.empty() ? std::to_string(status) : status_line;
    DownloadError refused = error(DownloadFailureCode::Network, request.url + " responded " + answer);
    // The range test keeps the narrowing to 16 bits exact; outside it the field keeps its default.
    if (status > 0 && status < 1000) refused.http_status = static_cast<std::uint16_t>(status);
    return refused;
  }
  // Gives 0 as long as no answer has arrived, which perform uses to tell an unreachable server
  // from a broken transfer.
  long status() const {
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    return code;
  }
  bool open_part() {
    // O_TRUNC drops bytes left by an earlier attempt, as a download starts from the beginning and
    // does not resume. O_CLOEXEC keeps the descriptor out of programs started meanwhile.
    fd = ::open(request.part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) return true;
    stop = error(DownloadFailureCode::Disk, "could not open " + path_text(request.part) + ": " + errno_text(errno));
    return false;
  }
  // The first chunk of a successful answer: its stated length and the file.
  bool begin() {
    // Curl reports -1 when the answer states no length.
    curl_off_t stated = -1;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &stated);
    expected = stated >= 0 ? static_cast<std::uint64_t>(stated) : request.catalogued_size;
    // The smaller figure wins. With 1000 bytes catalogued, a stated 800 gives a limit of 800, a
    // stated 5000 gives 1000, and no stated length gives 1000.
    limit = stated >= 0 ? std::min<std::uint64_t>(expected, request.catalogued_size) : request.catalogued_size;
    return open_part();
  }
  // A write may take only part of the data, so the loop advances by what was accepted until
  // nothing is left.
  bool write_all(const char* data, std::size_t length) {
    while (length > 0) {
      const ssize_t n = ::write(fd, data, length);
      // A signal interrupted the call before anything was written, so the same bytes are tried
      // again.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // A write that returns 0 sets no errno, so EIO stands in to keep the message meaningful.
        const int why = n < 0 ? errno : EIO;
        stop = error(DownloadFailureCode::Disk, "could not write " + path_text(request.part) + ": " + errno_text(why));
        return false;
      }
      data += n;
      length -= static_cast<std::size_t>(n);
    }
    return true;
  }
};

// Records the reason as well as answering, so a callback that sees true only has to abort.
bool cancelled(Transfer& t) {
  if (!t.cancel.load()) return false;
  t.stop = t.error(DownloadFailureCode::Cancelled, "the download was cancelled");
  return true;
}

// Curl treats a return value other than the chunk's length as an abort, so each refusal fills stop
// and returns 0. The status is tested before begin, so an error answer creates no file.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  if (cancelled(t)) return 0;
  if (const long status = t.status(); status < 200 || status > 299) {
    // An error page is not read: its status is the answer.
    t.stop = t.status_error(status);
    return 0;
  }
  if (t.fd < 0 && !t.begin()) return 0;
  // Tested before writing, so the file never grows past the limit: with 900 of 1000 bytes
  // received, a chunk of 200 is refused whole.
  if (t.received + length > t.limit) {
    t.stop = t.error(DownloadFailureCode::Checksum,
                     "the server sent more than the expected " + std::to_string(t.limit) +
                         " bytes, so the file cannot be the published one");
    return 0;
  }
  if (!t.write_all(data, length)) return 0;
  // Counted before the event is sent, so the progress figure includes this chunk.
  t.received += length;
  t.sink(DownloadEvent{DownloadEvent::Progress{t.request.file, t.received, t.expected}});
  return length;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  // Each answer in a chain of redirects has its own status line; overwriting leaves the last one.
  if (line.starts_with("HTTP/")) {
    // Drops the protocol version, so "HTTP/1.1 404 Not Found" leaves "404 Not Found". Without a
    // space the cut is at the line's end and leaves nothing, in which case status_error uses the
    // number.
    std::string_view rest = line.substr(line.find(' ') == std::string_view::npos ? line.size() : line.find(' ') + 1);
    while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n' || rest.back() == ' ')) rest.remove_suffix(1);
    t.status_line = std::string(rest);
  }
  // The full length is returned for every header, since a smaller value would abort the transfer.
  return size * count;
}

// Past the grace, the bytes received must keep up with the floor rate since the file's start.
bool too_slow(Transfer& t) {
  const DownloadLimits& limits = t.request.limits;
  const auto elapsed = std::chrono::steady_clock::now() - t.started;
  if (elapsed < limits.rate_grace) return false;
  // Fractions of a second are dropped in the server's favour: with a floor of 1000 bytes a second,
  // 60.9 seconds call for 60000 bytes.
  const auto seconds = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
  if (t.received >= limits.min_average_bytes_per_second * seconds) return false;
  t.stop = t.error(DownloadFailureCode::Network,
                   "the server sent " + std::to_string(t.received) + " bytes in " + std::to_string(seconds) +
                       " s, slower than the " + std::to_string(limits.min_average_bytes_per_second) +
                       " bytes a second a download must keep, so it was given up");
  return true;
}

// Called by the client at least once a second, also while nothing arrives.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& t = *static_cast<Transfer*>(user);
  // A non-zero result makes curl abort. Cancellation is tested first, so a slow download the user
  // has cancelled is reported as cancelled.
  return cancelled(t) || too_slow(t) ? 1 : 0;
}

Status<DownloadError> finish_file(Transfer& t) {
  // With no body on_body never ran, so the file is created here to give the digest check something
  // to read.
  if (t.fd < 0 && !t.open_part()) return make_unexpected(*t.stop);  // an empty body
  // Flushed before the rename, so a crash is less likely to leave the final name on incomplete
  // data. EINVAL means the descriptor does not support syncing and is not taken as a failure.
  if (::fdatasync(t.fd) != 0 && errno != EINVAL) {
    return make_unexpected(
        t.error(DownloadFailureCode::Disk, "could not flush " + path_text(t.request.part) + ": " + errno_text(errno)));
  }
  const int fd = t.fd;
  // Cleared before the close, so the destructor cannot close the number again, even when close
  // reports an error.
  t.fd = -1;
  if (::close(fd) != 0) {
    return make_unexpected(
        t.error(DownloadFailureCode::Disk, "could not flush " + path_text(t.request.part) + ": " + errno_text(errno)));
  }
  return {};
}

// Runs one request on a fresh handle and turns its outcome into a single DownloadError. The
// callbacks get the address of t, so it must stay in place until curl_easy_perform returns.
Status<DownloadError> perform(Transfer& t) {
  std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
  if (!handle) return make_unexpected(t.error(DownloadFailureCode::Network, "could not reach " + t.request.url + ": the HTTP client could not be set up"));
  CURL* curl = handle.get();
  t.curl = curl;
  char error_text[CURL_ERROR_SIZE] = {};
  const std::string agent(kUserAgent);
  curl_easy_setopt(curl, CURLOPT_URL, t.request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are followed, so the target's protocol is limited as well as that of the first
  // address.
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  // Keeps curl from using signals for its timeouts, which is unsuitable in a program with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(t.request.limits.connect.count()));
  // Together with the next option this ends a transfer that stays below one byte a second for the
  // stall time. too_slow covers the other case, a server that keeps trickling.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(t.request.limits.stall.count()));
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &on_progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  // Curl leaves the progress callback off by default; without this line cancellation and the rate
  // floor would not be checked while the connection is idle.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

  const CURLcode code = curl_easy_perform(curl);
  // Must come before the tests on code: a callback's abort also sets an error code, whose text
  // would hide the real reason.
  if (t.stop) return make_unexpected(*t.stop);
  const long status = t.status();
  // Catches an error answer without a body, for which on_body was never called.
  if (code == CURLE_OK && (status < 200 || status > 299)) return make_unexpected(t.status_error(status));
  if (code != CURLE_OK) {
    // The buffer holds the detailed message for this transfer; when curl left it empty, the
    // general text for the code is used.
    const std::string why = error_text[0] != '\0' ? error_text : curl_easy_strerror(code);
    if (status == 0) return make_unexpected(t.error(DownloadFailureCode::Network, "could not reach " + t.request.url + ": " + why));
    return make_unexpected(t.error(DownloadFailureCode::Network, "the download was interrupted: " + why));
  }
  return finish_file(t);
}

bool client_ready() {
  // A static local runs the global set-up once per process, even with several threads arriving
  // together. A failure is remembered too, so later downloads fail the same way without trying
  // again.
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

// Deletes a file; one that is not there is no error; other failures are only logged.
void remove_partial_download(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::remove(path, error);
  if (error) {
    log_warn("model download", "could not remove partial model download",
             {{"path", path_text(path)}, {"err", error.message()}});
  }
}

// Writes the body into `part` (created, truncating, once the answer is a success) and sends one
// progress message per chunk. The cancel flag is looked at after every chunk and at least once
// a second while the connection is idle. Any failure removes the ".part" file. A body larger
// than the catalogued size, or than the length the answer states, is refused as not the
// published file.
Status<DownloadError> model_fetch_to_part(const FetchRequest& request, const std::atomic<bool>& cancel,
                                          const DownloadEventSink& sink) {
  if (!client_ready()) {
    return make_unexpected(DownloadError{request.file, "could not reach " + request.url + ": the HTTP client could not be set up",
                                         DownloadFailureCode::Network});
  }
  Status<DownloadError> outcome;
  {
    // The inner scope ends the Transfer, and so closes its descriptor, before the file is removed
    // below.
    Transfer transfer(request, cancel, sink);
    outcome = perform(transfer);
  }
  if (!outcome) remove_partial_download(request.part);
  return outcome;
}

// Verifies the temporary file against the digest and renames it to the target; every failure
// removes the temporary file.
Status<DownloadError> download_verify_install(const std::filesystem::path& part, const std::filesystem::path& target,
                                              const ModelSpec& spec) {
  auto fail = [&](DownloadFailureCode code, std::string message) {
    remove_partial_download(part);
    return make_unexpected(DownloadError{spec.file, std::move(message), code});
  };
  // Hashes what is on disk, not what was received, so damage done while writing is noticed too.
  auto digest = file_sha256_hex(part);
  if (!digest) return fail(DownloadFailureCode::Disk, "could not hash the download: " + digest.error().message());
  if (!digest_equal(*digest, spec.sha256)) {
    // The server sends the same bytes again, so a retry cannot mend it: the mirror's copy is wrong.
    return fail(DownloadFailureCode::Checksum, "the server's " + spec.file +
                                                   " is not the published file, it holds other bytes (expected SHA-256 " +
                                                   spec.sha256 + ", got " + *digest + ")");
  }
  std::error_code error;
  // The part file lies in the target's own folder, so this is a rename within one directory that
  // replaces an older file in a single step.
  std::filesystem::rename(part, target, error);
  if (error) return fail(DownloadFailureCode::Disk, "could not move the model into place: " + error.message());
  // Recorded under the final path only after the rename, when that path really holds these bytes.
  file_digest_remember(target, *digest);
  return {};
}

// Whether the file in place is already the published one. A download hashes it afresh whatever
// is remembered, and remembers what it found.
bool in_place_and_published(const std::filesystem::path& target, const std::string& expected) {
  auto digest = file_sha256_hex(target);
  // A file that cannot be hashed counts as not in place, which sends the caller on to fetch it.
  if (!digest) return false;
  file_digest_remember(target, *digest);
  return digest_equal(*digest, expected);
}

// The runtime library is taken out of its verified archive (zip, or gzip-compressed tar) and
// installed in the set's folder after its own digest is checked.
struct ArchiveDeleter {
  void operator()(archive* reader) const { archive_read_free(reader); }
};

std::string archive_text(archive* reader) {
  const char* text = archive_error_string(reader);
  // libarchive returns null when it has recorded no error, and a std::string must not be built
  // from null.
  return text != nullptr ? text : "unknown archive error";
}

// Copies the current entry into `part`; the reader checks the entry's CRC and size.
Status<std::string> copy_entry(archive* reader, const std::filesystem::path& part) {
  const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return make_unexpected(path_text(part) + ": " + errno_text(errno));
  std::array<char, 8192> buffer;
  Status<std::string> outcome;
  for (;;) {
    // A negative result is an error, 0 is the end of the entry, and anything else is the number of
    // bytes placed in the buffer.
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
        // The break leaves only the inner loop; the test of outcome after it ends the outer one.
        outcome = make_unexpected(path_text(part) + ": " + errno_text(n < 0 ? errno : EIO));
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    if (!outcome) break;
  }
  // The file is closed on each way out of the loop, but a failing close is reported only when no
  // earlier error would be hidden by it.
  if (::close(fd) != 0 && outcome) outcome = make_unexpected(path_text(part) + ": " + errno_text(errno));
  return outcome;
}

// Whether an archive entry's name is the package's entry: one leading "./" dropped, then
// compared as paths, component by component.
bool runtime_archive_entry_matches(const std::string& name, const std::string& entry) {
  std::string_view trimmed = name;
  if (trimmed.starts_with("./")) trimmed.remove_prefix(2);
  const std::filesystem::path a{std::string(trimmed)};
  const std::filesystem::path b{entry};
  // Both lengths are compared, so a path that merely begins or ends like the entry does not match.
  // Comparing components makes "package//bin" equal to "package/bin".
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// Reads the archive from its start, takes the first entry that matches and ignores what follows.
// The library passes through the same verify and rename step as a download, so its own digest
// decides whether it is installed.
Status<DownloadError> runtime_archive_extract(const std::filesystem::path& archive_path, const RuntimePackage& package,
                                              const std::filesystem::path& folder) {
  auto failure = [&](DownloadFailureCode code, std::string message) {
    return make_unexpected(DownloadError{package.file, std::move(message), code});
  };
  std::unique_ptr<archive, ArchiveDeleter> reader(archive_read_new());
  if (!reader) return failure(DownloadFailureCode::Disk, "could not open " + path_text(archive_path) + ": out of memory");
  // Only the format the package declares is enabled, so an archive of another kind fails to open
  // or read.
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
      // The archive was read to its end without a match. This is reported as a Checksum failure
      // because the contents are wrong, not the disk.
      return failure(DownloadFailureCode::Checksum, "the runtime archive does not contain `" + package.entry + "`");
    }
    // libarchive's codes fall as they get worse, so a mere warning passes and only failed or fatal
    // results stop here.
    if (status < ARCHIVE_WARN) {
      return failure(DownloadFailureCode::Disk, "could not read the runtime archive: " + archive_text(reader.get()));
    }
    const char* name = archive_entry_pathname(entry);
    // Going on to the next header makes libarchive skip this entry's data. An entry whose name
    // cannot be read is passed over the same way.
    if (name == nullptr || !runtime_archive_entry_matches(name, package.entry)) continue;
    if (auto copied = copy_entry(reader.get(), part); !copied) {
      return failure(DownloadFailureCode::Disk, "could not read the runtime archive: " + copied.error());
    }
    // Only the name and the digest are used from here on, so the size can be 0.
    const ModelSpec library{package.file, package.url, package.file_sha256, 0};
    return download_verify_install(part, folder / package.file, library);
  }
}

// One mutex per target file of the process; entries are few (the catalogue's files) and kept.
std::unique_lock<std::mutex> lock_target(const std::filesystem::path& target) {
  static std::mutex table_mutex;
  static std::map<std::string, std::shared_ptr<std::mutex>> table;
  std::shared_ptr<std::mutex> mutex;
  {
    // Held just for the lookup. Waiting for the target's own mutex happens after it is released,
    // so one long download does not hold up those of other files.
    std::lock_guard guard(table_mutex);
    // Normalising first gives "models/./a" and "models/a" the same mutex.
    auto& slot = table[target.lexically_normal().native()];
    if (!slot) slot = std::make_shared<std::mutex>();
    mutex = slot;
  }
  // The table never drops an entry, so the mutex outlives this lock.
  return std::unique_lock<std::mutex>(*mutex);
}

// What every file of one download shares.
struct Job {
  const std::optional<std::string>& server;
  const DownloadEventSink& sink;
  const std::atomic<bool>& cancel;
  const DownloadLimits& limits;
};

Status<DownloadError> create_folder(const std::filesystem::path& folder, const std::string& file) {
  std::error_code error;
  // A folder that already exists is no error, so repeated downloads pass through here.
  std::filesystem::create_directories(folder, error);
  if (error) return make_unexpected(DownloadError{file, "could not create the models directory: " + error.message(), DownloadFailureCode::Disk});
  return {};
}

// Fetches one spec into `target` through its ".part" file.
Status<DownloadError> fetch_verified(const ModelSpec& spec, const std::filesystem::path& target, const Job& job) {
  const std::filesystem::path part = target.parent_path() / (spec.file + ".part");
  remove_partial_download(part);
  // Only the address follows the chosen server. Size and digest stay the catalogue's, so a mirror
  // has to serve the same bytes.
  const FetchRequest request{model_download_url(spec.url, job.server), spec.file, spec.size, part, job.limits};
  if (auto fetched = model_fetch_to_part(request, job.cancel, job.sink); !fetched) return fetched;
  return download_verify_install(part, target, spec);
}

Status<DownloadError> install_spec(const ModelSet& set, const ModelSpec& spec, const Job& job) {
  const DownloadEventSink& sink = job.sink;
  const std::filesystem::path target = set.dir / spec.file;
  // Held until the function returns. A second download of the same file waits here and then
  // normally finds it in place, so two never write one ".part" file together within the process.
  auto held = lock_target(target);
  if (in_place_and_published(target, spec.sha256)) {
    // The flag says the file was already there; the event after a fetch sends false.
    sink(DownloadEvent{DownloadEvent::FileDone{spec.file, true}});
    return {};
  }
  // Reached only when something must be fetched, so a complete set leaves the folder untouched.
  if (auto made = create_folder(set.dir, spec.file); !made) return made;
  if (auto fetched = fetch_verified(spec, target, job); !fetched) return fetched;
  sink(DownloadEvent{DownloadEvent::FileDone{spec.file, false}});
  return {};
}

Status<DownloadError> install_runtime(const ModelSet& set, const RuntimePackage& package, const Job& job) {
  const DownloadEventSink& sink = job.sink;
  const std::filesystem::path library = set.dir / package.file;
  // The lock is on the library, not the archive, because the library is what stays; the archive is
  // handled only while this lock is held.
  auto held = lock_target(library);
  if (in_place_and_published(library, package.file_sha256)) {
    sink(DownloadEvent{DownloadEvent::FileDone{package.file, true}});
    return {};
  }
  if (auto made = create_folder(set.dir, package.file); !made) return made;
  // Describing the archive as a ModelSpec lets it use the ordinary fetch, including the size limit
  // and its own digest check.
  const ModelSpec archive{package.archive, package.url, package.archive_sha256, package.size};
  const std::filesystem::path archive_path = set.dir / package.archive;
  if (auto fetched = fetch_verified(archive, archive_path, job); !fetched) return fetched;
  auto extracted = runtime_archive_extract(archive_path, package, set.dir);
  // Removed whether or not the extraction worked, as only the library is kept. The result is
  // looked at afterwards so that a failure does not skip this.
  remove_partial_download(archive_path);
  if (!extracted) return extracted;
  sink(DownloadEvent{DownloadEvent::FileDone{package.file, false}});
  return {};
}

// Stops at the first failure. Files installed before it stay, and the next attempt recognises them
// by digest. The runtime comes last.
Status<DownloadError> run(const ModelSet& set, const Job& job) {
  for (const ModelSpec& spec : set.specs) {
    if (auto installed = install_spec(set, spec, job); !installed) return installed;
  }
  if (set.runtime) return install_runtime(set, *set.runtime, job);
  return {};
}

}  // namespace

Status<DownloadError> download_model_set(const ModelSet& set, const std::optional<std::string>& server,
                                         const DownloadEventSink& sink, const std::atomic<bool>& cancel,
                                         const DownloadLimits& limits) {
  // The initial value's type makes the sum 64 bits wide. Files already in place are counted too,
  // so the total can exceed what is really transferred.
  std::uint64_t total = std::accumulate(set.specs.begin(), set.specs.end(), std::uint64_t{0},
                                        [](std::uint64_t sum, const ModelSpec& spec) { return sum + spec.size; });
  if (set.runtime) total += set.runtime->size;
  // The runtime counts as one file: two specs and a runtime give 3. Its archive gets no FileDone
  // of its own, which keeps the count right.
  sink(DownloadEvent{DownloadEvent::Started{set.specs.size() + (set.runtime ? 1u : 0u), total}});
  auto outcome = run(set, Job{server, sink, cancel, limits});
  if (!outcome) {
    // A cancellation sends neither Failed nor Finished; the caller learns of it from the returned
    // error.
    if (outcome.error().code != DownloadFailureCode::Cancelled) {
      const DownloadError& e = outcome.error();
      sink(DownloadEvent{DownloadEvent::Failed{e.file, e.code, e.message, e.http_status}});
    }
    return outcome;
  }
  sink(DownloadEvent{DownloadEvent::Finished{}});
  return {};
}

}  // namespace quillory
