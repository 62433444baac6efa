/*
 * Ties a catalogue to the folder it is used with. root_claim reads row 1 of library_root and
 * compares its path with the folder being opened: a missing row is written, an equal path or an
 * unanswering folder changes nothing, and a differing path is judged by folder_is_copy. A moved
 * folder has its row rewritten; a copied one goes to claim_copy, which closes the pool it was
 * given and builds a new catalogue. Callers must therefore go on with the pool, manifest and
 * identity in the returned claim, not with those they passed in.
 */
#include "core/library/share_files.h"
#include "core/library/root_claim.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <system_error>

#include "core/base/path_text.h"
#include "core/library/catalog.h"
#include "core/library/library_paths.h"
#include "core/library/library_sql.h"
#include "core/observability/log.h"

namespace quillory {
namespace {

struct StoredRoot {
  std::string path;
  std::optional<std::string> device_id;
};

// A failed query is an error, while a missing row 1 is a success holding none. The two must stay
// apart, because root_claim answers a missing row by writing one.
Result<std::optional<StoredRoot>, LibraryError> stored_root_read(const db::Pool& pool) {
  auto connection = library_sql::check(pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  auto query = library_sql::prepare(**connection, "SELECT path, device_id FROM library_root WHERE id = 1");
  if (!query) return make_unexpected(query.error());
  auto row = library_sql::step(*query);
  if (!row) return make_unexpected(row.error());
  if (!*row) return std::optional<StoredRoot>();
  return std::optional<StoredRoot>(StoredRoot{query->column_text(0), query->column_optional_text(1)});
}

// The stored device id when it is a UUID, with this computer's name; else this computer's own.
DeviceIdentity identity_for(const DeviceContext& context, const std::optional<std::string>& device_id) {
  // The stored id goes first because claim_copy gives a copied folder a device id different from
  // the computer's own.
  if (device_id) {
    if (auto id = Uuid::parse(*device_id)) return DeviceIdentity{*id, context.identity.name};
  }
  return context.identity;
}

// The device id is taken as text so that a moved folder's row gets back exactly what was read from
// it, even text that is no UUID.
Status<LibraryError> store_row(const db::Pool& pool, const std::filesystem::path& root,
                               const std::optional<std::string>& device_id) {
  auto connection = library_sql::check(pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  // The SQL parameter is a view into this string, so it has to live until the statement has run.
  const std::string root_text = path_text(root);
  return library_sql::run(**connection,
                          "INSERT INTO library_root (id, path, device_id) VALUES (1, ?1, ?2) "
                          "ON CONFLICT(id) DO UPDATE SET path = excluded.path, device_id = excluded.device_id",
                          {std::string_view(root_text),
                           device_id ? library_sql::SqlParam(std::string_view(*device_id)) : library_sql::SqlParam()});
}

// The folder's manifest is written last: until that succeeds the folder keeps its old library id,
// and the new catalogue with its row is already in place when the new id appears.
Result<RootClaim, LibraryError> claim_copy(const db::Pool& old_pool, const std::filesystem::path& root,
                                           const DeviceContext& context) {
  // The old catalogue still belongs to the folder at the stored path, so its row is left as it is.
  old_pool.close();
  const Manifest manifest{kLibrarySchemaVersion, Uuid::new_v4()};
  // Kept in the new row, from which identity_for returns it at later opens.
  const Uuid device_id = Uuid::new_v4();
  auto pool = catalog_initialize(context, manifest.library_uuid);
  if (!pool) return make_unexpected(pool.error());
  if (auto stored = root_claim_store(*pool, root, device_id); !stored) {
    return make_unexpected(stored.error());
  }
  if (auto written = manifest_write(dot_dir(root), manifest); !written) {
    // Without the manifest no folder carries the new id, so the catalogue made for it is dropped
    // again.
    catalog_discard(*pool, context, manifest.library_uuid);
    return make_unexpected(written.error());
  }
  log_info("quillory::library", "a copied library folder got its own library id",
           {{"root", path_text(root)}});
  return RootClaim{DeviceIdentity{device_id, context.identity.name}, std::move(*pool), manifest};
}

// Looks at the entry itself, so a dangling link counts as there; an error counts as not there.
bool exists_quietly(const std::filesystem::path& path) {
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(path, ec);
  return !ec && std::filesystem::exists(status);
}

std::optional<std::filesystem::path> canonical_quietly(const std::filesystem::path& path) {
  std::error_code ec;
  auto canonical = std::filesystem::canonical(path, ec);
  if (ec) return std::nullopt;
  return canonical;
}

// Creates an empty file that did not exist; false when it cannot.
bool create_probe(const std::filesystem::path& path) {
  auto folder = share_dir_open(path.parent_path(), platform::MissingFolders::Refuse);
  if (!folder) return false;
  // O_EXCL fails on a name already taken, so success means that this call made the file.
  const int fd = ::openat(folder->get(), path.filename().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace

// "/mnt//photos/./a/" equals "/mnt/photos/a", since empty and "." components are skipped on both
// sides. ".." is compared as it stands, so "/a/b/.." differs from "/a".
bool same_path_components(const std::filesystem::path& a, const std::filesystem::path& b) {
  auto next = [](std::filesystem::path::const_iterator it, std::filesystem::path::const_iterator end) {
    while (it != end && (it->empty() || *it == ".")) ++it;
    return it;
  };
  auto ia = next(a.begin(), a.end());
  auto ib = next(b.begin(), b.end());
  while (ia != a.end() && ib != b.end()) {
    if (*ia != *ib) return false;
    ia = next(++ia, a.end());
    ib = next(++ib, b.end());
  }
  // Both must be used up: "/a" against "/a/b" leaves the loop with "b" still to come and is
  // unequal.
  return ia == a.end() && ib == b.end();
}

Status<LibraryError> root_claim_store(const db::Pool& pool, const std::filesystem::path& root,
                                      const std::optional<Uuid>& device_id) {
  // None is stored as NULL, which identity_for reads as this computer's own id.
  return store_row(pool, root, device_id ? std::optional<std::string>(device_id->to_string()) : std::nullopt);
}

bool folder_is_copy(const std::filesystem::path& stored, const std::filesystem::path& current,
                    const Uuid& library_uuid) {
  auto stored_manifest = manifest_read(dot_dir(stored));
  // If nothing at the stored path carries this library id any more, the folder was moved, not
  // copied.
  if (!stored_manifest || stored_manifest->library_uuid != library_uuid) return false;

  const std::string probe_name = ".same-folder-probe-" + Uuid::new_v4().to_string();
  const auto probe = dot_dir(current) / probe_name;
  if (create_probe(probe)) {
    // One share mounted at two paths shows the probe under both and is no copy. The look has to
    // come before the probe is removed.
    const bool copy = !exists_quietly(dot_dir(stored) / probe_name);
    (void)share_file_remove(probe);
    return copy;
  }
  // Where no probe can be made, as in a read-only folder, the resolved paths decide. Two paths
  // that both fail to resolve compare equal and count as no copy.
  return canonical_quietly(stored) != canonical_quietly(current);
}

Result<RootClaim, LibraryError> root_claim(db::Pool pool, const std::filesystem::path& root,
                                           const DeviceContext& context, Manifest manifest,
                                           RootAccess access) {
  auto stored = stored_root_read(pool);
  if (!stored) return make_unexpected(stored.error());
  if (!*stored) {
    if (auto written = root_claim_store(pool, root, std::nullopt); !written) {
      return make_unexpected(written.error());
    }
    return RootClaim{context.identity, std::move(pool), manifest};
  }
  const StoredRoot& row = **stored;
  const std::filesystem::path stored_path(row.path);
  // The text comparison comes first, so an unchanged path costs no file access, and an unanswering
  // folder is never probed.
  if (!same_path_components(stored_path, root) && access == RootAccess::Reachable) {
    if (folder_is_copy(stored_path, root, manifest.library_uuid)) return claim_copy(pool, root, context);
    // A moved folder keeps its device id; only the path changes.
    if (auto written = store_row(pool, root, row.device_id); !written) {
      return make_unexpected(written.error());
    }
  }
  return RootClaim{identity_for(context, row.device_id), std::move(pool), manifest};
}

}  // namespace quillory
