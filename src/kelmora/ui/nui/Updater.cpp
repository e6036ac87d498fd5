/*
 * Runs one game loop whose tick updates the registered objects. Entries pair a weak reference with
 * the raw address, which lets callers find or remove an object without owning it. Expired entries
 * are ignored by has and count and dropped at the next tick.
 */
#include "kelmora/ui/nui/Updater.h"

#include <algorithm>

namespace kelmora::nui {

Updater::Updater() { initialize(); }

void Updater::initialize() {
  _objects.clear();
  _loop = GameLoop::create(std::nullopt, [this](double dt) { _updateObjects(dt); }, true, "Updater");
}

void Updater::add(const std::shared_ptr<Updatable>& object) {
  // has skips expired entries, so a new object at a reused address is still added.
  if (!object || has(object.get())) return;
  _objects.push_back({object, object.get()});
}

void Updater::remove(const Updatable* object) {
  // Every entry at that address: a dropped object's stale entry may share it with a live one.
  _objects.erase(std::remove_if(_objects.begin(), _objects.end(), [&](const Entry& e) { return e.raw == object; }),
                 _objects.end());
}

bool Updater::has(const Updatable* object) const {
  return std::any_of(_objects.begin(), _objects.end(),
                     [&](const Entry& e) { return e.raw == object && !e.ref.expired(); });
}

std::size_t Updater::count() const {
  return std::count_if(_objects.begin(), _objects.end(), [](const Entry& e) { return !e.ref.expired(); });
}

void Updater::start() {
  if (_loop) _loop->start();
}

void Updater::stop() {
  if (_loop) _loop->stop();
}

void Updater::_updateObjects(double deltaTime) {
  // Objects register and leave from inside their updates: walk a snapshot.
  std::vector<std::shared_ptr<Updatable>> snapshot;
  snapshot.reserve(_objects.size());
  _objects.erase(std::remove_if(_objects.begin(), _objects.end(), [](const Entry& e) { return e.ref.expired(); }),
                 _objects.end());
  for (auto& e : _objects) {
    if (auto p = e.ref.lock()) snapshot.push_back(std::move(p));
  }
  for (auto& p : snapshot) {
    // An object removed by an earlier update in this tick is skipped; one added during the tick
    // waits for the next.
    if (has(p.get())) p->update(deltaTime);
  }
}

}  // namespace kelmora::nui
