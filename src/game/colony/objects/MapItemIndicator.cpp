/*
 * Turns an item count into a stack of tinted crate props with an icon on top, and ties their draw
 * order to the building they stand by. initialize must run first: it makes the root and the icon,
 * and until then setPos, setNumItems and setPriority return without effect. setNumItems adds or
 * drops crates at the top end of the stack, and placeIcon then sets the icon over the last one.
 * Crates and icon take their position from the root but enter the layer one by one, so onDestroy
 * takes each of them out itself.
 */
#include "game/colony/objects/MapItemIndicator.h"

#include <cmath>

#include "game/core/items/Item.h"
#include "kelmora/map/GameObject.h"
#include "kelmora/render/system/DeckService.h"
#include "platform/core/Random.h"

namespace korvane {

namespace {

// An empty name or an image without a deck still gives a prop, only one that draws nothing, so
// callers can parent, place and remove it without a null check.
kelmora::platform::gfx::PropPtr imageProp(const std::string& texture, double halfWidth, double halfHeight) {
  auto p = std::make_shared<kelmora::platform::gfx::Prop>();
  if (!texture.empty()) {
    auto deck = kelmora::DeckService::instance().deckForImage(texture).first;
    if (deck) {
      deck->setRect(-halfWidth, -halfHeight, halfWidth, halfHeight);
      p->setDeck(deck);
    }
  }
  return p;
}

}  // namespace

// Solves 1 + b(b - 1)/2 = items for b and rounds down. For 5 items the root of 33 is about 5.74,
// so b is 3.37 and 3 crates show; the fourth comes at 7 items.
int MapItemIndicator::boxesFor(int items) {
  if (items <= 0) return 0;
  int b = static_cast<int>(std::floor((1 + std::sqrt(8.0 * items - 7)) / 2));
  // The root of a perfect square may land a hair below its whole value.
  while (1 + (b + 1) * b / 2 <= items) ++b;
  while (b > 1 && 1 + b * (b - 1) / 2 > items) --b;
  return b;
}

void MapItemIndicator::initialize(const kelmora::platform::gfx::LayerPtr& layer, const std::shared_ptr<kelmora::GameObject>& building,
                                  const std::string& itemType) {
  _layer = layer;
  _building = building;
  _itemType = itemType;
  // Drawn once per pile, so crates added later match those already stacked.
  _diagonal = kelmora::Random::looks().nextInt(0, 1) == 1;
  prop = std::make_shared<kelmora::platform::gfx::Prop>();
  if (building && building->prop) prop->setParent(building->prop);
  if (_layer) _layer->insertProp(prop);
  // One of the building's props: reordered and taken out with its own drawing.
  if (building) building->insertProp(building->getId(), prop, -2, kelmora::Value());
  const kelmora::Value texture = Item::record(itemType)["texture"];
  _itemProp = imageProp(texture.isString() ? texture.asString() : std::string(), ICON_WIDTH, ICON_HEIGHT_HALF);
  _itemProp->setParent(prop);
  _itemProp->setLoc(0, ICON_HEIGHT);
  _itemProp->setVisible(false);
  if (_layer) _layer->insertProp(_itemProp);
  setPriority(buildingPriority());
}

double MapItemIndicator::buildingPriority() const {
  auto building = _building.lock();
  return building ? building->getPriority() : 0;
}

void MapItemIndicator::setPos(double x, double y) {
  if (prop) prop->setLoc(x, y);
}

void MapItemIndicator::setNumItems(int items) {
  if (!prop) return;
  const int wanted = boxesFor(items);
  // Crates leave from the back, which is the top of the stack, so the ones below keep their
  // places.
  while (static_cast<int>(_boxProps.size()) > wanted) {
    if (_layer) _layer->removeProp(_boxProps.back());
    _boxProps.pop_back();
  }
  if (static_cast<int>(_boxProps.size()) < wanted) {
    const auto rgb = Item::getFloatColor(_itemType);
    for (int i = static_cast<int>(_boxProps.size()) + 1; i <= wanted; ++i) {
      auto box = imageProp(_diagonal ? BOX_DIAGONAL : BOX_STRAIGHT, BOX_SIZE, BOX_SIZE);
      box->setParent(prop);
      // i counts from 1, so the first crate sits at height 0 and the third at 70.
      box->setLoc(0, BOX_STACKING_HEIGHT * (i - 1));
      box->setColor(rgb[0], rgb[1], rgb[2], 1);
      if (_layer) _layer->insertProp(box);
      _boxProps.push_back(box);
    }
    // The new crates have no draw order yet, and the crate count shifts the order of the whole
    // pile.
    setPriority(buildingPriority());
  }
  _numBoxes = wanted;
  // Comes after setPriority because the icon's priority is read from the top crate, plus one.
  placeIcon();
  // Items without a crate (none) hide the icon even when the stack is unchanged.
  if (_itemProp) _itemProp->setVisible(items > 0 && _numBoxes > 0);
}

// Takes one crate off without an item count; the next setNumItems restores whatever its own count
// asks for.
void MapItemIndicator::removeTopBox() {
  if (_boxProps.empty()) return;
  if (_layer) _layer->removeProp(_boxProps.back());
  _boxProps.pop_back();
  _numBoxes = static_cast<int>(_boxProps.size());
  placeIcon();
}

void MapItemIndicator::placeIcon() {
  if (!_itemProp) return;
  if (_boxProps.empty()) {
    _itemProp->setVisible(false);
    return;
  }
  const auto& top = _boxProps.back();
  _itemProp->setLoc(0, top->getLoc().y + ICON_HEIGHT);
  _itemProp->setPriority(top->getPriority() + 1);
  _itemProp->setVisible(true);
}

// With 3 crates and a building priority of 100, the root gets 98, the crates 95, 96 and 97, and
// the icon 98. Above the hologram the root gets 100, the crates 100, 101 and 102, and the icon
// 103. Either way a higher crate covers the one below it.
void MapItemIndicator::setPriority(double priority) {
  if (!prop) return;
  const double k = static_cast<double>(_boxProps.size());
  if (_aboveHologram) {
    prop->setPriority(priority);
    for (std::size_t i = 0; i < _boxProps.size(); ++i) _boxProps[i]->setPriority(priority + static_cast<double>(i));
    if (_itemProp) _itemProp->setPriority(priority + k);
  } else {
    prop->setPriority(priority - 2);
    for (std::size_t i = 0; i < _boxProps.size(); ++i) {
      _boxProps[i]->setPriority(priority - 2 - k + static_cast<double>(i));
    }
    if (_itemProp) _itemProp->setPriority(priority - 2);
  }
}

void MapItemIndicator::onDestroy() {
  if (_layer) {
    for (const auto& box : _boxProps) _layer->removeProp(box);
    if (_itemProp) _layer->removeProp(_itemProp);
    if (prop) _layer->removeProp(prop);
  }
  // The building is held weakly and may be gone already. This needs the root, so it stands before
  // the resets.
  if (auto building = _building.lock(); building && prop) building->removeProp(prop);
  _boxProps.clear();
  _numBoxes = 0;
  _itemProp.reset();
  prop.reset();
  _layer.reset();
}

}  // namespace korvane
