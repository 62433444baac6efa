/*
 * Turns an already hashed file into an import candidate that stays where it lies, runs it through
 * the import pipeline and adds the outcome to the run's report.
 */
#include "core/reconcile/new_file_index.h"

#include "core/import/folder_date.h"
#include "core/library/library_paths.h"

namespace quillory {

ImportCandidate reconcile_import_candidate(const HashedFile& hashed, std::string_view rel) {
  ImportCandidate candidate;
  candidate.source_path = hashed.file.path;
  candidate.hashed = ImportCandidate::Hashed{hashed.hash, hashed.stamp};
  candidate.placement = placements::InPlace{};
  const std::string parent = relative_path_parent(rel);
  // A file directly in the library root has no folder name to take a date from.
  if (parent.empty()) return candidate;
  // For the parent "trips/2024-05-01 Rome" this reads "2024-05-01 Rome". Without a slash, npos + 1
  // wraps to 0 and the whole parent is read.
  const auto named = folder_name_date(std::string_view(parent).substr(parent.rfind('/') + 1));
  if (named && named->kind == FolderDate::Kind::Day) candidate.capture_hint_ms = utc_noon_ms(named->date);
  return candidate;
}

asio::awaitable<Status<LibraryError>> reconcile_index_new_file(ImportCandidate candidate, std::string rel,
                                                               std::shared_ptr<const Library> library,
                                                               std::shared_ptr<const ImportEnv> env,
                                                               ReconcileReport& report) {
  auto outcome = co_await import_pipeline_run(std::move(candidate), std::move(library), std::move(env));
  if (!outcome) co_return make_unexpected(outcome.error());
  if (std::holds_alternative<import_events::FileImported>(*outcome)) ++report.new_indexed;
  if (std::holds_alternative<import_events::FileRestored>(*outcome)) ++report.restored;
  // A failed file is counted, yet the call still succeeds, so the caller can go on with the next
  // file.
  if (const auto* failed = std::get_if<import_events::FileFailed>(&*outcome)) report.count_failure(rel, failed->error);
  co_return Status<LibraryError>{};
}

}  // namespace quillory
