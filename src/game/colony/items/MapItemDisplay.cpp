/*
 * Keeps one pile per item type in step with a slot table that the display points to but does not
 * own. refresh copies each count to its pile, and makePile picks a random place on the footprint
 * when a type is first seen. The animated teardown is a scheduled task that removes boxes one by
 * one and then calls destroy, after which refresh does nothing.
 */
#include "game/colony/items/MapItemDisplay.h"

#include "game/core/GameWorld.h"
#include "game/core/items/Slot.h"
#include "kelmora/map/Map.h"
#include "kelmora/map/MapObject.h"
#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/core/Task.h"

namespace korvane {

using kelmora::MapPair;
using kelmora::Value;

namespace {

// Half a cell of the colony map, when the owner stands on no map.
constexpr MapPair DEFAULT_CELL_DIAGONAL{64, 48};

}  // namespace

void MapItemDisplay::initialize(const kelmora::platform::gfx::LayerPtr& layer, const std::shared_ptr<kelmora::MapObject>& owner,
                                const SlotMap& slots) {
  _layer = layer;
  _owner = owner;
  _slots = &slots;
  _itemIndicators.clear();
  refresh();
}

void MapItemDisplay::setSlots(const SlotMap& slots) {
  _slots = &slots;
  refresh();
}

void MapItemDisplay::refresh(const std::optional<std::string>& itemType) {
  if (isDestroyed() || !_slots) return;
  if (!itemType) {
    for (const auto& [type, slot] : *_slots) refresh(type);
    return;
  }
  auto found = _itemIndicators.find(*itemType);
  MapItemIndicatorPtr pile = found != _itemIndicators.end() ? found->second : makePile(*itemType);
  if (!pile) return;
  auto slot = _slots->find(*itemType);
  // A type without a slot counts as 0, so its pile is set to empty rather than left at an old
  // number.
  const int count = slot != _slots->end() && slot->second ? slot->second->getNumExistingContent() : 0;
  pile->setNumItems(count);
}

MapItemIndicatorPtr MapItemDisplay::makePile(const std::string& itemType) {
  auto owner = _owner.lock();
  if (!owner) return nullptr;
  MapPair area = owner->getCellSize();
  const Value boxes = owner->getConfig()["resource_boxes_size"];
  // The config may give the piles an area other than the footprint; an entry that is not a number
  // falls back to the footprint's own size.
  if (boxes.isTable()) area = {boxes[1].asNumber(area.x), boxes[2].asNumber(area.y)};
  MapPair half = DEFAULT_CELL_DIAGONAL;
  kelmora::Map* map = owner->getMap() ? owner->getMap() : GameWorld::instance().getColonyMap();
  if (map && map->getCellDiagonalSize().x > 0) half = map->getCellDiagonalSize();
  // At least 1, so that the random range from 1 to w or h is never inverted.
  const auto w = std::max<std::int64_t>(1, static_cast<std::int64_t>(area.x));
  const auto h = std::max<std::int64_t>(1, static_cast<std::int64_t>(area.y));
  const auto dx = static_cast<std::int64_t>(half.x);
  auto& random = kelmora::Random::looks();
  const std::int64_t r1 = random.nextInt(1, w);
  const std::int64_t r2 = random.nextInt(1, h);
  // Piles on the two front edges lean outwards, those on the back edges inwards, so none stands
  // off the footprint.
  std::int64_t jitter = 0;
  if (r2 == 1 || r1 == w) {
    jitter = random.nextInt(0, dx);
  } else if (r1 == 1 || r2 == h) {
    jitter = random.nextInt(-dx, 0);
  } else {
    jitter = random.nextInt(-dx, dx);
  }
  auto pile = std::make_shared<MapItemIndicator>();
  pile->initialize(_layer, owner, itemType);
  // On a 3 by 2 area with half cells of 64 by 48, r1 = 3 and r2 = 1 give x from -128 to -64 and y
  // = 3.5 * 48 = 168.
  pile->setPos(static_cast<double>((r2 - r1) * dx + jitter), (static_cast<double>(r1 + r2) - 0.5) * half.y);
  // With a half cell of 64 the jitter must exceed 32. At r1 == 1 it can be positive only where r2
  // == 1 or the area is one cell wide.
  pile->setAboveHologram(r1 == 1 && static_cast<double>(jitter) > half.x / 2);
  pile->setPriority(owner->getPriority());
  _itemIndicators[itemType] = pile;
  return pile;
}

void MapItemDisplay::setPriority(double priority) {
  for (const auto& [type, pile] : _itemIndicators) pile->setPriority(priority);
}

bool MapItemDisplay::removeOneBox() {
  for (const auto& [type, pile] : _itemIndicators) {
    if (pile->getNumBoxes() > 0) {
      pile->removeTopBox();
      return true;
    }
  }
  return false;
}

void MapItemDisplay::destroyWithAnim() {
  if (isDestroyed() || _tearingDown) return;
  // Set before the task starts, so a second call does not begin another teardown.
  _tearingDown = true;
  std::weak_ptr<MapItemDisplay> weak = std::static_pointer_cast<MapItemDisplay>(kelmora::sharedFrom(this));
  kelmora::Engine::startTask(
      [weak] {
        bool first = true;
        while (true) {
          auto display = weak.lock();
          if (!display || display->isDestroyed()) return;
          const double now = kelmora::Clocks::device().now();
          // The first box goes at once and the others more than DELAY_PER_ITEM apart. After the
          // last one the same wait passes before the empty display is destroyed.
          if (first || now - display->_lastAnimTime > DELAY_PER_ITEM) {
            first = false;
            if (!display->removeOneBox()) break;
            display->_lastAnimTime = now;
          }
          // The strong reference is dropped before yielding; held across the yield, it would keep
          // the display alive between steps.
          display.reset();
          kelmora::Scheduler::yield();
        }
        if (auto display = weak.lock()) display->destroy();
      },
      "map item teardown");
}

void MapItemDisplay::onDestroy() {
  for (const auto& [type, pile] : _itemIndicators) pile->destroy();
  _itemIndicators.clear();
  _slots = nullptr;
  _layer.reset();
}

}  // namespace korvane
