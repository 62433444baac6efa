#include "mlrt/model_download.h"

#include <map>
#include <memory>
#include <mutex>
#include <numeric>

#include "core/base/path_text.h"
#include "mlrt/model_fetch.h"
#include "mlrt/model_store.h"
#include "mlrt/runtime_archive.h"

namespace quillory {

namespace {

// One mutex per target file of the process; entries are few (the catalogue's files) and kept.
std::unique_lock<std::mutex> lock_target(const std::filesystem::path& target) {
  static std::mutex table_mutex;
  static std::map<std::string, std::shared_ptr<std::mutex>> table;
  std::shared_ptr<std::mutex> mutex;
  {
    std::lock_guard guard(table_mutex);
    auto& slot = table[target.lexically_normal().native()];
    if (!slot) slot = std::make_shared<std::mutex>();
    mutex = slot;
  }
  // The table never drops an entry, so the mutex outlives this lock.
  return std::unique_lock<std::mutex>(*mutex);
}

// What every file of one download shares.
struct Job {
  const DownloadEventSink& sink;
  const std::atomic<bool>& cancel;
  const DownloadLimits& limits;
};

Status<DownloadError> create_folder(const std::filesystem::path& folder, const std::string& file) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return make_unexpected(DownloadError{file, "could not create the models directory: " + error.message(), DownloadFailureCode::Disk});
  return {};
}

// Fetches one spec into `target` through its ".part" file.
Status<DownloadError> fetch_verified(const ModelSpec& spec, const std::filesystem::path& target, const Job& job) {
  const std::filesystem::path part = target.parent_path() / (spec.file + ".part");
  remove_partial_download(part);
  const FetchRequest request{model_download_url(spec.url), spec.file, spec.size, part, job.limits};
  if (auto fetched = model_fetch_to_part(request, job.cancel, job.sink); !fetched) return fetched;
  return download_verify_install(part, target, spec);
}

Status<DownloadError> install_spec(const ModelSet& set, const ModelSpec& spec, const Job& job) {
  const DownloadEventSink& sink = job.sink;
  const std::filesystem::path target = set.dir / spec.file;
  auto held = lock_target(target);
  if (file_digest_matches(target, spec.sha256)) {
    sink(DownloadEvent{DownloadEvent::FileDone{spec.file, true}});
    return {};
  }
  if (auto made = create_folder(set.dir, spec.file); !made) return made;
  if (auto fetched = fetch_verified(spec, target, job); !fetched) return fetched;
  sink(DownloadEvent{DownloadEvent::FileDone{spec.file, false}});
  return {};
}

Status<DownloadError> install_runtime(const ModelSet& set, const RuntimePackage& package, const Job& job) {
  const DownloadEventSink& sink = job.sink;
  const std::filesystem::path library = set.dir / package.file;
  auto held = lock_target(library);
  if (file_digest_matches(library, package.file_sha256)) {
    sink(DownloadEvent{DownloadEvent::FileDone{package.file, true}});
    return {};
  }
  if (auto made = create_folder(set.dir, package.file); !made) return made;
  const ModelSpec archive{package.archive, package.url, package.archive_sha256, package.size};
  const std::filesystem::path archive_path = set.dir / package.archive;
  if (auto fetched = fetch_verified(archive, archive_path, job); !fetched) return fetched;
  auto extracted = runtime_archive_extract(archive_path, package, set.dir);
  remove_partial_download(archive_path);
  if (!extracted) return extracted;
  sink(DownloadEvent{DownloadEvent::FileDone{package.file, false}});
  return {};
}

Status<DownloadError> run(const ModelSet& set, const Job& job) {
  for (const ModelSpec& spec : set.specs) {
    if (auto installed = install_spec(set, spec, job); !installed) return installed;
  }
  if (set.runtime) return install_runtime(set, *set.runtime, job);
  return {};
}

}  // namespace

Status<DownloadError> download_verify_install(const std::filesystem::path& part, const std::filesystem::path& target,
                                              const ModelSpec& spec) {
  auto fail = [&](DownloadFailureCode code, std::string message) {
    remove_partial_download(part);
    return make_unexpected(DownloadError{spec.file, std::move(message), code});
  };
  auto digest = file_sha256_hex(part);
  if (!digest) return fail(DownloadFailureCode::Disk, "could not hash the download: " + digest.error().message());
  if (!digest_equal(*digest, spec.sha256)) {
    return fail(DownloadFailureCode::Checksum, "the downloaded file does not match the expected checksum (expected " +
                                                   spec.sha256 + ", got " + *digest + ")");
  }
  std::error_code error;
  std::filesystem::rename(part, target, error);
  if (error) return fail(DownloadFailureCode::Disk, "could not move the model into place: " + error.message());
  return {};
}

Status<DownloadError> download_model_set(const ModelSet& set, const DownloadEventSink& sink,
                                         const std::atomic<bool>& cancel, const DownloadLimits& limits) {
  std::uint64_t total = std::accumulate(set.specs.begin(), set.specs.end(), std::uint64_t{0},
                                        [](std::uint64_t sum, const ModelSpec& spec) { return sum + spec.size; });
  if (set.runtime) total += set.runtime->size;
  sink(DownloadEvent{DownloadEvent::Started{set.specs.size() + (set.runtime ? 1u : 0u), total}});
  auto outcome = run(set, Job{sink, cancel, limits});
  if (!outcome) {
    if (outcome.error().code != DownloadFailureCode::Cancelled) {
      const DownloadError& e = outcome.error();
      sink(DownloadEvent{DownloadEvent::Failed{e.file, e.code, e.message}});
    }
    return outcome;
  }
  sink(DownloadEvent{DownloadEvent::Finished{}});
  return {};
}

}  // namespace quillory
