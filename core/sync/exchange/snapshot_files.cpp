#include "core/sync/exchange/snapshot_files.h"

#include <algorithm>
#include <limits>
#include <string>

#include "core/base/json_io.h"
#include "core/db/migrator.h"
#include "core/library/library_sql.h"
#include "core/observability/log.h"

namespace quillory {
namespace {

std::filesystem::path pair_file(const std::filesystem::path& dir, const Hlc& hlc, std::string_view suffix) {
  return dir / (sort_key(hlc) + std::string(suffix));
}

}  // namespace

Result<std::int64_t, LibraryError> store_catalog_version(db::Connection& connection) {
  auto version = library_sql::check(db::schema_version(connection));
  if (!version) return make_unexpected(version.error());
  return *version;
}

Result<std::vector<Hlc>, IoError> snapshot_list(const ShareFs& share, const std::filesystem::path& dir) {
  auto entries = share.list(dir);
  if (!entries) {
    if (entries.error().is_not_found()) return std::vector<Hlc>{};
    return make_unexpected(entries.error());
  }
  std::vector<Hlc> stamps;
  for (const auto& entry : *entries) {
    const std::string_view name = entry.name;
    if (!name.ends_with(kSnapshotVectorSuffix)) continue;
    if (const auto hlc = hlc_parse_sort_key(name.substr(0, name.size() - kSnapshotVectorSuffix.size()))) {
      stamps.push_back(*hlc);
    }
  }
  std::stable_sort(stamps.begin(), stamps.end());
  return stamps;
}

Result<std::optional<SnapshotVector>, IoError> snapshot_vector_read(const ShareFs& share,
                                                                    const std::filesystem::path& dir, const Hlc& hlc) {
  auto bytes = share.read(pair_file(dir, hlc, kSnapshotVectorSuffix), kSnapshotVectorMaxBytes);
  if (!bytes) {
    if (bytes.error().is_not_found()) return std::optional<SnapshotVector>{};
    if (!bytes.error().is_too_large()) return make_unexpected(bytes.error());
  }
  Result<SnapshotVector, std::string> vector = make_unexpected(bytes ? std::string() : bytes.error().text());
  if (bytes) vector = snapshot_vector_from_json(*bytes);
  if (!vector) {
    log_warn("quillory::sync", "op log: a snapshot's vector could not be decoded",
             {{"error", vector.error()}, {"hlc", sort_key(hlc)}});
    return std::optional<SnapshotVector>{};
  }
  return std::optional<SnapshotVector>(std::move(*vector));
}

Result<std::vector<std::pair<Hlc, SnapshotVector>>, IoError> snapshot_list_with_vectors(
    const ShareFs& share, const std::filesystem::path& dir) {
  auto stamps = snapshot_list(share, dir);
  if (!stamps) return make_unexpected(stamps.error());
  std::vector<std::pair<Hlc, SnapshotVector>> snapshots;
  for (const auto& hlc : *stamps) {
    auto vector = snapshot_vector_read(share, dir, hlc);
    if (!vector) return make_unexpected(vector.error());
    if (*vector) snapshots.emplace_back(hlc, std::move(**vector));
  }
  return snapshots;
}

Status<IoError> snapshot_vector_write(const ShareFs& share, const std::filesystem::path& dir, const Hlc& hlc,
                                      const std::filesystem::path& database, const SnapshotVector& vector) {
  const std::string key = sort_key(hlc);
  if (auto published = share.publish_file(dir, key + std::string(kSnapshotDatabaseSuffix), database); !published) {
    return published;
  }
  return share.publish(dir, key + std::string(kSnapshotVectorSuffix), snapshot_vector_to_json(vector));
}

Status<IoError> snapshot_sidecars_remove(const std::filesystem::path& database) {
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
    std::error_code ec;
    std::filesystem::remove(database.string() + suffix, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) return make_unexpected(IoError::from_code(ec));
  }
  return {};
}

namespace {

Result<std::map<Uuid, std::uint64_t>, std::string> devices_from(const Json& value) {
  if (!value.is_object()) return make_unexpected(std::string("\"devices\" is not an object"));
  std::map<Uuid, std::uint64_t> devices;
  for (const auto& [key, sequence] : value.items()) {
    const auto device = Uuid::parse(key);
    if (!device) return make_unexpected("\"" + key + "\" is not a device id");
    if (!sequence.is_number_unsigned()) return make_unexpected("the sequence of " + key + " is not an unsigned number");
    devices[*device] = sequence.get<std::uint64_t>();
  }
  return devices;
}

Result<std::int64_t, std::string> version_from(const Json& value) {
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned() &&
      value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return static_cast<std::int64_t>(value.get<std::uint64_t>());
  }
  return make_unexpected(std::string("\"catalog_version\" is not a signed 64-bit integer"));
}

}  // namespace

std::string snapshot_vector_to_json(const SnapshotVector& vector) {
  Json devices = Json::object();
  for (const auto& [device, sequence] : vector.devices) devices[device.to_string()] = sequence;
  Json json = Json::object();
  json["catalog_version"] = vector.catalog_version;
  json["devices"] = std::move(devices);
  return json_write_pretty(json);
}

Result<SnapshotVector, std::string> snapshot_vector_from_json(std::string_view text) {
  auto parsed = json_parse_strict(text);
  if (!parsed) return make_unexpected("the vector is not JSON: " + parsed.error());
  const Json& json = *parsed;
  const Json* version = nullptr;
  const Json* devices = nullptr;
  if (json.is_array() && json.size() == 2) {
    version = &json[0];
    devices = &json[1];
  } else if (json.is_object() && json.contains("catalog_version") && json.contains("devices")) {
    version = &json.at("catalog_version");
    devices = &json.at("devices");
  } else {
    return make_unexpected(std::string("the vector lacks \"catalog_version\" or \"devices\""));
  }
  auto parsed_version = version_from(*version);
  if (!parsed_version) return make_unexpected(parsed_version.error());
  auto parsed_devices = devices_from(*devices);
  if (!parsed_devices) return make_unexpected(parsed_devices.error());
  return SnapshotVector{*parsed_version, std::move(*parsed_devices)};
}

namespace {

std::uint64_t age_ms(const Hlc& hlc, std::int64_t now_ms) {
  const auto now = static_cast<std::uint64_t>(std::max<std::int64_t>(now_ms, 0));
  return now > hlc.wall_ms ? now - hlc.wall_ms : 0;
}

Status<IoError> remove_if_there(const ShareFs& share, const std::filesystem::path& path) {
  auto removed = share.remove(path);
  if (!removed && !removed.error().is_not_found()) return removed;
  return {};
}

// Databases of `device` whose vector is not there: a publish or a deletion that was cut short.
Status<IoError> sweep_orphans(const ShareFs& share, const Uuid& device, const std::filesystem::path& dir) {
  auto entries = share.list(dir);
  if (!entries) return entries.error().is_not_found() ? Status<IoError>{} : make_unexpected(entries.error());
  std::vector<std::string> vectors;
  for (const auto& entry : *entries) vectors.push_back(entry.name);
  std::sort(vectors.begin(), vectors.end());
  for (const auto& entry : *entries) {
    const std::string_view name = entry.name;
    if (!name.ends_with(kSnapshotDatabaseSuffix)) continue;
    const auto key = name.substr(0, name.size() - kSnapshotDatabaseSuffix.size());
    const auto hlc = hlc_parse_sort_key(key);
    if (!hlc || hlc->device != device) continue;
    if (std::binary_search(vectors.begin(), vectors.end(), std::string(key) + std::string(kSnapshotVectorSuffix))) {
      continue;
    }
    if (auto removed = remove_if_there(share, dir / entry.name); !removed) return removed;
  }
  return {};
}

}  // namespace

std::vector<Hlc> snapshot_keep_select(std::vector<SnapshotCandidate> candidates, std::int64_t version,
                                      std::int64_t now_ms) {
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const SnapshotCandidate& a, const SnapshotCandidate& b) { return a.hlc > b.hlc; });
  if (candidates.size() <= kSnapshotsKeptNewest) return {};
  std::optional<Hlc> old_keeper;
  std::optional<Hlc> young_keeper;
  for (const auto& candidate : candidates) {
    if (candidate.catalog_version != version) continue;
    if (age_ms(candidate.hlc, now_ms) > kSnapshotAgeLimitMs) {
      if (!old_keeper) old_keeper = candidate.hlc;
    } else {
      young_keeper = candidate.hlc;
    }
  }
  std::vector<Hlc> deleted;
  for (std::size_t i = kSnapshotsKeptNewest; i < candidates.size(); ++i) {
    const auto& hlc = candidates[i].hlc;
    if (hlc != old_keeper && hlc != young_keeper) deleted.push_back(hlc);
  }
  return deleted;
}

Result<std::uint64_t, IoError> snapshot_cleanup(const ShareFs& share, const Uuid& device, std::int64_t version,
                                                std::int64_t now_ms, const std::filesystem::path& dir) {
  auto stamps = snapshot_list(share, dir);
  if (!stamps) return make_unexpected(stamps.error());
  std::vector<SnapshotCandidate> candidates;
  for (const auto& hlc : *stamps) {
    if (hlc.device != device) continue;
    auto vector = snapshot_vector_read(share, dir, hlc);
    if (!vector) return make_unexpected(vector.error());
    candidates.push_back({*vector ? std::optional((*vector)->catalog_version) : std::nullopt, hlc});
  }
  const auto deleted = snapshot_keep_select(std::move(candidates), version, now_ms);
  for (const auto& hlc : deleted) {
    const std::string key = sort_key(hlc);
    if (auto removed = remove_if_there(share, dir / (key + std::string(kSnapshotVectorSuffix))); !removed) {
      return make_unexpected(removed.error());
    }
    if (auto removed = remove_if_there(share, dir / (key + std::string(kSnapshotDatabaseSuffix))); !removed) {
      return make_unexpected(removed.error());
    }
  }
  if (auto swept = sweep_orphans(share, device, dir); !swept) return make_unexpected(swept.error());
  return deleted.size();
}

}  // namespace quillory
