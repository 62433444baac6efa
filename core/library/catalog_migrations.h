#pragma once
// The catalogue schema as its 21 embedded migrations, in version order. Their SQL is fixed once
// released: a catalogue records each migration's checksum and refuses one that changed.
#include <span>

#include "core/db/migrator.h"

namespace quillory {

std::span<const db::Migration> catalog_migrations();

}  // namespace quillory
