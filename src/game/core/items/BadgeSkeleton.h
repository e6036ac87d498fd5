#pragma once
// The skeleton of a badge floating over a building: made through the prop factory on the engine's
// native runtime, started while the owner is in view, hung from the owner's root prop, drawn at the owner's priority plus an
// offset and carried among the owner's props, so that it moves, hides and reorders with the owner
// and draws above it.

#include <memory>

#include "kelmora/map/GameObject.h"
#include "kelmora/render/spine/SpineObject.h"
#include "platform/core/Value.h"

namespace korvane {

struct BadgeSkeleton {
  // The priority offset of item and progress badges over their building.
  static constexpr double PRIORITY_OFFSET = 10000;

  // `spine` is the settings' spine record; its runtime is set here. Null (the failure logged by
  // the skeleton object) when the file cannot be read, or without an owner's root prop.
  static std::shared_ptr<kelmora::spine::SpineObject> make(kelmora::GameObject& owner, const kelmora::platform::gfx::LayerPtr& layer,
                                                           kelmora::Value spine);
  // Takes the badge out of the owner's props and destroys it.
  static void remove(kelmora::GameObject& owner, const std::shared_ptr<kelmora::spine::SpineObject>& skeleton);
};

}  // namespace korvane
