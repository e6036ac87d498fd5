#include "game/core/items/BadgeSkeleton.h"

#include "kelmora/map/GameObjectChild.h"
#include "kelmora/render/system/PropFactory.h"

namespace korvane {

using kelmora::Value;
using kelmora::spine::SpineObject;

std::shared_ptr<SpineObject> BadgeSkeleton::make(kelmora::GameObject& owner, const kelmora::platform::gfx::LayerPtr& layer,
                                                 Value spine) {
  if (!owner.prop || !layer) return nullptr;
  spine.set("runtime", SpineObject::RUNTIME);
  auto made = kelmora::PropFactory::instance().skeletonObject(layer, Value::record({{"spine", spine}}));
  auto skeleton = std::dynamic_pointer_cast<SpineObject>(made);
  auto child = kelmora::GameObjectChildFactory::skeletonChild(made);
  if (!skeleton || !child) return nullptr;
  // An owner out of view starts its skeletons when it comes into view: a badge made meanwhile
  // would otherwise pose every frame unseen until the owner's next hide.
  if (owner.isVisible()) skeleton->start();
  skeleton->getMainProp()->setParent(owner.prop);
  skeleton->setPriority(owner.getPriority() + PRIORITY_OFFSET);
  owner.insertProp(owner.getId(), skeleton->getMainProp(), PRIORITY_OFFSET, Value(), child);
  return skeleton;
}

void BadgeSkeleton::remove(kelmora::GameObject& owner, const std::shared_ptr<SpineObject>& skeleton) {
  if (!skeleton) return;
  owner.removeProp(skeleton->getMainProp());
  skeleton->destroy();
}

}  // namespace korvane
