#pragma once
// Takes the runtime library out of its verified archive (zip, or gzip-compressed tar) and
// installs it in the set's folder after checking its own digest.
#include <filesystem>

#include "core/base/result.h"
#include "mlrt/download_event.h"
#include "mlrt/model_catalogue.h"

namespace quillory {

Status<DownloadError> runtime_archive_extract(const std::filesystem::path& archive, const RuntimePackage& package,
                                              const std::filesystem::path& folder);

// Whether an archive entry's name is the package's entry: one leading "./" dropped, then
// compared as paths, component by component.
bool runtime_archive_entry_matches(const std::string& name, const std::string& entry);

}  // namespace quillory
