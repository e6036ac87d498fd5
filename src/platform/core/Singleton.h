#pragma once
// Singleton services.
//
// Every framework service (Events, Logging, Steps, ...) and game root object is one instance,
// reached as Singleton<T>::instance() or T::instance(). Instances are built on first request, so
// the order of first requests is the order of construction; the framework loader requests them
// in its fixed order, which is therefore the order of construction, and a constructor may use only
// services built before it. Services::constructionOrder() records it.
//
// make_shared<T>() on a singleton class still makes a separate, ordinary object, and a subclass
// of a singleton class is not a singleton. Tests rebuild the world with Services::resetAll(),
// which destroys the services in reverse order of construction.

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/Object.h"

namespace kelmora {

class Services {
 public:
  static Services& get() {
    static Services s;
    return s;
  }
  // At exit the services go newest first, as in resetAll, so a destructor may still ask for the
  // services built before it.
  ~Services() { resetAll(); }

  // Destroys every service, newest first, and forgets them; the next request builds anew.
  void resetAll();
  // Class-name strings of the services in the order they were built.
  const std::vector<std::string>& constructionOrder() const { return order_; }
  bool has(std::type_index type) const { return instances_.count(type) > 0; }
  std::uint64_t generation() const { return generation_; }
  // Moves on before any service leaves the registry, so a plain pointer to a service, kept with
  // the epoch it was taken in, is known alive while the epoch is unchanged.
  static std::uint64_t epoch() noexcept { return epoch_; }
  // Whether the registry holds exactly this instance for the type.
  bool holds(std::type_index type, const void* instance) const {
    auto it = instances_.find(type);
    return it != instances_.end() && it->second.get() == instance;
  }

  template <typename T>
  std::shared_ptr<T> instance() {
    auto it = instances_.find(std::type_index(typeid(T)));
    if (it != instances_.end()) return std::static_pointer_cast<T>(it->second);
    return build<T>();
  }

 private:
  template <typename T>
  std::shared_ptr<T> build() {
    std::type_index key(typeid(T));
    beginBuild(key, nameOf<T>());
    std::shared_ptr<T> made;
    try {
      made = std::make_shared<T>();
    } catch (...) {
      abortBuild(key);
      throw;
    }
    finishBuild(key, made, nameOf<T>());
    return made;
  }
  template <typename T>
  static std::string nameOf() {
    if constexpr (std::is_base_of_v<Object, T>) {
      return T::staticClass().name;
    } else {
      return typeid(T).name();
    }
  }
  void beginBuild(std::type_index key, const std::string& name);
  void abortBuild(std::type_index key);
  void finishBuild(std::type_index key, std::shared_ptr<void> instance, const std::string& name);

  std::unordered_map<std::type_index, std::shared_ptr<void>> instances_;
  std::vector<std::type_index> built_;
  std::vector<std::string> order_;
  std::vector<std::type_index> building_;
  std::uint64_t generation_ = 1;
  static inline std::uint64_t epoch_ = 1;
};

// Mixed into a service class: `class Events : public Object, public Singleton<Events>`.
template <typename T>
class Singleton {
 public:
  // Asked thousands of times per frame and per load: a pointer kept for the current epoch answers
  // without the registry's lookup or a reference count.
  static T& instance() {
    const Fast& f = fast_;
    if (f.epoch == Services::epoch()) return *f.instance;
    return slowInstance();
  }
  static std::shared_ptr<T> shared() {
    static thread_local std::weak_ptr<T> cache;
    static thread_local std::uint64_t cachedGeneration = 0;
    auto& services = Services::get();
    if (cachedGeneration == services.generation()) {
      if (auto p = cache.lock()) return p;
    }
    auto p = services.instance<T>();
    cache = p;
    cachedGeneration = services.generation();
    return p;
  }
  static bool exists() {
    if (fast_.epoch == Services::epoch()) return true;
    return Services::get().has(std::type_index(typeid(T)));
  }

 private:
  struct Fast {
    T* instance = nullptr;
    std::uint64_t epoch = 0;
  };
  // Out of line, so the kept pointer's check is all a request inlines.
  [[gnu::noinline]] static T& slowInstance() {
    // The epoch is taken first: should a service leave while this one is made, the pointer is
    // kept as stale.
    const std::uint64_t epoch = Services::epoch();
    auto p = shared();
    // Only the registry's own instance is kept: only its leaving moves the epoch on.
    if (Services::get().holds(std::type_index(typeid(T)), static_cast<const void*>(p.get()))) fast_ = Fast{p.get(), epoch};
    return *p;
  }
  static inline thread_local Fast fast_;
};

}  // namespace kelmora
