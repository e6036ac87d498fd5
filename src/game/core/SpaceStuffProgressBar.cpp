/*
 * Draws a store's fill level by holding one animation still at a time equal to value divided by
 * cap. The cap has to be set before the progress, because setting it alone neither recomputes the
 * fraction nor moves the skeletons.
 */
#include "game/core/SpaceStuffProgressBar.h"

#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/render/spine/SpineObject.h"

namespace korvane {

namespace {
kelmora::LoggerHandle log("korvane.game.SpaceStuffProgressBar");
}  // namespace

void SpaceStuffProgressBar::initialize() {
  const kelmora::Value record = kelmora::config()[ID];
  if (!record.isTable()) {
    log->error("No", ID, "record in the configuration; the gauge draws nothing");
    // An empty root prop still gives the owner something to place.
    prop = std::make_shared<kelmora::platform::gfx::Prop>();
    return;
  }
  loadConfig(kelmora::Value(ID), record);
}

void SpaceStuffProgressBar::setProgress(double value) {
  _curValue = value;
  // A value of 30 with a cap of 120 holds the animation at 0.25; the test also keeps a cap of 0
  // from dividing.
  _fraction = _maxValue > 0 ? value / _maxValue : 0;
  for (const auto& child : getChildren()) {
    if (!child.is(kelmora::GameObjectChild::Kind::Skeleton)) continue;
    if (auto skeleton = child.animated->spineObject()) {
      skeleton->setAnimation(PROGRESS_ANIMATION, false);
      skeleton->setForcedTime(1, _fraction);
      skeleton->forceUpdate();
    } else {
      child.animated->setAnimation(PROGRESS_ANIMATION, false);
      child.animated->setAnimationTime(_fraction);
    }
  }
}

}  // namespace korvane
