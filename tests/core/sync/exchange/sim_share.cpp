#include "tests/core/sync/exchange/sim_share.h"

#include <algorithm>
#include <system_error>

#include "core/library/share_files.h"

namespace quillory::testing {

void HeldFiles::hold(std::filesystem::path dir, std::string name, std::string bytes) {
  std::lock_guard lock(mutex_);
  held_.push_back({std::move(dir), std::move(name), std::move(bytes)});
}

void HeldFiles::land(std::mt19937& random, double chance) {
  std::lock_guard lock(mutex_);
  std::shuffle(held_.begin(), held_.end(), random);
  std::bernoulli_distribution lands(chance);
  std::erase_if(held_, [&](const Held& file) {
    if (!lands(random)) return false;
    (void)share_file_publish(file.dir, file.name, file.bytes);
    return true;
  });
}

void HeldFiles::land_all() {
  std::mt19937 random(1);
  land(random, 1.0);
}

SimShareFs::SimShareFs(std::filesystem::path sync_folder, std::shared_ptr<HeldFiles> held, std::uint32_t seed)
    : sync_folder_(sync_folder), local_(std::move(sync_folder)), held_(std::move(held)), random_(seed) {}

bool SimShareFs::chance(double p) const {
  if (p <= 0) return false;
  std::lock_guard lock(mutex_);
  return std::bernoulli_distribution(p)(random_);
}

Result<std::vector<ShareEntry>, IoError> SimShareFs::list(const std::filesystem::path& dir) const {
  if (dir != sync_folder_ && chance(faults.failed_listing)) {
    return make_unexpected(IoError::from_code(std::make_error_code(std::errc::io_error)));
  }
  if (chance(faults.stale_listing)) {
    std::lock_guard lock(mutex_);
    if (const auto seen = last_listing_.find(dir.native()); seen != last_listing_.end()) return seen->second;
  }
  auto listed = local_.list(dir);
  if (listed) {
    std::lock_guard lock(mutex_);
    last_listing_[dir.native()] = *listed;
  }
  return listed;
}

Result<std::string, IoError> SimShareFs::read(const std::filesystem::path& path, std::size_t max_bytes) const {
  if (chance(faults.failed_read)) return make_unexpected(IoError::from_code(std::make_error_code(std::errc::io_error)));
  auto bytes = local_.read(path, max_bytes);
  if (!bytes || !chance(faults.torn_read)) return bytes;
  // Cut strictly inside a line, as a write in progress ends: never at or just before a line feed.
  std::vector<std::size_t> cuts;
  for (std::size_t at = 1; at + 1 < bytes->size(); ++at) {
    if ((*bytes)[at - 1] != '\n' && (*bytes)[at] != '\n') cuts.push_back(at);
  }
  if (cuts.empty()) return bytes;
  std::lock_guard lock(mutex_);
  bytes->resize(cuts[std::uniform_int_distribution<std::size_t>(0, cuts.size() - 1)(random_)]);
  return bytes;
}

Result<std::filesystem::path, IoError> SimShareFs::database_file(const std::filesystem::path& path) const {
  if (chance(faults.failed_read)) return make_unexpected(IoError::from_code(std::make_error_code(std::errc::io_error)));
  return local_.database_file(path);
}

Status<IoError> SimShareFs::publish(const std::filesystem::path& dir, std::string_view name,
                                    std::string_view bytes) const {
  if (chance(faults.failed_publish)) {
    return make_unexpected(IoError::with_message(std::errc::no_such_file_or_directory, "the share went away"));
  }
  if (chance(faults.held_publish)) {
    held_->hold(dir, std::string(name), std::string(bytes));
    return {};
  }
  return local_.publish(dir, name, bytes);
}

Status<IoError> SimShareFs::publish_file(const std::filesystem::path& dir, std::string_view name,
                                        const std::filesystem::path& source) const {
  if (chance(faults.failed_publish)) {
    return make_unexpected(IoError::with_message(std::errc::no_such_file_or_directory, "the share went away"));
  }
  return local_.publish_file(dir, name, source);
}

}  // namespace quillory::testing
