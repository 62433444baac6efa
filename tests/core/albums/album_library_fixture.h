#pragma once
// An opened library whose computer has the device id 10203040-..., so its position keys end in
// "HXn4", with small readers of the album tables and the outbox.
#include <string>
#include <vector>

#include "core/oplog/op.h"
#include "tests/core/assets/open_library_fixture.h"

namespace quillory::testing {

class AlbumLibraryTest : public OpenLibraryTest {
 protected:
  void SetUp() override {
    OpenLibraryTest::SetUp();
    library().identity.id = *Uuid::parse("10203040-5060-4070-8080-90a0b0c0d0e0");
  }
  // The operations journaled so far, in order.
  std::vector<Op> outbox() {
    std::vector<Op> ops;
    for (const std::string& line : texts("SELECT op_json FROM sync_outbox ORDER BY id")) ops.push_back(*op_from_json(line));
    return ops;
  }
  std::vector<std::string> outbox_fields() {
    std::vector<std::string> fields;
    for (const Op& op : outbox()) fields.emplace_back(op_field_name(op.field));
    return fields;
  }
  // The present members that have a catalogue asset, in album order, as asset ids.
  std::vector<std::string> members(const Uuid& album) {
    return texts("SELECT a.id FROM album_members m JOIN assets a ON a.original_hash = m.asset_hash WHERE m.album_id = '" +
                 album.to_string() + "' AND m.present = 1 ORDER BY m.position, m.asset_hash");
  }
  std::string position_of(const std::string& asset_id) {
    const auto found = texts("SELECT m.position FROM album_members m JOIN assets a ON a.original_hash = m.asset_hash "
                             "WHERE a.id = '" + asset_id + "'");
    return found.empty() ? "" : found.front();
  }
};

}  // namespace quillory::testing
