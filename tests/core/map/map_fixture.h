#pragma once
// Map stores of their own for one test: the cache and the pack folder in a temporary folder, and
// a tile service on a loopback port that answers each path as the test says.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/db/statement.h"
#include "core/map/gzip.h"
#include "core/map/store.h"
#include "mlrt/model_store.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/temp_dir.h"

namespace quillory::testing {

inline std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }
inline std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }
inline std::vector<std::uint8_t> gzipped(std::string_view text) { return gzip_compress_fast(bytes_of(text)).value(); }

// How the tile service answers one path.
struct TileAnswer {
  int status = 200;
  std::string body;
  bool gzip_header = false;                // sends Content-Encoding: gzip
  std::chrono::milliseconds stall{0};      // waits this long before answering
};

class TileService {
 public:
  void answer(const std::string& target, TileAnswer how) {
    std::lock_guard guard(mutex_);
    answers_[target] = std::move(how);
  }
  // Answers 302 with this Location.
  void redirect(const std::string& target, std::string location) {
    std::lock_guard guard(mutex_);
    answers_[target] = TileAnswer{302, "", false, {}};
    locations_[target] = std::move(location);
  }
  std::string base_url() const { return server_.base_url(); }
  std::vector<SeenRequest> requests() const { return server_.requests(); }

 private:
  void respond(const SeenRequest& request, LoopbackConnection& connection) {
    TileAnswer how{404, "no such resource"};
    std::string location;
    {
      std::lock_guard guard(mutex_);
      if (auto it = answers_.find(request.target); it != answers_.end()) how = it->second;
      if (auto it = locations_.find(request.target); it != locations_.end()) location = it->second;
    }
    if (!connection.pause(how.stall)) return;
    connection.send("HTTP/1.1 " + std::to_string(how.status) + " X\r\nContent-Length: " + std::to_string(how.body.size()) +
                    (how.gzip_header ? "\r\nContent-Encoding: GZip" : "") +
                    (location.empty() ? "" : "\r\nLocation: " + location) + "\r\nConnection: close\r\n\r\n" + how.body);
  }

  std::mutex mutex_;
  std::map<std::string, TileAnswer> answers_;
  std::map<std::string, std::string> locations_;
  LoopbackHttpServer server_{LoopbackHttpServer::Responder(
      [this](const SeenRequest& request, LoopbackConnection& connection) { respond(request, connection); })};
};

struct MapFixture {
  TempDir dir;
  TileService service;
  MapPaths paths{dir / "local" / "map-cache.sqlite", map_pack_model_set_in(dir / "map")};

  std::shared_ptr<MapStores> open(std::uint64_t capacity = kMapCacheCapacityBytes, std::string base = {},
                                  UpstreamLimits limits = {}) const {
    return map_stores_open(paths, MapStoresOptions{base.empty() ? service.base_url() + "/" : base, limits, capacity})
        .value();
  }

  // A row as an earlier fetch left it.
  static void cache_put(const MapStores& stores, const std::string& key, const std::vector<std::uint8_t>& data,
                        std::int64_t stored_at, std::int64_t used_at) {
    auto connection = stores.cache().acquire().value();
    auto insert = connection->prepare("INSERT OR REPLACE INTO resources VALUES (?, ?, ?, ?, ?)").value();
    (void)insert.bind_text(1, key);
    (void)insert.bind_blob(2, data);
    (void)insert.bind_int64(3, static_cast<std::int64_t>(data.size()));
    (void)insert.bind_int64(4, stored_at);
    (void)insert.bind_int64(5, used_at);
    (void)insert.run();
  }
  // stored_at and used_at of a row; -1 for both when absent.
  static std::pair<std::int64_t, std::int64_t> cache_times(const MapStores& stores, const std::string& key) {
    auto connection = stores.cache().acquire().value();
    auto query = connection->prepare("SELECT stored_at, used_at FROM resources WHERE key = ?").value();
    (void)query.bind_text(1, key);
    if (!query.step().value()) return {-1, -1};
    return {query.column_int64(0), query.column_int64(1)};
  }
  static std::vector<std::string> cache_keys(const MapStores& stores) {
    auto connection = stores.cache().acquire().value();
    auto query = connection->prepare("SELECT key FROM resources ORDER BY key").value();
    std::vector<std::string> keys;
    while (query.step().value()) keys.push_back(query.column_text(0));
    return keys;
  }
  std::filesystem::path pack_file() const { return paths.pack.dir / "world-basemap.sqlite"; }
  // The digest the stores take for the published pack's.
  const std::string& pack_digest() const { return paths.pack.specs.at(0).sha256; }

  // A pack file made by `fill`, whose digest then counts as the published one.
  void write_pack_with(const std::function<void(db::Connection&)>& fill) {
    std::filesystem::create_directories(paths.pack.dir);
    std::filesystem::remove(pack_file());
    {
      db::ConnectionSettings settings;
      settings.file = pack_file();
      settings.journal_mode = db::JournalMode::Delete;
      auto connection = db::Connection::open(settings).value();
      fill(connection);
    }
    paths.pack.specs.at(0).sha256 = file_sha256_hex(pack_file()).value();
  }
  // The same made by these statements.
  void write_pack_sql(const std::vector<std::string>& statements) {
    write_pack_with([&](db::Connection& connection) {
      for (const std::string& statement : statements) EXPECT_TRUE(connection.execute(statement)) << statement;
    });
  }
  // A pack file with these resources (gzip each), or with no table at all when `with_table` is false.
  void write_pack(const std::map<std::string, std::string>& resources, bool with_table = true) {
    if (!with_table) return write_pack_sql({"CREATE TABLE other (x)"});
    write_pack_with([&](db::Connection& connection) {
      (void)connection.execute("CREATE TABLE resources (key TEXT PRIMARY KEY, data BLOB NOT NULL)");
      for (const auto& [key, text] : resources) {
        auto insert = connection.prepare("INSERT INTO resources VALUES (?, ?)").value();
        (void)insert.bind_text(1, key);
        (void)insert.bind_blob(2, gzipped(text));
        (void)insert.run();
      }
    });
  }
};

inline constexpr std::int64_t kDayMs = 86'400'000;

}  // namespace quillory::testing
