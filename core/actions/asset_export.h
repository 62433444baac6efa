#pragma once
// Export of a list of assets into a folder the user chose: an edited photo rendered through its
// edit stack, everything else copied byte for byte. Each asset's failure is reported beside the
// others; the assets go one after another.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/base/json_io.h"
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

}  // namespace quillory
