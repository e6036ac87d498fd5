/*
 * Lets go of a look in a fixed order: the prop leaves the layer, then the holder's list, and last
 * the controller or effect behind it is destroyed.
 */
#include "game/core/items/ItemLooks.h"

namespace korvane::looks {

kelmora::GameObjectChildPtr childOf(const kelmora::GameObject& holder, const kelmora::platform::gfx::PropPtr& prop) {
  for (const auto& c : holder.getChildren()) {
    if (c.prop == prop) return c.animated;
  }
  return nullptr;
}

void dropAnimation(kelmora::GameObject& holder, const kelmora::platform::gfx::PropPtr& prop, const char* controllerId) {
  if (!prop) return;
  if (holder.getLayer()) holder.getLayer()->removeProp(prop);
  holder.removeProp(prop);
  if (auto controller = holder.forgetFrameAnimation(controllerId)) controller->destroy();
}

void dropParticle(kelmora::GameObject& holder, const kelmora::platform::gfx::PropPtr& prop) {
  if (!prop) return;
  // Found before removeProp, while the holder still lists the prop among its children; childOf
  // gives null for a prop without an animated child.
  auto effect = childOf(holder, prop);
  if (holder.getLayer()) holder.getLayer()->removeProp(prop);
  holder.removeProp(prop);
  if (effect) effect->destroy();
}

void reinsert(kelmora::GameObject& holder, const kelmora::platform::gfx::PropPtr& prop) {
  if (prop && holder.getLayer()) holder.getLayer()->insertProp(prop);
}

}  // namespace korvane::looks
