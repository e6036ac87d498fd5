#include "platform/core/Singleton.h"

#include <algorithm>

#include "platform/core/Assert.h"
#include "platform/core/CoreLog.h"

namespace kelmora {

void Services::beginBuild(std::type_index key, const std::string& name) {
  if (std::find(building_.begin(), building_.end(), key) != building_.end()) {
    // A constructor that asks for its own service: the loader's order is broken.
    coreLog(LogLevel::Critical, "kelmora.Singleton", "cyclic construction of " + name);
    throw ScriptError("cyclic construction of singleton " + name);
  }
  building_.push_back(key);
}

void Services::abortBuild(std::type_index key) {
  building_.erase(std::remove(building_.begin(), building_.end(), key), building_.end());
}

void Services::finishBuild(std::type_index key, std::shared_ptr<void> instance, const std::string& name) {
  abortBuild(key);
  instances_[key] = std::move(instance);
  built_.push_back(key);
  order_.push_back(name);
}

void Services::resetAll() {
  // Newest first, so a service never outlives what it was built from.
  while (!built_.empty()) {
    auto key = built_.back();
    built_.pop_back();
    auto it = instances_.find(key);
    if (it == instances_.end()) continue;
    ++epoch_;
    auto keep = std::move(it->second);
    instances_.erase(it);
    keep.reset();
  }
  ++epoch_;
  instances_.clear();
  order_.clear();
  ++generation_;
}

}  // namespace kelmora
