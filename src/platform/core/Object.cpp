#include "platform/core/Object.h"

namespace kelmora {

bool ClassInfo::isSubclassOf(const ClassInfo* other) const noexcept {
  if (!other) return false;
  for (const ClassInfo* b = base; b; b = b->base) {
    if (b == other) return true;
  }
  return false;
}

bool Object::isInstanceOf(const ClassInfo* cls) const noexcept {
  if (!cls) return false;
  const ClassInfo& mine = getClass();
  return &mine == cls || mine.isSubclassOf(cls);
}

std::string Object::toString() const { return "instance of " + getClass().text(); }

void Object::destroy() {
  if (destroyed_) return;
  destroyed_ = true;
  onDestroy();
}

ClassRegistry& ClassRegistry::global() {
  static ClassRegistry r;
  return r;
}

void ClassRegistry::add(std::string name, Factory factory) { factories_[std::move(name)] = std::move(factory); }

bool ClassRegistry::has(std::string_view name) const {
  if (name.substr(0, 6) == "class ") name.remove_prefix(6);
  return factories_.count(std::string(name)) > 0;
}

ObjectPtr ClassRegistry::create(std::string_view name) const {
  if (name.substr(0, 6) == "class ") name.remove_prefix(6);
  auto it = factories_.find(std::string(name));
  if (it == factories_.end()) return nullptr;
  return it->second();
}

std::vector<std::string> ClassRegistry::names() const {
  std::vector<std::string> out;
  out.reserve(factories_.size());
  for (const auto& [k, v] : factories_) out.push_back(k);
  return out;
}

}  // namespace kelmora
