#pragma once
// Publishing this computer's results: every asset whose result of a kind is final here and not
// yet marked as exported gets its artifact on the share. The first computer to publish an
// asset's artifact wins; one that finds the file there takes the file's rows over instead. A
// call that published anything journals one `artifacts_written` operation, the other
// computers' signal to ingest.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/compute/asio.h"
#include "core/db/statement.h"
#include "core/derived/artifact.h"
#include "core/library/library.h"
#include "core/library/library_error.h"

namespace quillory {

struct ExportCounts {
  std::uint64_t written = 0;  // artifacts this computer published
  std::uint64_t adopted = 0;  // assets whose rows were replaced by the artifact found on the share
  bool operator==(const ExportCounts&) const = default;
};

inline constexpr std::int64_t kExportBatch = 256;

// Every unmarked candidate of the kind, 256 at a time (faces first brought to the library's
// generation), then the journal. Blocking.
Result<ExportCounts, LibraryError> derived_export_pending_blocking(const Library& library, DerivedKind kind);
asio::awaitable<Result<ExportCounts, LibraryError>> derived_export_pending(std::shared_ptr<Library> library,
                                                                           DerivedKind kind);

// The listed assets whose result of the kind is final, marked or not, in list order. Blocking.
Result<ExportCounts, LibraryError> derived_export_assets_blocking(const Library& library, DerivedKind kind,
                                                                  const std::vector<Uuid>& assets);
asio::awaitable<Result<ExportCounts, LibraryError>> derived_export_assets(std::shared_ptr<Library> library,
                                                                          DerivedKind kind, std::vector<Uuid> assets);

// One row of id, original_hash and the kind's status.
Result<ExportCandidate, LibraryError> export_candidate_from_row(const db::Statement& row);

// One asset: read, encode, publish or adopt, mark, count. Blocking.
Status<LibraryError> derived_export(const Library& library, const std::filesystem::path& kind_dir,
                                    ExportCounts& counts, DerivedKind kind, const ExportCandidate& candidate);
// The file another computer published first replaces this catalogue's rows of the kind; one
// that cannot be read leaves them and only marks the asset. Blocking.
Status<LibraryError> artifact_adopt(const Library& library, const std::filesystem::path& kind_dir,
                                    ExportCounts& counts, DerivedKind kind, const ExportCandidate& candidate);

// One `artifacts_written` operation of the kind; nothing when `written` is 0.
Status<LibraryError> derived_journal_artifacts_written(const Library& library, DerivedKind kind,
                                                       std::uint64_t written);

}  // namespace quillory
