#pragma once
// A library over the generated 1 000 000-asset catalogue in $QUILLORY_BENCH_DIR (default /tmp)
// under `name`: made once, with `extend` adding what a benchmark needs beyond the generator's
// rows, and reused by later runs.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "core/library/catalog.h"
#include "core/library/device_context.h"
#include "core/library/library.h"
#include "tests/core/assets/catalogue_generator.h"

namespace quillory::bench {

inline std::shared_ptr<Library> generated_library(const std::string& name,
                                                  const std::function<void(db::Connection&)>& extend = {}) {
  const char* set = std::getenv("QUILLORY_BENCH_DIR");
  const std::filesystem::path dir = std::filesystem::path(set != nullptr ? set : "/tmp") / name;
  const std::filesystem::path file = dir / "catalog.db";
  if (!std::filesystem::exists(dir / "complete")) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "library");
    auto pool = catalog_initialize(file).value();
    auto connection = pool.acquire().value();
    if (!testing::CatalogueGenerator(testing::CatalogueShape{}).write(*connection)) std::abort();
    if (extend) extend(*connection);
    std::ofstream(dir / "complete") << "1";
  }
  auto pool = catalog_initialize(file).value();
  return std::make_shared<Library>(dir / "library", false, pool, Manifest{3, Uuid::new_v4()},
                                   DeviceIdentity{Uuid::new_v4(), "bench"}, std::make_shared<SystemClock>(), nullptr);
}

}  // namespace quillory::bench
