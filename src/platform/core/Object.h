#pragma once
// The class model every game and framework object is built on.
//
// Each class carries its class-name string (the dotted name that tags saved records, e.g.
// "kelmora.events.Events") and single inheritance, declared with KEL_CLASS inside the class body:
//
//   class Map : public Object {
//     KEL_CLASS(Map, "kelmora.map.Map", Object)
//    public: ...
//   };
//
// Text forms: a class shows as "class X", an instance as "instance of class X" unless it defines
// its own toString(). isInstanceOf / isSubclassOf follow the framework's rules: nothing is never a
// class, and a class is not a subclass of itself.
//
// Lifetime: owners hold shared_ptr, everyone else weak_ptr or ids. destroy() is idempotent; it
// calls onDestroy() once and leaves a tombstone that isDestroyed() reports.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kelmora {

class Object;
using ObjectPtr = std::shared_ptr<Object>;

struct ClassInfo {
  const char* name;       // the class-name string
  const ClassInfo* base;  // null for the root class

  // "class " + name: the text form of a class and the `__id` of its saved records.
  std::string text() const { return std::string("class ") + name; }
  // True when `other` is a proper ancestor of this class.
  bool isSubclassOf(const ClassInfo* other) const noexcept;
};

class Object : public std::enable_shared_from_this<Object> {
 public:
  Object() noexcept { liveCount_.fetch_add(1, std::memory_order_relaxed); }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() { liveCount_.fetch_sub(1, std::memory_order_relaxed); }

  // Number of objects alive right now (the collector tuning and the debug overlay read it).
  static std::size_t liveCount() noexcept { return liveCount_.load(std::memory_order_relaxed); }

  static const ClassInfo& staticClass() noexcept {
    static const ClassInfo info{"Object", nullptr};
    return info;
  }
  virtual const ClassInfo& getClass() const noexcept { return staticClass(); }
  const char* className() const noexcept { return getClass().name; }

  // True when this object's class is `cls` or a subclass of it; false for null.
  bool isInstanceOf(const ClassInfo* cls) const noexcept;
  bool isInstanceOf(const ClassInfo& cls) const noexcept { return isInstanceOf(&cls); }

  // "instance of class X" unless a class says otherwise.
  virtual std::string toString() const;

  // Idempotent: the first call runs onDestroy(), later calls do nothing.
  void destroy();
  bool isDestroyed() const noexcept { return destroyed_; }

 protected:
  virtual void onDestroy() {}

 private:
  bool destroyed_ = false;
  static inline std::atomic<std::size_t> liveCount_{0};
};

template <typename T>
std::shared_ptr<T> sharedFrom(T* self) {
  return std::static_pointer_cast<T>(self->shared_from_this());
}

// Class-name string to factory, for the deserializer's creation tables. Subsystems register their
// saved classes explicitly from their registration functions (never by static initialisation).
class ClassRegistry {
 public:
  using Factory = std::function<ObjectPtr()>;

  // The process-wide registry.
  static ClassRegistry& global();

  template <typename T>
  void add() {
    add(T::staticClass().name, [] { return std::static_pointer_cast<Object>(std::make_shared<T>()); });
  }
  void add(std::string name, Factory factory);
  bool has(std::string_view name) const;
  // Builds an object by class-name string, or by its "class X" text form; null when unknown.
  ObjectPtr create(std::string_view nameOrText) const;
  std::vector<std::string> names() const;
  void clear() { factories_.clear(); }

 private:
  std::unordered_map<std::string, Factory> factories_;
};

}  // namespace kelmora

// Declares the class-name string and base of a class; place at the top of the class body.
#define KEL_CLASS(Cls, NameString, Base)                                            \
 public:                                                                            \
  using Super = Base;                                                               \
  static const ::kelmora::ClassInfo& staticClass() noexcept {                       \
    static const ::kelmora::ClassInfo info{NameString, &Base::staticClass()};       \
    return info;                                                                    \
  }                                                                                 \
  const ::kelmora::ClassInfo& getClass() const noexcept override { return staticClass(); } \
                                                                                    \
 private:
