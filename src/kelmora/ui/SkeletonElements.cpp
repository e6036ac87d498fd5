/*
 * Turns a skeleton attachment override into the prop to draw in the slot. The resolver is
 * registered as a hook, so the renderer can call into the kit without depending on it.
 */
#include "kelmora/ui/SkeletonElements.h"

#include "kelmora/render/system/DeckServiceSkeletons.h"
#include "kelmora/ui/UIFactory.h"
#include "kelmora/ui/elements/Spine.h"

namespace kelmora::ui {

namespace {

UIElementPtr elementOf(const Value& override) {
  if (auto element = override.as<UIElement>()) return element;
  if (!override.isTable() || !override["typeId"].isString()) return nullptr;
  if (auto built = override["_element"].as<UIElement>()) return built;
  UIElementPtr built = UIFactory::Instance().createUI(override);
  // A failed build is not stored, so the same record is tried again on the next call.
  if (built) override.set("_element", Value(built));
  return built;
}

}  // namespace

platform::gfx::PropPtr skeletonElementProp(const Value& override) {
  UIElementPtr element = elementOf(override);
  if (!element) return nullptr;
  if (auto spine = std::dynamic_pointer_cast<Spine>(element)) {
    if (!spine->getSkeleton()) spine->show();
    // show() may leave the spine without a skeleton, hence the second test.
    return spine->getSkeleton() ? spine->getSkeleton()->getMainProp() : nullptr;
  }
  if (!element->isShowing()) element->show();
  return element->getTransformation();
}

void installSkeletonElements() { SkeletonPropSource::setElementPropHook(skeletonElementProp); }

}  // namespace kelmora::ui
