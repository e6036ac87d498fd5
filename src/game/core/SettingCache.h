#pragma once
// Settings of the configuration tree that per-frame code reads hundreds of times a frame (every
// worker's speed, hunger and idling). The tree stays the source: a read is kept only while the
// tree is the same one and no table the read went through has been written since (tables count
// their writes), so a setting changed in the tree shows at the very next read.

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/core/Value.h"

namespace korvane {

// The tables a read went through, each with its write count at the time.
class TableWatch {
 public:
  void reset() {
    _seen.clear();
    _answered = false;
  }
  // Remembers a table (anything else is not a table and is skipped). The watch holds it, so no
  // new table can take its place unnoticed.
  void watch(const kelmora::Value& table);
  // Whether `root` is the first table watched and no watched table was written since. A table
  // that answers missing keys through a fallback (then or now) is never unchanged: its answers
  // may change with nothing written.
  bool unchanged(const kelmora::Value& root) const;

 private:
  std::vector<std::pair<kelmora::Value, std::uint64_t>> _seen;
  bool _answered = false;
};

// config()[key].asNumber(fallback).
class RootSetting {
 public:
  RootSetting(const char* key, double fallback) : _key(key), _fallback(fallback) {}
  double get();

 private:
  kelmora::Value _key;
  double _fallback;
  TableWatch _watch;
  double _value = 0;
};

}  // namespace korvane
