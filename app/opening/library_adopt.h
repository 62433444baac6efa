#pragma once
// Adopting a folder as the library: one library job at a time, the folder checked, a library
// created in it and installed as the current one, then every file in it adopted in place or
// reorganised. The library stays current whatever happens after it was created.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "app/opening/library_install.h"
#include "app/opening/library_status.h"
#include "app/state/library_state.h"
#include "core/adopt/adopt_plan.h"
#include "core/compute/asio.h"
#include "core/import/import_job.h"

namespace quillory {

struct AdoptRequest {
  std::filesystem::path folder;
  AdoptMode mode = AdoptMode::IndexInPlace;
  std::int32_t importer_offset_minutes = 0;
  std::shared_ptr<const ImportEventSink> sink;
};

// "ready" with the new library's stats and root. Errors: "another library job is already
// running", a refused folder (nothing changed), the creation's own text, "library did not open
// after create", or the adoption's library error.
asio::awaitable<Result<LibraryStatus, std::string>> adopt_run(LibraryState& state, AdoptRequest request,
                                                              LibraryInstallOptions install = {});

}  // namespace quillory
