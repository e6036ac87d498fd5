/*
 * Drives the popup of one building: it builds the panel layout on first use, refreshes it on every
 * update and closes it once the building is gone. Set-up is lazy, because getView, show,
 * handleTouch and update all go through initialize before they touch the view. The building is
 * held weakly, so code asks getBuilding or _buildingGone each time and must expect null. The item
 * and specialist widgets made here carry touch handlers that open one card at a time, with
 * _identityCard and _cardMark recording which. Handlers, timers and the frame callback hold the
 * popup weakly and do nothing once it has been freed.
 */
#include "game/ui/hud/buildings/InfoPopup.h"

#include <algorithm>

#include "game/core/GameWorld.h"
#include "game/core/items/Slot.h"
#include "game/core/player/TipController.h"
#include "game/colony/buildings/Building.h"
#include "game/ui/hud/buildings/BuildingAccess.h"
#include "game/colony/buildings/Residence.h"
#include "game/ui/WindowController.h"
#include "game/ui/hud/IconLoader.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/ui/nui/NUI.h"
#include "game/ui/hud/HudController.h"
#include "game/ui/hud/ResourceController.h"
#include "game/ui/hud/UIHelper.h"
#include "game/workers/items/StaffSlot.h"
#include "game/workers/items/StaffSlots.h"
#include "game/workers/peeps/Peep.h"
#include "kelmora/foundation/system/AudioService.h"
#include "kelmora/foundation/tools/ToolHelpers.h"
#include "kelmora/foundation/touches/Touch.h"
#include "kelmora/foundation/touches/TouchInputService.h"
#include "kelmora/map/GameObject.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/ui/nui/visuals/SkeletonAdapter.h"
#include "platform/core/Engine.h"

namespace korvane {

using kelmora::Value;
using kelmora::nui::PanelPtr;

namespace {

// A null panel gives a null skeleton, so callers need to test just the result.
std::shared_ptr<kelmora::spine::SpineObject> skeleton(const PanelPtr& panel) {
  return panel ? kelmora::nui::extendedSkeleton(panel->getSpine()) : nullptr;
}

// Takes the tip getter as a member pointer, so one helper does all the null tests; without a
// world, a tip controller or a tip the text is empty.
std::string tipText(kelmora::LocalizedStringPtr (TipController::*pick)() const) {
  if (!GameWorld::exists()) return "";
  const auto& tips = GameWorld::instance().getTipController();
  auto text = tips ? ((*tips).*pick)() : nullptr;
  return text ? text->get() : "";
}

}  // namespace

// _hadBuilding remembers whether a building was given at all, since an expired weak pointer looks
// the same as one that was never set.
InfoPopup::InfoPopup(const kelmora::ObjectPtr& building) : _building(building), _hadBuilding(building != nullptr) {}

InfoPopup::~InfoPopup() {
  _stopTouchWatcher();
  if (_identityCard) _identityCard->destroy();
}

void InfoPopup::initialize() {
  if (_initialized) return;
  // Set before the layout is built: getView calls initialize again, so set-up code that asks for
  // the view or the main panel would otherwise start a second build.
  _initialized = true;
  _setupLayout();
}

Value InfoPopup::tag(const std::string& text) { return Value::record({{"string", text}}); }

// Without an explicit list, the name "ok" expands "ok" and "ok_additive" and takes its alpha from
// "ok_additive". A list passed in replaces both expanded slots, while the alpha slot still follows
// the name.
Value InfoPopup::region(const std::string& name, std::vector<std::string> expand) {
  if (expand.empty()) expand = {name, name + "_additive"};
  Value list = Value::table();
  for (const auto& slot : expand) list.append(slot);
  return Value::record({{"alpha", name + "_additive"}, {"sound", "click"}, {"expand", list}});
}

std::string InfoPopup::format(const char* key, const char* text, const Value& values) {
  auto localized = kelmora::_T(key, text);
  // Values that are not a table leave the localized text unformatted.
  if (values.isTable()) localized->format(values);
  return localized->get();
}

void InfoPopup::_attachBuildingIcon(double depth, std::array<double, 2> offset, double scaleMultiplier,
                                    std::array<double, 2> at) {
  auto main = getMainPanel();
  auto building = buildingAs<korvane::Building>();
  if (!main || !building) return;
  // A repeated call replaces the icon: the old one leaves the main panel before it is destroyed,
  // so the panel never holds a destroyed child.
  if (_thumbnail) {
    main->remove(_thumbnail);
    _thumbnail->destroy();
    _thumbnail = nullptr;
  }
  Value icon = IconLoader().getBuildingIcon(building->getId(), Value(), depth, Value::list({offset[0], offset[1]}),
                                            scaleMultiplier);
  // The offsets were measured against the slot; the frame places the icon on it.
  icon.set("pos", Value::list({at[0], at[1]}));
  icon.set("touchable", false);
  _thumbnail = kelmora::nui::NUI::create(icon);
  // The skeleton's slot gets just an empty prop; the visible icon is a child of the main panel,
  // placed by `at`.
  if (auto s = getMainSkeleton()) s->setAttachment("building_thumbnail", Value(std::make_shared<kelmora::platform::gfx::Prop>()));
  if (_thumbnail) main->add(_thumbnail);
}

// The view must exist first, because the cancel binding and the text setters look up "main_popup"
// in it. Name, description and tip are stored before _setupData, which can therefore use them.
void InfoPopup::_setupLayout() {
  _view = _createLayout();
  _bindCancel();
  _title = _buildingName();
  _description = _buildingDescription();
  _tip = tipText(&TipController::getBuildingTip);
  _setupData();
  _updateData();
}

void InfoPopup::_bindCancel() {
  auto main = _view ? _view->find(Value("main_popup")).first : nullptr;
  auto s = main ? main->getSpine() : nullptr;
  if (!s) return;
  // The popup owns the view and the view's skeleton keeps this handler, so a strong pointer here
  // would be a cycle that never frees the popup.
  std::weak_ptr<InfoPopup> weak = kelmora::sharedFrom(this);
  s->onTouch("cancel", Value(), Value(), [weak](const kelmora::TouchPtr&) {
    auto self = weak.lock();
    if (self && self->_onCancelCallback) {
      // The callback usually pops the stack, which may drop the last owner.
      auto keep = self;
      keep->_onCancelCallback();
    }
    return Value(true);
  });
}

void InfoPopup::pressCancel() {
  if (_onCancelCallback) _onCancelCallback();
}

const PanelPtr& InfoPopup::getView() {
  initialize();
  return _view;
}

PanelPtr InfoPopup::getMainPanel() {
  const auto& view = getView();
  return view ? view->find(Value("main_popup")).first : nullptr;
}

// Reads _view directly and, unlike getMainPanel, never triggers the set-up. Before the layout
// exists it returns null, so getText gives "" and _setText does nothing.
std::shared_ptr<kelmora::spine::SpineObject> InfoPopup::getMainSkeleton() {
  if (!_view) return nullptr;
  return skeleton(_view->find(Value("main_popup")).first);
}

std::string InfoPopup::getText(const std::string& name) {
  auto s = getMainSkeleton();
  auto box = s ? s->getTextbox(name) : nullptr;
  return box ? box->getString().toString() : "";
}

void InfoPopup::_setText(const std::string& name, const std::string& text) {
  if (auto s = getMainSkeleton()) s->setString(name, Value(text));
}

// A destroyed building is reported as null even while someone else still keeps the object alive.
kelmora::ObjectPtr InfoPopup::getBuilding() const {
  if (_buildingGone()) return nullptr;
  return _building.lock();
}

// Tells three cases apart: a popup made without a building is never gone, one whose building has
// been freed is gone, and one whose building still exists is gone as soon as that is marked
// destroyed.
bool InfoPopup::_buildingGone() const {
  auto building = _building.lock();
  if (!building) return _hadBuilding;
  return building->isDestroyed();
}

std::string InfoPopup::_buildingName() const {
  auto b = buildingAs<korvane::Building>();
  return b ? b->getName() : "";
}

// The visitor hands the lambda the building in a type that has getDescription; if the lambda is
// not called, the description stays empty. The local `b` keeps the building alive during the
// visit.
std::string InfoPopup::_buildingDescription() const {
  std::string description;
  auto b = getBuilding();
  colony::visitBuilding(b.get(), [&](const auto& building) { description = building.getDescription(); });
  return description;
}

void InfoPopup::show(const kelmora::platform::gfx::LayerPtr& layer, const Value&) {
  initialize();
  if (!_view) return;
  _view->show(layer);
  _showLayer = layer;
  // Comes after the view is shown because _updateItems and _updateProgressItems skip widgets that
  // are not showing.
  _updateData();
  kelmora::AudioService::instance().playSound("popup_open");
  _startTouchWatcher();
}

// The card is shown on the layer by itself, not added to the view, so it has to be closed
// separately. The touch watcher is not stopped here; it removes itself on the next frame that
// finds the view hidden.
void InfoPopup::hide() {
  hideIdentityCard();
  if (_view && _view->isShowing()) _view->hide();
}

bool InfoPopup::handleTouch(const kelmora::TouchPtr& touch) {
  initialize();

  return _view && _view->handleTouch(touch);
}

// An empty result means the layout has not been built yet, as opposed to false for a built but
// hidden view.
std::optional<bool> InfoPopup::isShowing() const {
  if (!_view) return std::nullopt;
  return _view->isShowing();
}

void InfoPopup::update(double) {
  initialize();
  if (_buildingGone()) {
    // _closing lets _close run once even if updates keep coming, and the return below keeps
    // _updateData from working on a building that is gone.
    if (!_closing) {
      _closing = true;
      _close();
    }
    return;
  }
  _updateData();
}

void InfoPopup::_close() {
  hideIdentityCard();
  if (!GameWorld::exists()) return;
  // The stacks and the world may hold the last references, so this pointer keeps the popup alive
  // until the function ends.
  auto self = kelmora::sharedFrom(this);
  // The popup does not record which controller holds it, so it is removed from both.
  for (const auto& stack : {GameWorld::instance().getWindowController(), GameWorld::instance().getPopupController()}) {
    if (stack) stack->remove(self);
  }
  if (_view && _view->isShowing()) _view->hide();
  GameWorld::instance().removeUIObject(self);
}

// --- The touch watcher: closes the card once no finger is on the screen.

void InfoPopup::_startTouchWatcher() {
  // Showing the popup again replaces the running watcher, so there is one callback at most.
  _stopTouchWatcher();
  std::weak_ptr<InfoPopup> weak = kelmora::sharedFrom(this);
  _watcher = kelmora::Engine::get().addFrameCallback([weak](double) {
    auto self = weak.lock();
    if (!self) return;
    if (!self->_viewShowing()) {
      self->_stopTouchWatcher();
      return;
    }
    // Runs on every frame without a finger down, so a card closes and a waiting press is dropped
    // even when the widget itself receives no release.
    if (kelmora::TouchInputService::instance().getTouchCount() == 0) self->_onTouchesReleased();
  });
}

void InfoPopup::_stopTouchWatcher() {
  // A negative id means that no watcher is registered, which makes repeated stops harmless.
  if (_watcher < 0) return;
  const int id = _watcher;
  _watcher = -1;
  kelmora::Engine::get().removeFrameCallback(id);
}

// --- Cards.

void InfoPopup::hideIdentityCard() {
  if (!_identityCard) return;
  // The member is emptied before the card is destroyed, so a nested call during the destruction
  // finds no card and returns.
  auto card = std::move(_identityCard);
  _identityCard = nullptr;
  _cardMark = Value();
  card->destroy();
}

// `mark` identifies what the card belongs to: a string with the item type for items, a number with
// the entry's index for specialists. The two kinds can't be confused, and a repeated press on the
// same widget is recognised by it.
void InfoPopup::_showCard(const PanelPtr& card, const PanelPtr& over, Value mark) {
  if (!card) return;
  card->show(_showLayer ? _showLayer : (_view ? _view->getLayer() : nullptr));
  // The card rides on its widget, so it stands above it and moves with it.
  if (over && over->getProp()) card->setPropParent(over->getProp());
  _identityCard = card;
  _cardMark = std::move(mark);
}

void InfoPopup::_onItemPressed(const ItemTouch& record) {
  if (_identityCard) {
    // Pressing the item whose card is already open keeps that card; any other press closes it
    // first.
    if (_cardMark.isString() && _cardMark.asString() == record.itemType) return;
    hideIdentityCard();
  }
  kelmora::AudioService::instance().playSound("click");
  // Stays an empty value when there is no world, HUD or resource bar; the card is created all the
  // same.
  Value connections;
  if (GameWorld::exists()) {
    const auto& hud = GameWorld::instance().getHudController();
    if (auto bar = hud ? hud->getResourceController() : nullptr) connections = bar->getItemConnections(record.itemType);
  }
  auto card = UIHelper::instance().createItemCard(record.itemType, CARD_OFFSET, connections);
  _showCard(card, record.spine, Value(record.itemType));
}

void InfoPopup::_onSpecialistPressed(const SpecialistEntry& entry) {
  if (_identityCard) {
    if (_cardMark.isNumber() && _cardMark.asInt() == entry.index) return;
    hideIdentityCard();
  }
  auto building = getBuilding();
  if (!building) return;
  std::shared_ptr<StaffSlots> slots;
  // A residence shows its residents and is tested first; other buildings with player controls show
  // their staff. Anything else leaves `slots` null and opens no card.
  if (auto* residence = dynamic_cast<colony::Residence*>(building.get())) {
    slots = residence->getResidents();
  } else if (auto* b = dynamic_cast<colony::PlayerControls*>(building.get())) {
    slots = b->getStaff();
  }
  auto slot = slots ? slots->getSlotOfType(entry.specialistType) : nullptr;
  // typeIndex counts from 1 and the content from 0, so typeIndex 2 reads content[1]. With a single
  // place in the content, 2 is out of range and nothing opens.
  if (!slot || entry.typeIndex < 1 || entry.typeIndex > static_cast<int>(slot->getContent().size())) return;
  auto peep = std::dynamic_pointer_cast<Peep>(slot->getContent()[entry.typeIndex - 1]);
  // An empty place has no peep: the previous card is already closed by now, and no new one or
  // click sound follows.
  if (!peep) return;
  kelmora::AudioService::instance().playSound("click");
  _showCard(IconUtil::createIdentityCard(*peep), entry.spine, Value(entry.index));
}

void InfoPopup::_onTouchesReleased() {
  // Raising the serial invalidates a delayed press whose timer is still running.
  ++_pressSerial;
  hideIdentityCard();
}

// --- Widgets.

void InfoPopup::_wireItem(const PanelPtr& item, const std::string& itemType, bool delayed) {
  auto s = item ? item->getSpine() : nullptr;
  if (!s) return;
  std::weak_ptr<InfoPopup> weak = kelmora::sharedFrom(this);
  std::weak_ptr<kelmora::nui::Panel> weakItem = item;
  s->onTouch("resource_icon", Value(), Value(int(kelmora::Touch::TYPE::Down)), [weak, weakItem, itemType, delayed](const kelmora::TouchPtr& touch) {
    if (!delayed) {
      if (auto self = weak.lock()) self->_onItemPressed({weakItem.lock(), itemType});
      return Value(true);
    }
    // A press that starts a scroll opens no card: wait, then look whether the finger moved. A
    // press lifted or cancelled meanwhile (the scroll takes it) opens none either.
    auto self = weak.lock();
    if (!self) return Value(true);
    // Each delayed press takes a new serial. If this one is 5, a release or another delayed press
    // makes the member 6, and the timer, which still holds 5, opens nothing.
    const int press = ++self->_pressSerial;
    self->_pressTouch = touch;
    std::weak_ptr<kelmora::Touch> weakTouch = touch;
    // The timer lives as long as the popup holds it.
    self->_pressTimer = kelmora::_::performAfterDelay(PRESS_DELAY, [weak, weakItem, itemType, weakTouch, press] {
      auto self = weak.lock();
      auto t = weakTouch.lock();
      if (!self || !t || press != self->_pressSerial || !self->_viewShowing() || t->hasMoved() || t->isDismissed()) return;
      self->_onItemPressed({weakItem.lock(), itemType});
    });
    return Value(true);
  });
  // The null test on `touch` matters: once the pressed touch has been freed, _pressTouch locks to
  // null, and a null touch would compare equal to it. The end of another finger's touch leaves the
  // delayed press waiting but still closes an open card.
  auto release = [weak](const kelmora::TouchPtr& touch) {
    auto self = weak.lock();
    if (!self) return Value(true);
    // Only the end of the press itself cancels a delayed press.
    if (touch && touch == self->_pressTouch.lock()) ++self->_pressSerial;
    self->hideIdentityCard();
    return Value(true);
  };
  s->onTouch("resource_icon", Value(), Value(int(kelmora::Touch::TYPE::Up)), release);
  s->onTouch("resource_icon", Value(), Value(int(kelmora::Touch::TYPE::Cancel)), release);
}

// Adds the popup's touch handlers to the plain widget. The false passed to _wireItem opens the
// card on touch-down, without the scroll delay.
PanelPtr InfoPopup::_createProgressResourceItem(const std::string& itemType, std::optional<double> amount, double scale,
                                                std::optional<double> max, const std::string& skin, double width,
                                                double height) {
  auto item = IconUtil::createProgressResourceItem(itemType, amount, scale, max, skin, width, height);
  _wireItem(item, itemType, false);
  return item;
}

PanelPtr InfoPopup::_createResourceItem(const std::string& itemType, std::optional<double> amount, bool infinity,
                                        double scale, const std::string& skin) {
  auto item = IconUtil::createResourceItem(itemType, amount, infinity, scale, skin);
  _wireItem(item, itemType, false);
  return item;
}

PanelPtr InfoPopup::_createResourceArrow(std::optional<double> percentage, double scale, const std::string& skin) {
  return IconUtil::createResourceArrow(percentage, scale, skin);
}

std::pair<PanelPtr, InfoPopup::SpecialistEntryPtr> InfoPopup::_createSpecialistIcon(const std::string& specialistType,
                                                                                   int index, int typeIndex) {
  auto icon = IconUtil::createSpecialistIcon(specialistType, index, typeIndex);
  auto entry = std::make_shared<SpecialistEntry>();
  entry->spine = icon;
  // Counts over the whole popup, not over one list, because _onSpecialistPressed uses it to tell
  // cards apart. Two lists of 2 and 3 icons get 1 to 5, although the `index` passed in by
  // _addSpecialists starts at 0 for each list.
  entry->index = ++_specialistCount;
  entry->specialistType = specialistType;
  entry->typeIndex = typeIndex;
  if (auto s = icon ? icon->getSpine() : nullptr) {
    std::weak_ptr<InfoPopup> weak = kelmora::sharedFrom(this);
    // The entry owns its icon through `spine` and the icon's skeleton keeps the handler, so a
    // strong pointer would be a cycle. The caller has to keep the returned entry, or presses do
    // nothing.
    std::weak_ptr<SpecialistEntry> weakEntry = entry;
    s->onTouch("peep_icon", Value(), Value(int(kelmora::Touch::TYPE::Down)), [weak, weakEntry](const kelmora::TouchPtr&) {
      auto self = weak.lock();
      auto e = weakEntry.lock();
      if (self && e) self->_onSpecialistPressed(*e);
      return Value(true);
    });
    auto release = [weak](const kelmora::TouchPtr&) {
      if (auto self = weak.lock()) self->_onTouchesReleased();
      return Value(true);
    };
    s->onTouch("peep_icon", Value(), Value(int(kelmora::Touch::TYPE::Up)), release);
    s->onTouch("peep_icon", Value(), Value(int(kelmora::Touch::TYPE::Cancel)), release);
  }
  return {icon, entry};
}

// With 2 workers and 1 scientist the running indexes are 0, 1, 2 and the type indexes 1, 2, 1. A
// type with a missing or negative count adds no icons and no key to the list. Without a panel in
// `into`, the icons are still created and listed.
void InfoPopup::_addSpecialists(SpecialistList& list, const Value& places, const PanelPtr& into) {
  int running = 0;
  for (const char* type : IconUtil::SPECIALIST_ORDER) {
    const int count = std::max(0, places[type].asInt(0));
    for (int i = 1; i <= count; ++i) {
      auto [icon, entry] = _createSpecialistIcon(type, running++, i);
      list[type].push_back(entry);
      if (into) into->add(icon);
    }
  }
}

// --- Refreshes.

void InfoPopup::_updateSpecialists(const SpecialistList& list, const StaffSlots& slots) {
  IconUtil::updateSpecialists(list, slots);
}

void InfoPopup::_showSpecialists(const SpecialistList& list, const StaffSlots& slots) {
  IconUtil::showSpecialists(list, slots);
}

void InfoPopup::_showProgressItems(const std::vector<ItemEntry>& list, std::function<void()> update) {
  IconUtil::showProgressItems(list, std::move(update));
}

void InfoPopup::_updateProgressItems(const std::vector<ItemEntry>& list, const SlotMap& slots) {
  for (const auto& entry : list) {
    if (!entry.item || !entry.item->isShowing()) continue;
    auto slot = slots.find(entry.itemType);
    // A type with no slot, or with a null one, counts as 0.
    const double n = slot == slots.end() || !slot->second ? 0 : slot->second->getNumExistingContent();
    // With a max of 4, 3 items fill 0.75 of the bar and 5 are held at 1; a max of 0 gives an empty
    // bar instead of a division by zero.
    const double fill = entry.max > 0 ? std::min(n / entry.max, 1.0) : 0;
    auto s = skeleton(entry.item);
    if (!s) continue;
    s->setString("RESOURCE_BOX_COUNT", Value(IconUtil::countText(n)));
    // The animation serves as a gauge: it is set on track 2 without looping, and the next call
    // pins its time to the fill, so the animation has to be set first.
    s->setAnimation("progress", false, 2);
    s->setForcedTime(2, fill, true);
  }
}

// The counterpart of _updateProgressItems for widgets without a bar: it refreshes just the count,
// with the same rules for hidden widgets and missing slots.
void InfoPopup::_updateItems(const std::vector<ItemEntry>& list, const SlotMap& slots) {
  for (const auto& entry : list) {
    if (!entry.item || !entry.item->isShowing()) continue;
    auto slot = slots.find(entry.itemType);
    const double n = slot == slots.end() || !slot->second ? 0 : slot->second->getNumExistingContent();
    if (auto s = skeleton(entry.item)) s->setString("RESOURCE_BOX_COUNT", Value(IconUtil::countText(n)));
  }
}

}  // namespace korvane
