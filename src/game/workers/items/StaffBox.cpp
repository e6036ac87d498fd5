/*
 * Draws one worker type's places as a row of icon props hung from a single root prop. Icon i,
 * image name i and the i-th worker held by the slot belong together, so _props and _images must
 * grow and empty in step. Building the row and repainting it both go through setIcon, the one
 * place that gives an icon its deck.
 */
#include "game/workers/items/StaffBox.h"

#include "game/workers/peeps/Peep.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/render/system/DeckService.h"

namespace korvane {

namespace {
std::string emptyPlaceIcon(const std::string& staffType) {
  return kelmora::config()["peeps"][staffType]["icons"]["inactive"].asString("");
}
}  // namespace

void StaffBox::initialize(const kelmora::platform::gfx::LayerPtr& layer, const std::shared_ptr<kelmora::GameObject>& owner,
                          const std::string& staffType, int countMax, int count) {
  _layer = layer;
  _owner = owner;
  _type = staffType;
  _countMax = countMax;
  _count = count;
  // The owner's priority is read once here; a later change on the owner reaches the row only
  // through setPriority.
  const double priority = (owner ? owner->getPriority() : 0) + PRIORITY_OFFSET;
  prop = std::make_shared<kelmora::platform::gfx::Prop>();
  if (owner) prop->setParent(owner->prop);
  prop->setPriority(priority);
  if (_layer) _layer->insertProp(prop);
  const std::string empty = emptyPlaceIcon(staffType);
  for (int i = 1; i <= countMax; ++i) {
    auto icon = std::make_shared<kelmora::platform::gfx::Prop>();
    icon->setParent(prop);
    // Counting starts at 1, so the first icon sits on the root itself and the third at 220.
    icon->setLoc(SIZE * (i - 1), 0);
    icon->setPriority(priority);
    if (_layer) _layer->insertProp(icon);
    _props.push_back(icon);
    _images.emplace_back();
    setIcon(_props.size() - 1, empty);
  }
}

void StaffBox::setIcon(std::size_t index, const std::string& image) {
  // Repainting an unchanged icon costs no deck lookup. An icon still without a deck is tried again
  // even when the name is the same.
  if (_images[index] == image && _props[index]->getDeck()) return;
  _images[index] = image;
  auto deck = kelmora::DeckService::instance().deckForImage(image).first;
  // The image is 100 wide around the icon's centre, which leaves a gap of 10 between places 110
  // apart.
  if (deck) deck->setRect(-50, -50, 50, 50);
  _props[index]->setDeck(deck);
}

void StaffBox::setStaff(const StaffSlotPtr& slot) {
  if (isDestroyed()) return;
  const std::string empty = emptyPlaceIcon(_type);
  // Clearing every icon first removes the faces of workers who have left. Those remaining fill the
  // row from the left, so faces move up when an earlier worker goes.
  for (std::size_t i = 0; i < _props.size(); ++i) setIcon(i, empty);
  if (!slot) return;
  const auto& held = slot->getContent();
  for (std::size_t i = 0; i < held.size() && i < _props.size(); ++i) {
    if (auto peep = std::dynamic_pointer_cast<Peep>(held[i])) setIcon(i, peep->getFace());
  }
}

void StaffBox::setPos(double x, double y) {
  if (prop) prop->setLoc(x, y);
}

void StaffBox::setVisible(bool visible) {
  if (prop) prop->setVisible(visible);
  for (const auto& icon : _props) icon->setVisible(visible);
}

// The value is used as it is: PRIORITY_OFFSET is added only in initialize, so the caller passes
// the final priority.
void StaffBox::setPriority(double priority) {
  if (prop) prop->setPriority(priority);
  for (const auto& icon : _props) icon->setPriority(priority);
}

void StaffBox::onDestroy() {
  for (const auto& icon : _props) {
    if (_layer) _layer->removeProp(icon);
    icon->setDeck(nullptr);
  }
  if (_layer && prop) _layer->removeProp(prop);
  _props.clear();
  _images.clear();
}

}  // namespace korvane
