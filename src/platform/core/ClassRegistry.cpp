/*
 * Maps class ids to factories and creates objects from them. An id may be stored bare or with the
 * "class " prefix, and lookup, has, create and remove accept the bare name for both: "Foo" is
 * tried as it stands, then as "class Foo".
 */
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace kelmora {

namespace {
constexpr std::string_view kClassPrefix = "class ";
}

ClassRegistry& ClassRegistry::global() {
  static ClassRegistry r;
  return r;
}

ClassRegistry& ClassRegistry::add(std::string id, Factory factory) {
  // An empty factory is ignored, so one that lookup returns can be called. A repeated id replaces
  // the earlier factory.
  if (factory) factories_[std::move(id)] = std::move(factory);
  return *this;
}

// Removes at most one entry: if both "Foo" and "class Foo" are stored, "Foo" removes just the bare
// one.
void ClassRegistry::remove(std::string_view nameOrText) {
  if (auto it = factories_.find(nameOrText); it != factories_.end()) {
    factories_.erase(it);
    return;
  }
  if (auto it = factories_.find(std::string(kClassPrefix) + std::string(nameOrText)); it != factories_.end()) {
    factories_.erase(it);
  }
}

const ClassRegistry::Factory* ClassRegistry::find(std::string_view id) const {
  auto it = factories_.find(id);
  return it == factories_.end() ? nullptr : &it->second;
}

const ClassRegistry::Factory* ClassRegistry::lookup(std::string_view nameOrText) const {
  if (nameOrText.empty()) return nullptr;
  if (const Factory* f = find(nameOrText)) return f;
  return find(std::string(kClassPrefix) + std::string(nameOrText));
}

bool ClassRegistry::has(std::string_view nameOrText) const { return lookup(nameOrText) != nullptr; }

ObjectPtr ClassRegistry::create(std::string_view nameOrText) const { return create(nameOrText, Value::table()); }

// An unknown name gives null.
ObjectPtr ClassRegistry::create(std::string_view nameOrText, const Value& record) const {
  const Factory* f = lookup(nameOrText);
  return f ? (*f)(record) : nullptr;
}

std::vector<std::string> ClassRegistry::names() const {
  std::vector<std::string> out;
  out.reserve(factories_.size());
  for (const auto& [id, factory] : factories_) {
    std::string_view name = id;
    if (name.substr(0, kClassPrefix.size()) == kClassPrefix) name.remove_prefix(kClassPrefix.size());
    out.emplace_back(name);
  }
  return out;
}

}  // namespace kelmora
