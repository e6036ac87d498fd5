#pragma once
// Key-value local storage, as phones offer it (preferences / user defaults): text values under
// text keys, each write of one key atomic. The desktop has none; MemoryKeyValueStore stands in
// for it where a test or a tool needs one.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace kelmora::platform {

class KeyValueStore {
 public:
  virtual ~KeyValueStore() = default;
  virtual std::optional<std::string> get(const std::string& key) const = 0;
  virtual bool set(const std::string& key, const std::string& value) = 0;
  virtual void remove(const std::string& key) = 0;
  virtual bool has(const std::string& key) const { return get(key).has_value(); }
};

class MemoryKeyValueStore : public KeyValueStore {
 public:
  std::optional<std::string> get(const std::string& key) const override;
  bool set(const std::string& key, const std::string& value) override;
  void remove(const std::string& key) override;
  std::size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::string> values_;
};

// The platform's own key-value storage, or null where it has none (every desktop build).
std::shared_ptr<KeyValueStore> platformKeyValueStore();

}  // namespace kelmora::platform
