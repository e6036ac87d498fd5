#pragma once
// What the item kinds with a look share when a worker lets go of one: the look's animation prop
// leaves the worker's layer and list of props, and its animation controller is forgotten and
// destroyed; a particle effect of the look is taken out the same way and destroyed.

#include "kelmora/map/GameObject.h"

namespace korvane::looks {

void dropAnimation(kelmora::GameObject& holder, const kelmora::platform::gfx::PropPtr& prop, const char* controllerId);
void dropParticle(kelmora::GameObject& holder, const kelmora::platform::gfx::PropPtr& prop);
// Puts an existing look's animation prop back into the worker's layer.
void reinsert(kelmora::GameObject& holder, const kelmora::platform::gfx::PropPtr& prop);
// The animated child of one of the holder's props.
kelmora::GameObjectChildPtr childOf(const kelmora::GameObject& holder, const kelmora::platform::gfx::PropPtr& prop);

}  // namespace korvane::looks
