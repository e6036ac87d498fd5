/*
 * Builds a bubble from a lifted copy of its layer description, plays its animations and fits its
 * prop to the camera's zoom. A pointer calls initialize, then rememberCell, and passes cellOffset
 * to _scaleBubbleSize on each update. The structure and the map are held weakly, so a bubble keeps
 * neither alive.
 */
#include "game/colony/bubbles/BubbleBase.h"

#include "game/core/GameWorld.h"
#include "game/colony/MapController.h"
#include "kelmora/map/MapObject.h"
#include "kelmora/map/camera/Nikon.h"
#include "kelmora/foundation/tools/TableHelpers.h"

namespace korvane {

using kelmora::Value;

BubbleBase::BubbleBase(kelmora::platform::gfx::LayerPtr layer) : GameObject(std::move(layer)) { setPriorityOffset(PRIORITY_OFFSET); }

void BubbleBase::initialize(const std::shared_ptr<kelmora::GameObject>& structure, const Value& configID,
                            const Value& layerConfig, const Value& specialCase) {
  _structure = structure;
  // Kept apart from the weak pointer, so a bubble whose structure has since gone does not start
  // following a remembered cell.
  _hasStructure = static_cast<bool>(structure);
  _specialCase = specialCase;
  // The offset is written below; without the copy, each new bubble would raise the shared
  // description further.
  Value config = kelmora::_::deepcopy(layerConfig);
  Value first = config["layers"][1];
  if (first.isTable()) {
    Value offset = first["offset"];
    if (!offset.isTable()) {
      offset = Value::list({0, 0});
      first.set("offset", offset);
    }
    double lift = 0;
    if (structure) {
      auto* placed = dynamic_cast<kelmora::MapPlaceable*>(structure.get());
      double verticalSize = placed ? placed->getVerticalSize() : DEFAULT_VERTICAL_SIZE;
      // With a vertical size of 3 and an own offset of 20 the lift is 20 + 90 * 4 = 380.
      lift = offset[2].asNumber(0) + OFFSET_BY_VERTICAL_SIZE * (verticalSize + 1);
    }
    offset.set(2, lift);
  }
  loadConfig(configID, config);
}

void BubbleBase::switchAnimation(const std::string& anim, bool loop, std::function<void()> callback,
                                 const std::string& idleAnim) {
  // A new animation drops the pending end of the previous one, so that one's callback never runs.
  if (_animationTimer) _animationTimer->cancel();
  _animationTimer.reset();
  const auto& skeletons = getSpineSkeletons();
  if (!skeletons) return;
  std::optional<double> length;
  for (const auto& s : *skeletons) {
    s->setAnimation(anim, loop);
    if (!length) length = s->getAnimationLength(anim);
  }
  if (loop || (!callback && idleAnim.empty())) return;
  // The timer holds the bubble weakly, so a pending animation does not prolong its life.
  std::weak_ptr<BubbleBase> weak = self();
  _animationTimer = kelmora::Engine::get().after(length.value_or(0), [weak, callback, idleAnim] {
    auto bubble = weak.lock();
    if (!bubble || bubble->isDestroyed()) return;
    // The idle loop starts before the callback, so an animation the callback chooses is not
    // overwritten.
    if (!idleAnim.empty()) bubble->switchAnimation(idleAnim, true);
    if (callback) callback();
  });
}

void BubbleBase::destroy() {
  if (_animationTimer) _animationTimer->cancel();
  _animationTimer.reset();
  removeFromBubbleLoop();
  GameObject::destroy();
}

void BubbleBase::rememberCell(std::optional<kelmora::MapPair> cell) {
  _cell = cell;
  _map.reset();
  if (!GameWorld::exists()) return;
  if (const auto& controller = GameWorld::instance().getMapController()) _map = controller->getMap();
}

kelmora::MapPair BubbleBase::cellOffset(const kelmora::MapPair& zero) const {
  if (_hasStructure || !_cell) return zero;
  auto map = _map.lock();
  return map ? map->getWorldPosFromCell(*_cell) : zero;
}

void BubbleBase::addToBubbleLoop() {
  if (auto me = self(); me && GameWorld::exists()) GameWorld::instance().addMapBubble(me);
}

void BubbleBase::removeFromBubbleLoop() {
  if (auto me = self(); me && GameWorld::exists()) GameWorld::instance().removeMapBubble(me);
}

void BubbleBase::_scaleBubbleSize(std::optional<double> zoomCoefficient, std::optional<double> moveCoefficient,
                                  std::optional<kelmora::MapPair> offset) {
  if (!prop) return;
  auto& camera = kelmora::Nikon::instance();
  // Read once, so later changes to the camera's limits do not affect this bubble.
  if (!_zoomMin) {
    _zoomMin = camera.getZoomMin();
    _zoomMax = camera.getZoomMax();
  }
  double range = *_zoomMax - *_zoomMin;
  // Equal limits leave no range to grow over: the bubble keeps its smallest size.
  double z = (range != 0 ? (camera.getTrueZoom() - *_zoomMin) / range : 0) + 1;
  double scale = z * zoomCoefficient.value_or(ZOOM_COEFFICIENT);
  // With the defaults, z = 1.5 gives a scale of 1.65 and a lift of 750.
  double lift = z * moveCoefficient.value_or(MOVE_COEFFICIENT);
  kelmora::MapPair at = offset.value_or(kelmora::MapPair{});
  double x = at.x - lift * _horizontalMoveCoefficient + _offset.x;
  // The special case ignores the lift and the given y: its own term is 0 at z = 1 and -500 at z =
  // 2.
  double y = _specialCase.truthy() ? _offset.y - 2 * (250 * z - 250) : at.y - lift + _offset.y;
  prop->setScl(scale, scale);
  prop->setLoc(x, y);
}

}  // namespace korvane
