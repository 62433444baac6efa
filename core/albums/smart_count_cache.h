#pragma once
// Smart-album counts kept with the catalogue generation they were counted at, so a repeated
// count is answered without a scan until the catalogue changes. Only rules whose predicates read
// nothing but what moves the generation (capture time, favourite, rating, the trash, asset rows
// coming and going) are kept; the others are counted every time.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/albums/smart_rule.h"

namespace quillory {

bool smart_count_cacheable(const RuleNode& node);

std::optional<std::int64_t> smart_count_cached(const std::filesystem::path& catalogue, const std::string& rule,
                                               std::int64_t generation);
void smart_count_keep(const std::filesystem::path& catalogue, std::string rule, std::int64_t generation,
                      std::int64_t count);

}  // namespace quillory
