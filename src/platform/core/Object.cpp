/*
 * Walks the single-inheritance chain for class tests and runs an object's destroy hook at most
 * once.
 */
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
  // Set before the hook runs, so a destroy() made from inside onDestroy() returns at once.
  destroyed_ = true;
  onDestroy();
}

}  // namespace kelmora
