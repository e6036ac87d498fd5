/*
 * Keeps the pairs in a hash map in memory, with one mutex taken for each operation, so they are
 * lost with the object.
 */
#include "platform/os/KeyValueStore.h"

namespace kelmora::platform {

std::optional<std::string> MemoryKeyValueStore::get(const std::string& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  // The copy is made while the lock is held, so a later set or remove does not affect it.
  return it->second;
}

bool MemoryKeyValueStore::set(const std::string& key, const std::string& value) {
  std::lock_guard<std::mutex> lock(mutex_);
  values_[key] = value;
  return true;
}

void MemoryKeyValueStore::remove(const std::string& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  values_.erase(key);
}

std::size_t MemoryKeyValueStore::size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return values_.size();
}

std::shared_ptr<KeyValueStore> platformKeyValueStore() { return nullptr; }

}  // namespace kelmora::platform
