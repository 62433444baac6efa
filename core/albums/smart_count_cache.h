#pragma once
// Smart-album counts kept with the rule generation they were counted at, so a repeated count is
// answered without a scan until something a rule reads changes.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace quillory {

std::optional<std::int64_t> smart_count_cached(const std::filesystem::path& catalogue, const std::string& rule,
                                               std::int64_t generation);
void smart_count_keep(const std::filesystem::path& catalogue, std::string rule, std::int64_t generation,
                      std::int64_t count);

}  // namespace quillory
