#pragma once
// A shared folder as computers on a network share see it: publishes that land late, listings
// that lag, reads that catch a file half written, and reads and publishes that fail. Each
// computer has its own view; all views lie over one real folder.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "core/sync/exchange/share_fs.h"

namespace quillory::testing {

struct ShareFaults {
  double held_publish = 0;    // a publish succeeds but its file lands only at a later land_held
  double stale_listing = 0;   // a listing answers with what this view saw the time before
  double torn_read = 0;       // a read returns the file cut inside a line
  double failed_read = 0;     // a read fails
  double failed_publish = 0;  // a publish fails as on a share that went away
  double failed_listing = 0;  // listing a folder below the sync folder fails
};

// The files published but not landed yet, shared by every view.
class HeldFiles {
 public:
  void hold(std::filesystem::path dir, std::string name, std::string bytes);
  // Lands each held file with the given chance, in random order.
  void land(std::mt19937& random, double chance);
  void land_all();

 private:
  struct Held {
    std::filesystem::path dir;
    std::string name;
    std::string bytes;
  };
  std::mutex mutex_;
  std::vector<Held> held_;
};

class SimShareFs final : public ShareFs {
 public:
  SimShareFs(std::filesystem::path sync_folder, std::shared_ptr<HeldFiles> held, std::uint32_t seed);

  Result<std::vector<ShareEntry>, IoError> list(const std::filesystem::path& dir) const override;
  Result<std::string, IoError> read(const std::filesystem::path& path, std::size_t max_bytes) const override;
  Result<std::filesystem::path, IoError> database_file(const std::filesystem::path& path) const override;
  Status<IoError> publish(const std::filesystem::path& dir, std::string_view name,
                          std::string_view bytes) const override;
  Status<IoError> publish_file(const std::filesystem::path& dir, std::string_view name,
                               const std::filesystem::path& source) const override;
  Status<IoError> remove(const std::filesystem::path& path) const override { return local_.remove(path); }

  ShareFaults faults;

 private:
  bool chance(double p) const;

  std::filesystem::path sync_folder_;
  LocalShareFs local_;
  std::shared_ptr<HeldFiles> held_;
  mutable std::mutex mutex_;
  mutable std::mt19937 random_;
  mutable std::map<std::string, std::vector<ShareEntry>> last_listing_;
};

}  // namespace quillory::testing
