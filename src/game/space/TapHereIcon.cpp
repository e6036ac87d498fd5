/*
 * Sets up an animated, localized marker and rescales it from a frame callback that reads the
 * camera's true zoom. The callback captures the bare object, so its registration must end before
 * the object does; destroy and the destructor both see to that through stopFollowingZoom.
 */
#include "game/space/TapHereIcon.h"

#include <cmath>
#include <utility>

#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/map/camera/Nikon.h"
#include "kelmora/render/spine/SpineObject.h"
#include "platform/core/Engine.h"

namespace korvane {

using kelmora::Value;

TapHereIcon::TapHereIcon(kelmora::platform::gfx::LayerPtr layer) : GameObject(std::move(layer)) {
  const Value look = kelmora::config()["space_map"]["spines"]["move_marker"];
  if (look.isTable() && getLayer()) {
    loadConfig(Value(ID), look);
    for (const auto& child : getChildren()) {
      if (!child.animated) continue;
      child.animated->setAnimation(ANIMATION, true);
      if (auto skeleton = child.animated->spineObject()) skeleton->setString(TEXT_SLOT, Value(kelmora::_T("TAP_HERE", "Tap here")));
    }
  }
  // Removed at destroy and at the latest by the destructor, so `this` outlives it.
  _frameCallback = kelmora::Engine::get().addFrameCallback([this](double) {
    if (!prop) return;
    const double s = kelmora::Nikon::instance().getTrueZoom() * 2;
    // A zero, negative or non-finite zoom keeps the last good scale. A zoom of 0.5 gives scale 1.
    if (std::isfinite(s) && s > 0) prop->setScl(s, s);
  });
}

TapHereIcon::~TapHereIcon() { stopFollowingZoom(); }

void TapHereIcon::stopFollowingZoom() {
  // The id is swapped for -1 as it is removed, so the destructor after destroy does not remove it
  // a second time.
  if (_frameCallback >= 0) kelmora::Engine::get().removeFrameCallback(std::exchange(_frameCallback, -1));
}

void TapHereIcon::setPriority(double priority, bool force) {
  _priority = priority;
  if (prop) GameObject::setPriority(priority, force);
}

void TapHereIcon::setPosition(double x, double y) {
  // Stored even without a prop, so getPosition still answers for a bare marker.
  _position = {x, y};
  if (prop) prop->setLoc(x, y);
}

void TapHereIcon::destroy() {
  stopFollowingZoom();
  GameObject::destroy();
}

}  // namespace korvane
