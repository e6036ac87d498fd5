#pragma once
// The kit's one per-frame loop: every registered object (the showing root panels) gets update
// with the frame's delta, in registration order. Panels add and remove themselves; the list holds
// them weakly, so a tree its owner dropped simply stops being updated.

#include <memory>
#include <vector>

#include "kelmora/foundation/tools/GameLoop.h"
#include "platform/core/Object.h"
#include "platform/core/Singleton.h"

namespace kelmora::nui {

class Updatable {
 public:
  virtual ~Updatable() = default;
  virtual void update(double deltaTime) = 0;
};

class Updater : public Object, public Singleton<Updater> {
  KEL_CLASS(Updater, "kelmora.nui.Updater", Object)
 public:
  // Starts the every-frame loop "Updater" at once.
  Updater();
  void initialize();

  // Appends unless registered already.
  void add(const std::shared_ptr<Updatable>& object);
  // Nothing when not registered.
  void remove(const Updatable* object);
  bool has(const Updatable* object) const;
  std::size_t count() const;
  void start();
  void stop();
  void _updateObjects(double deltaTime);

 private:
  struct Entry {
    std::weak_ptr<Updatable> ref;
    const Updatable* raw;
  };
  std::vector<Entry> _objects;
  GameLoopPtr _loop;
};

}  // namespace kelmora::nui
