#pragma once
// The configuration tables a reader looked into, so that what it made of them can be kept per kind
// and used again while none of them has been written since (their write counts). The tables are
// held: no other table can take the address a keeper keys by. A table that answers through a
// lookup fallback is not followed by its write count, so what read one is not keepable.
//
//   TableReads reads;
//   reads.watch(cfg);
//   const Value rotations = cfg["rotations"];
//   reads.watch(rotations);
//   ...
//   if (reads.keepable()) keep(cfg.tablePtr(), std::move(reads), what);   // later: if (kept.unchanged())

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/core/Value.h"

namespace kelmora {

class TableReads {
 public:
  // Notes a table that was read; anything else is no table and ignored.
  void watch(const Value& table) {
    const Table* t = table.tablePtr();
    if (!t) return;
    if (t->hasIndexFallback()) _keepable = false;
    _tables.emplace_back(table, t->version());
  }
  bool keepable() const { return _keepable; }
  // No watched table has been written since it was read.
  bool unchanged() const {
    for (const auto& [table, version] : _tables) {
      if (table.tablePtr()->version() != version) return false;
    }
    return true;
  }

 private:
  std::vector<std::pair<Value, std::uint64_t>> _tables;
  bool _keepable = true;
};

}  // namespace kelmora
