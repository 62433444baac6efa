// The map commands as the page calls them, over its WebSocket, and the "/quillory-map/" route,
// against a tile service and a model server on loopback ports.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "app/commands/map_commands.h"
#include "app/dispatch/command_call.h"
#include "app/dispatch/command_dispatch.h"
#include "app/shell/scheme_handlers.h"
#include "core/db/connection.h"
#include "mlrt/model_store.h"
#include "tests/app/commands/page_calls.h"
#include "tests/app/opening/library_fixture.h"
#include "tests/mlrt/model_server.h"

namespace quillory {
namespace {

using testing::Serve;

constexpr const char* kPackPath = "/map/world-basemap-2026.10/world-basemap.sqlite";
const Json kDownloadArgs = R"({"onEvent":{"channel":7}})"_json;

// A basemap pack file holding one gzip resource, and its digest.
std::string pack_bytes(const std::filesystem::path& scratch) {
  {
    auto connection = db::Connection::open(db::ConnectionSettings{scratch, true, db::JournalMode::Delete}).value();
    (void)connection.execute("CREATE TABLE resources (key TEXT PRIMARY KEY, data BLOB NOT NULL)");
    // "packed tile", gzip-compressed.
    (void)connection.execute(
        "INSERT INTO resources VALUES ('planet/2/1/1', "
        "X'1f8b08000000000002ff2b484cce4e4d5128c9cc490500cffa0e9f0b000000')");
  }
  std::string bytes(std::filesystem::file_size(scratch), '\0');
  std::ifstream(scratch, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

class MapCommands : public ::testing::Test {
 protected:
  MapCommands() {
    computer.env.set("QUILLORY_MODELS_URL", models.base_url());
    start(tiles.base_url());
  }
  ~MapCommands() override {
    page.reset();
    fixture.reset();
    managed_states_register(ManagedStates{});
  }
  // A fresh process's map state: the stores open again on first use.
  void start(const std::string& tiles_base, std::string pack_digest = std::string(64, '0')) {
    page.reset();
    fixture.reset();
    MapPaths paths{computer.dir / "data" / "quillory" / "map-cache.sqlite",
                   map_pack_model_set_in(computer.dir / "config" / "quillory" / "map")};
    paths.pack.specs[0].sha256 = std::move(pack_digest);
    map = std::make_shared<MapState>(std::move(paths), MapStoresOptions{tiles_base, {}, kMapCacheCapacityBytes});
    managed_states_register(ManagedStates{state, nullptr, map, nullptr});
    map_scheme_register(map);
    fixture = std::make_unique<testing::ServerFixture>(&command_dispatch);
    page = std::make_unique<testing::PageCalls>(fixture->port(), fixture->main_token());
  }
  Json coded_error(const std::string& command, const Json& args = Json::object()) {
    return json_parse_strict(page->error(command, args)).value();
  }
  std::vector<std::string> download_types() const {
    std::vector<std::string> types;
    for (const Json& frame : page->messages) {
      if (frame["channel"] == 7 && frame.contains("message")) types.push_back(frame["message"]["type"]);
    }
    return types;
  }
  testing::HttpAnswer route(const std::string& path) {
    return testing::http_get(fixture->port(), "/quillory-map/" + path + "?token=" + fixture->main_token());
  }
  std::filesystem::path pack_file() const { return map->paths().pack.dir / "world-basemap.sqlite"; }

  testing::TestComputer computer;
  testing::LoopbackHttpServer tiles{testing::LoopbackHttpServer::Handler([](const testing::SeenRequest& request) {
    if (request.target == "/styles/dark") return testing::CannedAnswer{200, "OK", R"({"version":8})"};
    return testing::CannedAnswer{404, "Not Found", "none"};
  })};
  testing::ModelServer models;
  std::shared_ptr<LibraryState> state = computer.state();
  std::shared_ptr<MapState> map;
  std::unique_ptr<testing::ServerFixture> fixture;
  std::unique_ptr<testing::PageCalls> page;
};

TEST_F(MapCommands, AResourceArrivesAsRawBytesAndFailuresAsCodedObjects) {
  EXPECT_EQ(page->ok("map_upstream_base"), Json(tiles.base_url())) << "the base the interface rewrites";
  EXPECT_EQ(page->bytes("map_resource", {{"path", "styles/dark"}}), R"({"version":8})");
  EXPECT_EQ(coded_error("map_resource", {{"path", "../x"}}),
            (Json{{"code", "invalid_path"}, {"message", "invalid map resource path: parent segment"}}));
  EXPECT_EQ(coded_error("map_resource", {{"path", "planet/v3/3/4/5"}}),
            (Json{{"code", "unavailable"}, {"message", "map resource planet/3/4/5 is not available offline"}}));

  start("http://127.0.0.1:" + std::to_string(testing::LoopbackHttpServer::refused_port()));
  EXPECT_EQ(page->bytes("map_resource", {{"path", "styles/dark"}}), R"({"version":8})") << "the cache kept it";
  EXPECT_EQ(coded_error("map_resource", {{"path", "planet/b/3/4/5"}})["code"], "unavailable");
}

TEST_F(MapCommands, StatusAndClearingReportTheCacheInOrder) {
  EXPECT_EQ(json_write_compact(page->ok("map_cache_clear")),
            R"({"pack_installed":false,"pack_size_bytes":2412544,"cache_bytes":0,"cache_capacity_bytes":256000000})");
  (void)page->bytes("map_resource", {{"path", "styles/dark"}});
  EXPECT_GT(page->ok("map_storage_status")["cache_bytes"].get<std::uint64_t>(), 0u);
  EXPECT_EQ(page->ok("map_cache_clear")["cache_bytes"], 0);
}

TEST_F(MapCommands, AStoreThatCannotOpenFailsEveryCommandWithAStorageCode) {
  std::filesystem::remove_all(computer.dir / "data" / "quillory");
  { std::ofstream(computer.dir / "data" / "quillory") << "a file where the folder belongs"; }
  const Json error = coded_error("map_storage_status");
  EXPECT_EQ(error["code"], "storage");
  EXPECT_TRUE(error["message"].get<std::string>().starts_with("map storage: ")) << error;
  EXPECT_EQ(coded_error("map_resource", {{"path", "styles/dark"}})["code"], "storage");
}

TEST_F(MapCommands, TheRouteRefusesBadKeysAndServesGoodOnes) {
  const struct {
    std::string path;
    unsigned status;
  } cases[] = {
      {"%2e%2e/x", 400}, {"a/%2E%2E", 400}, {"a%3Fb", 400}, {"a%5Cb", 400}, {"a%00b", 400},
      {"%2Fetc%2Fpasswd", 400}, {"planet/v1/9/9/9", 404}, {"styles/dark", 200},
  };
  for (const auto& c : cases) {
    const testing::HttpAnswer answer = route(c.path);
    EXPECT_EQ(answer.status, c.status) << c.path << ": " << answer.body;
  }
  EXPECT_EQ(route("styles/dark").body, R"({"version":8})");
  EXPECT_EQ(route("%2e%2e/x").body, "invalid map resource path: parent segment");
  for (const testing::SeenRequest& seen : tiles.requests()) EXPECT_EQ(seen.target.find(".."), std::string::npos);
}

TEST_F(MapCommands, APackAlreadyInPlaceIsNotFetchedAgainAndIsServed) {
  std::filesystem::create_directories(pack_file().parent_path());
  const std::string bytes = pack_bytes(computer.dir / "scratch.sqlite");
  { std::ofstream(pack_file(), std::ios::binary) << bytes; }
  start(tiles.base_url(), file_sha256_hex(pack_file()).value());
  EXPECT_EQ(page->ok("map_pack_download", kDownloadArgs), Json(nullptr));
  EXPECT_EQ(download_types(), (std::vector<std::string>{"started", "file_done", "finished"}));
  EXPECT_TRUE(models.requests().empty());
  EXPECT_EQ(page->ok("map_storage_status")["pack_installed"], true);
  EXPECT_EQ(page->bytes("map_resource", {{"path", "planet/v7/2/1/1"}}), "packed tile");
}

TEST_F(MapCommands, ADownloadedPackIsCheckedAndOnlyADatabaseIsPutInUse) {
  const std::string not_a_pack(4096, 'p');
  models.route(kPackPath, Serve::Exact, not_a_pack);
  { std::ofstream(computer.dir / "scratch.bin", std::ios::binary) << not_a_pack; }
  start(tiles.base_url(), file_sha256_hex(computer.dir / "scratch.bin").value());
  EXPECT_EQ(coded_error("map_pack_download", kDownloadArgs),
            (Json{{"code", "disk"}, {"file", "world-basemap.sqlite"}, {"message", "the downloaded basemap pack does not open"}}));
  EXPECT_EQ(page->ok("map_storage_status")["pack_installed"], false);

  models.route(kPackPath, Serve::Exact, "tampered");
  std::filesystem::remove(pack_file());
  EXPECT_EQ(coded_error("map_pack_download", kDownloadArgs)["code"], "checksum");
  EXPECT_FALSE(std::filesystem::exists(pack_file()));
  EXPECT_FALSE(std::filesystem::exists(pack_file().native() + ".part"));
}

TEST_F(MapCommands, TheBuiltWorldMapInstallsFromAMirrorAndServesStylesAndTilesOffline) {
  const std::filesystem::path built = std::filesystem::path(QUILLORY_BUILD_DIR) / "basemap" / "world-basemap.sqlite";
  std::string bytes(std::filesystem::file_size(built), '\0');
  std::ifstream(built, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  models.route(kPackPath, Serve::Exact, bytes);
  // The catalogue's own digest, and no tile service at all.
  start("http://127.0.0.1:" + std::to_string(testing::LoopbackHttpServer::refused_port()),
        map_pack_model_set_in("unused").specs[0].sha256);
  EXPECT_EQ(page->ok("map_pack_download", kDownloadArgs), Json(nullptr));
  EXPECT_EQ(page->ok("map_storage_status")["pack_installed"], true);

  const Json style = json_parse_strict(page->bytes("map_resource", {{"path", "styles/positron"}})).value();
  EXPECT_EQ(style["sources"]["openmaptiles"]["url"], "quillory-map://planet");
  const Json tile_set = json_parse_strict(page->bytes("map_resource", {{"path", "planet"}})).value();
  EXPECT_EQ(tile_set["tiles"][0], "quillory-map://planet/world-basemap/{z}/{x}/{y}.pbf");
  // Zoom 3 over western Europe: sea and borders.
  const std::string tile = page->bytes("map_resource", {{"path", "planet/world-basemap/3/4/2.pbf"}});
  EXPECT_NE(tile.find("water"), std::string::npos);
  EXPECT_NE(tile.find("boundary"), std::string::npos);
}

TEST_F(MapCommands, JobCancelStopsThePackDownload) {
  models.route(kPackPath, Serve::Stall, std::string(1000, 'x'));
  std::thread canceller([&] {
    while (models.requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    testing::PageCalls other(fixture->port(), fixture->main_token());
    EXPECT_EQ(other.ok("job_cancel", R"({"kind":"model_download"})"_json), Json(nullptr));
  });
  const Json error = coded_error("map_pack_download", kDownloadArgs);
  canceller.join();
  EXPECT_EQ(error["code"], "cancelled");
  EXPECT_FALSE(std::filesystem::exists(pack_file()));
}

}  // namespace
}  // namespace quillory
