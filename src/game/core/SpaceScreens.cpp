/*
 * Finds the space game through the live world, checking each step, so a bare world gives null or
 * false.
 */
#include "game/core/SpaceScreens.h"

#include "game/core/GameWorld.h"
#include "game/core/spacemap/TemporaryInventory.h"

namespace korvane {

SpaceScreens* SpaceScreens::current() { return GameWorld::exists() ? GameWorld::instance().getSpaceScreens() : nullptr; }

bool SpaceScreens::spaceMapShowing() {
  const auto* screens = current();
  return screens && screens->isSpaceMapShowing();
}

TemporaryInventory* SpaceScreens::showingInventory() {
  const auto* screens = current();
  if (!screens || !screens->isSpaceMapShowing()) return nullptr;
  // A borrowed pointer: the shared owner returned here ends with this statement.
  return screens->getTemporaryInventory().get();
}

}  // namespace korvane
