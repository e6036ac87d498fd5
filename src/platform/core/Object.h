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
#include <memory>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kelmora {

class Object;
using ObjectPtr = std::shared_ptr<Object>;
class Value;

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

// The one class-name registry: which classes a save can rebuild, by the "__id" text of their
// records ("class " + class-name string). The deserializer reads it (kelmora/serialization).
//
// Every library that has saved classes registers them in one registration function of its own
// (register<Library>Classes in <Library>Classes.h), and the loaders call those functions in
// their fixed order: the framework loader the framework's, the main entry the game's. Nothing
// registers by static initialisation. See docs/core.md.
//
//   void registerColonyClasses(ClassRegistry& classes) {
//     classes.add<Crate>();                                            // made without arguments
//     classes.add<Peep>([](const Value& record) { return makePeep(record); });  // from the record
//   }
class ClassRegistry {
 public:
  // Builds an object from the raw saved record (which may be empty).
  using Factory = std::function<ObjectPtr(const Value& record)>;

  // The process-wide registry the loaders fill.
  static ClassRegistry& global();

  // A class made without arguments, filed under its "__id" text.
  template <typename T>
  ClassRegistry& add() {
    return add(T::staticClass().text(), [](const Value&) -> ObjectPtr { return std::make_shared<T>(); });
  }
  // A factory that builds T from the raw record, filed under T's "__id" text.
  template <typename T>
  ClassRegistry& add(Factory factory) {
    return add(T::staticClass().text(), std::move(factory));
  }
  // Any id, taken unchanged. Registering an id again replaces its factory.
  ClassRegistry& add(std::string id, Factory factory);
  void remove(std::string_view nameOrText);

  // The factory filed under exactly this "__id" text, or null.
  const Factory* find(std::string_view id) const;
  // By class-name string or by its "class X" text form.
  bool has(std::string_view nameOrText) const;
  // Builds an object by class-name string or text form (from an empty record, or the one given);
  // null when unknown.
  ObjectPtr create(std::string_view nameOrText) const;
  ObjectPtr create(std::string_view nameOrText, const Value& record) const;
  // The registered class-name strings ("class " taken off), sorted.
  std::vector<std::string> names() const;
  std::size_t size() const { return factories_.size(); }
  void clear() { factories_.clear(); }

 private:
  const Factory* lookup(std::string_view nameOrText) const;
  std::map<std::string, Factory, std::less<>> factories_;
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
