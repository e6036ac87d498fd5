/*
 * Shows the current quests and the achievements as one scrolling list with two header rows.
 * buildRows makes the rows, and the popup and its adapter share them through `_rows`, so a refresh
 * rewrites that vector in place and reports the change. The constructor builds the panels with a
 * provisional adapter; the first show swaps in one that can reach the popup and binds the closing
 * taps. While the popup shows, update passes the visible rows to the adapter.
 */
#include "game/ui/popups/QuestsPopup.h"

#include <algorithm>
#include <cmath>

#include "game/core/GameWorld.h"
#include "game/core/player/TipController.h"
#include "game/ui/WindowController.h"
#include "game/ui/hud/UIHelper.h"
#include "kelmora/achievements/AchievementService.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/system/AudioService.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/ui/nui/NUI.h"

namespace korvane {

using kelmora::Value;
using kelmora::nui::NUI;
using kelmora::nui::PanelPtr;
using kelmora::spine::SpineObject;

namespace {

// Used twice, for the layout's touch table and for the tap handlers in wire(), so a region added
// here gets both.
constexpr const char* CLOSE_REGIONS[] = {"close_click_left", "close_click_right", "close_click_up", "close_click_down", "cancel"};

}  // namespace

// A row is either a bare header type or a record with a single key, "quest" or "achievement",
// holding an id. With two current quests, one of them without a notification to display, and
// achievements of priority 1, 5 and 3, the result is header, quest, header, then 5, 3, 1: six
// rows. Both headers are there even when nothing follows them.
std::vector<Value> QuestsPopup::buildRows() {
  auto& service = kelmora::AchievementService::instance();
  std::vector<Value> rows;
  rows.emplace_back(QuestsPopupAdapter::TYPES::StorylineHeader);
  for (const auto& id : service.getCurrentQuestIds()) {
    auto quest = service.getQuest(id);
    auto level = quest ? quest->getCurrentLevel() : nullptr;
    // A quest that the service cannot find, or that has no current level, is left out as well.
    if (!level || !level->shouldDisplayNotification()) continue;
    rows.push_back(Value::record({{"quest", id}}));
  }
  rows.emplace_back(QuestsPopupAdapter::TYPES::AchievementsHeader);
  std::vector<kelmora::AchievementPtr> achievements;
  for (const auto& [id, a] : service.getAchievements()) {
    if (a) achievements.push_back(a);
  }
  // Highest priority first. The sort is stable, so achievements of equal priority keep the
  // service's order and do not change places between refreshes for no reason.
  std::stable_sort(achievements.begin(), achievements.end(),
                   [](const auto& x, const auto& y) { return x->getPriority() > y->getPriority(); });
  for (const auto& a : achievements) rows.push_back(Value::record({{"achievement", a->getId()}}));
  return rows;
}

QuestsPopup::QuestsPopup() {
  *_rows = buildRows();
  // No taps are bound here: a weak reference to the popup can be had only once a shared_ptr owns
  // it, after construction.
  buildLayout();
}

QuestsPopup::~QuestsPopup() {
  if (_view) _view->destroy();
}

void QuestsPopup::buildLayout() {
  // The adapter holds the popup weakly; until the popup is shared it asks for none.
  _adapter = std::make_shared<QuestsPopupAdapter>(std::weak_ptr<QuestsPopup>(), _rows);
  Value list = Value::record({{"id", LIST_ID},
                              {"type", "ListView"},
                              {"flow", NUI::Flow::Down},
                              {"align", NUI::Align::Top},
                              {"adapter", Value(std::static_pointer_cast<kelmora::nui::Adapter>(_adapter))}});
  Value scroll = Value::record({{"id", "item_list"},
                                {"type", "Scroll"},
                                {"direction", NUI::Direction::Vertical},
                                {"clipping", true},
                                {"priority", 2},
                                {"pos", Value::list({0, -10})},
                                {"size", Value::list({720, 620})},
                                {"children", Value::list({list})}});
  Value tags = Value::record({{"POPUP_BIG_TITLE", Value::record({{"string", kelmora::_T("MISSIONS_TITLE", "Missions")->get()}})},
                              {"BOTTOM_TIP", Value::record({{"string", ""}})}});
  Value touch = Value::table();
  for (const char* region : CLOSE_REGIONS) touch.set(region, Value::record({{"expand", Value::list({region})}}));
  // Has to follow the loop, which has already given "cancel" a plain entry; this one takes its
  // place and adds the click sound.
  touch.set("cancel", Value::record({{"expand", Value::list({"cancel"})}, {"sound", "click"}}));
  Value background = Value::record({{"id", "background"},
                                    {"size", Value::list({1600, 900})},
                                    {"priority", 1},
                                    {"flags", NUI::Flags::TouchBlock},
                                    {"spine", Value::record({{"file", SKELETON},
                                                             {"flags", int(SpineObject::DefaultShowHide)},
                                                             {"animations", Value::record({{"show", "appear"}, {"hide", "disappear"}})},
                                                             {"tags", tags},
                                                             {"touch", touch}})}});
  _view = NUI::create(Value::record({{"id", ROOT_ID},
                                     {"priority", 4000},
                                     {"scaler", NUI::Scaler::Popups},
                                     {"size", NUI::ScreenSize()},
                                     {"children", Value::list({background, scroll, UIHelper::underlayer()})}}));
}

// Runs its body on the first show only. `_adapter` and the list's adapter must be the same object,
// since show() and update() call `_adapter` for rows that the list owns; both are replaced
// together here.
void QuestsPopup::wire() {
  if (_wired) return;
  _wired = true;
  std::weak_ptr<QuestsPopup> weak = sharedFrom(this);
  // Now that the popup is shared, the adapter can reach it.
  auto adapter = std::make_shared<QuestsPopupAdapter>(weak, _rows);
  _adapter = adapter;
  if (auto view = getListView()) view->setAdapter(adapter);
  if (auto background = getPanel("background"); background && background->getSpine()) {
    for (const char* region : CLOSE_REGIONS) {
      background->getSpine()->onTouch(region, Value(), Value(), [weak](const kelmora::TouchPtr&) {
        if (auto self = weak.lock()) self->close();
        return Value(true);
      });
    }
  }
  // Reported last, when the list already holds the new adapter, so that the rows are made by the
  // one that knows the popup.
  _adapter->_reportChange();
}

void QuestsPopup::show(const kelmora::platform::gfx::LayerPtr& layer, const Value& /*args*/) {
  wire();
  kelmora::AudioService::instance().playSound("popup_open");
  if (_view) {
    _view->show(layer);
    // A pass with no elapsed time, made before the visible range is read below.
    _view->update(0);
  }
  _showing = true;
  if (auto view = getListView()) {
    const auto [first, last] = view->getRangeOfVisibleIndexes();
    // A range that is not finite means there are no rows to visit. It must be tested before the
    // casts, since converting an infinity or NaN to int is undefined. The range includes its last
    // index: 0 to 4 is five rows.
    if (std::isfinite(first) && std::isfinite(last)) {
      for (int i = int(first); i <= int(last); ++i) _adapter->showItem(i, view->getChild(i));
    }
  }
  if (auto background = UIHelper::skeletonOf(getPanel("background")); background && GameWorld::exists()) {
    const auto& tips = GameWorld::instance().getTipController();
    // Asked again on every show. Without a tip the text is set to empty, which also clears the tip
    // of an earlier show.
    auto tip = tips ? tips->getMissionTip() : nullptr;
    background->setString("BOTTOM_TIP", Value(tip ? tip->get() : std::string()));
  }
}

void QuestsPopup::hide() {
  // A second call does nothing, so the closing sound plays once for each time the popup was shown.
  if (!_showing) return;
  _showing = false;
  kelmora::AudioService::instance().playSound("popup_close");
  if (_view) _view->hide();
}

bool QuestsPopup::handleTouch(const kelmora::TouchPtr& touch) { return _view && _view->handleTouch(touch); }

void QuestsPopup::update(double /*deltaTime*/) {
  auto view = getListView();
  if (!view || !_adapter) return;
  const auto [first, last] = view->getRangeOfVisibleIndexes();
  if (!std::isfinite(first) || !std::isfinite(last)) return;
  for (int i = int(first); i <= int(last); ++i) {
    // A row in the range may have no panel, in which case it is passed over.
    if (auto row = view->getChild(i)) _adapter->updateItem(row, i);
  }
}

// Assigns through the pointer instead of replacing it, because the adapter holds the same vector.
// A new vector here would leave the list on the old rows.
void QuestsPopup::refresh() {
  *_rows = buildRows();
  if (_adapter) _adapter->_reportChange();
}

void QuestsPopup::close() {
  // Keeps the popup alive to the end of the method, as the stack may hold its last reference.
  auto self = sharedFrom(this);
  if (GameWorld::exists()) {
    if (const auto& popups = GameWorld::instance().getPopupController()) popups->remove(self);
  }
  // Tested after the removal, which may already have hidden the popup. This covers a popup that
  // was shown without the stack.
  if (_showing) hide();
}

PanelPtr QuestsPopup::getPanel(const std::string& id) const { return _view ? _view->find(Value(id)).first : nullptr; }

// Null when the panel is missing or is not a ListView, so callers have to check the result.
std::shared_ptr<kelmora::nui::ListView> QuestsPopup::getListView() const {
  return std::dynamic_pointer_cast<kelmora::nui::ListView>(getPanel(LIST_ID));
}

// The index counts headers too: 0 is the storyline header and the first quest, if there is one, is
// 1.
PanelPtr QuestsPopup::getRow(int index) const {
  auto view = getListView();
  return view ? view->getChild(index) : nullptr;
}

}  // namespace korvane
