/*
 * Shows ranked player lists in tabs and loads them page by page as the player scrolls. Rows from
 * the server are checked and stored per tab by rank; _updateList turns the current tab's store
 * into the display list that the adapter shares, adds the player's own entry and lets _tryToUpdate
 * decide whether to ask for more. The answer comes back as an event to onListReceived, which fills
 * the store and starts the same path again. A flag per tab allows one request at a time. After
 * _close the view is gone and the window can't be shown again.
 */
#include "game/space/LeaderboardsPopup.h"

#include <algorithm>
#include <vector>

#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/SyncRequests.h"
#include "game/ui/WindowController.h"
#include "game/ui/hud/UIHelper.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/system/Analytics.h"
#include "kelmora/foundation/system/AudioService.h"
#include "kelmora/foundation/tools/TableHelpers.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/ui/nui/NUI.h"
#include "kelmora/ui/nui/panels/ListView.h"
#include "kelmora/ui/nui/panels/Scroll.h"
#include "kelmora/ui/nui/visuals/SkeletonAdapter.h"

namespace korvane {

using kelmora::Value;
using kelmora::nui::NUI;
using kelmora::nui::PanelPtr;
using T = kelmora::Touch::TYPE;

namespace {

kelmora::LoggerHandle log("korvane.ui.popup.LeaderboardsPopup");

// Keeps foreign keys out of the maps, which are indexed by tab name and would otherwise grow an
// entry for each unknown one.
bool knownTab(const std::string& tab) {
  return tab == LeaderboardsPopup::TAB::global_lb || tab == LeaderboardsPopup::TAB::friends_lb ||
         tab == LeaderboardsPopup::TAB::local_lb;
}

Value tag(const std::string& text) { return Value::record({{"string", text}}); }
std::string text(const char* key, const char* def) { return kelmora::_T(key, def)->get(); }

// Without a player a nil value goes to checkedName, which settles what is shown.
std::string shipName() {
  const auto& player = GameWorld::instance().getPlayer();
  const Value name = player ? player->getShipConfig()["name"] : Value();
  return LeaderboardsPopupAdapter::checkedName(name);
}

// Where the list sits in the frame: below the title and the column captions.
constexpr double LIST_W = 1450, LIST_H = 685, LIST_Y = 48;

}  // namespace

std::shared_ptr<LeaderboardsPopup> LeaderboardsPopup::create() {
  std::shared_ptr<LeaderboardsPopup> popup(new LeaderboardsPopup());
  // Not done in the constructor, because _setupLayout needs a shared pointer to the popup and none
  // exists until construction is over.
  popup->initialize();
  return popup;
}

LeaderboardsPopup::~LeaderboardsPopup() {
  // By raw pointer, since no shared pointer to this object can be made any more. It covers a popup
  // that is dropped without _close.
  kelmora::Events::instance().removeEventHandler(static_cast<kelmora::EventHandler*>(this));
  if (_view) _view->destroy();
}

void LeaderboardsPopup::initialize() {
  for (const char* tab : {TAB::global_lb, TAB::friends_lb, TAB::local_lb}) {
    // The index alone creates the empty store for the tab.
    _rows[tab];
    _fetching[tab] = false;
  }
  _adapter = std::make_shared<LeaderboardsPopupAdapter>();
  // Adapter and popup work on the same _list, so a change to it needs _reportChange afterwards.
  // This has to come before the layout, which takes the adapter as part of the list view's
  // description.
  _adapter->initialize(_list);
  _setupLayout();
}

// --- rows from the server ----------------------------------------------------------------------

Value LeaderboardsPopup::checkedRow(const Value& row) {
  if (!row.isTable()) return Value();
  const auto rank = LeaderboardsPopupAdapter::checkedRank(row["rank"]);
  if (!rank) {
    log->warn("Leaderboard row dropped, bad rank:", row["rank"]);
    return Value();
  }
  return Value::record({{"rank", *rank},
                        {"name", LeaderboardsPopupAdapter::checkedName(row["name"])},
                        {"wins", LeaderboardsPopupAdapter::checkedFigure(row["wins"])},
                        {"rating", LeaderboardsPopupAdapter::checkedFigure(row["rating"])}});
}

// An unknown tab gives a shared empty store, so the returned reference stays valid and, unlike
// with _getCurrentList, no entry is created.
const LeaderboardsPopup::Rows& LeaderboardsPopup::getRows(const std::string& tab) const {
  static const Rows none;
  auto it = _rows.find(tab);
  return it == _rows.end() ? none : it->second;
}

Value LeaderboardsPopup::getOwnEntry(const std::string& tab) const {
  auto it = _player.find(tab);
  return it == _player.end() ? Value() : it->second;
}

bool LeaderboardsPopup::isFetching(const std::string& tab) const {
  auto it = _fetching.find(tab);
  return it != _fetching.end() && it->second;
}

LeaderboardsPopup::Rows& LeaderboardsPopup::_getCurrentList(const std::string& tab) { return _rows[tab]; }

void LeaderboardsPopup::handleEvent(const std::string& event, const kelmora::Args& args) {
  if (event != EVENT) return;
  onListReceived(args.empty() ? Value() : args[0]);
}

void LeaderboardsPopup::onListReceived(const Value& data) {
  // An answer can still arrive after the window was closed, when there is no view left to fill.
  if (_closed || !data.isTable()) return;
  // An answer that names no tab is taken as one for the global list.
  const std::string tab = data["filter"].isString() ? data["filter"].asString() : std::string(TAB::global_lb);
  if (!knownTab(tab)) {
    log->warn("Leaderboard answer of an unknown tab dropped:", data["filter"]);
    return;
  }
  // The own entry goes in first, because _fillTable rebuilds the display list and reads it there.
  _fillPlayer(data["player"], tab);
  _fillTable(data["list"], tab);
  // Cleared only after _fillTable: the rebuild calls _tryToUpdate, and the flag still being set
  // stops it from sending the next request at once. Otherwise a page that brings nothing new would
  // lead straight to another query for the same position.
  _fetching[tab] = false;
  _hideSpinner();
}

// Stores the player's own entry for a tab. The name is taken from the ship's config, not from the
// answer. An answer without a record leaves the earlier entry in place.
void LeaderboardsPopup::_fillPlayer(const Value& record, const std::string& tab) {
  if (!record.isTable()) return;
  const auto rank = LeaderboardsPopupAdapter::checkedRank(record["rank"]);
  Value entry = Value::record({{"name", shipName()},
                               {"wins", LeaderboardsPopupAdapter::checkedFigure(record["wins"])},
                               {"rating", LeaderboardsPopupAdapter::checkedFigure(record["rating"])},
                               {"me", true}});
  // A player without a valid rank gets an entry without "rank"; _insertMe treats that as rank 0
  // and lists it only when there are no other rows.
  if (rank) entry.set("rank", *rank);
  _player[tab] = entry;
}

// Merges one page into the tab's store, which has to stay free of gaps: _tryToUpdate asks for the
// rank after the last stored one, so a hole would never be filled. A list that isn't a table
// counts as an empty page, and the current tab is still redrawn.
void LeaderboardsPopup::_fillTable(const Value& rows, const std::string& tab) {
  std::vector<Value> page;
  if (const kelmora::Table* list = rows.tablePtr()) {
    for (const Value& row : list->arrayPart()) {
      Value checked = checkedRow(row);
      if (!checked.isNil()) page.push_back(checked);
    }
  }
  // The store accepts a new row only right behind its last one, so the page has to be in rank
  // order. The sort is stable: of two rows with the same rank, the later one on the page
  // overwrites the earlier.
  std::stable_sort(page.begin(), page.end(),
                   [](const Value& a, const Value& b) { return a["rank"].asNumber() < b["rank"].asNumber(); });
  Rows& stored = _getCurrentList(tab);
  for (const Value& row : page) {
    // Players without rating are never listed, nor anything after them on the page.
    if (row["rating"].asNumber(0) == 0) break;
    const auto rank = static_cast<long long>(row["rank"].asNumber());
    // With ranks 1 to 20 stored, a page of 20, 21 and 23 replaces 20, appends 21 and drops 23. The
    // first row of an empty store may have any rank.
    if (stored.count(rank) || stored.empty() || rank == stored.rbegin()->first + 1) {
      stored[rank] = row;
    } else {
      log->debug("Leaderboard row out of rank order dropped:", rank);
    }
  }
  // A page for another tab is only stored; _setTab displays it when that tab is chosen.
  if (tab == _currentTab) _updateList(stored);
}

// --- the display list ----------------------------------------------------------------------------

void LeaderboardsPopup::_setTab(const std::string& tab) {
  if (tab == _currentTab) return;
  _showSpinner();
  // Clears the previous tab's figures, since _insertMe leaves this row untouched when the new tab
  // has no own entry yet.
  _updateMyElement(Value());
  _currentTab = tab;
  _updateList(_getCurrentList(tab));
  // The tab's name is also the name of the frame's animation.
  if (auto s = getFrameSkeleton()) s->setAnimation(tab, true, 2);
}

// Rebuilds the display list from scratch, which also removes an old spinner row, gap marker or own
// entry. The adapter is told once the list is complete, and _tryToUpdate comes last because it
// uses the list's size and visible range.
void LeaderboardsPopup::_updateList(const Rows& rows) {
  _list->clear();
  // Copies, because _insertMe writes the "me" mark and the ship's name into a row. In the store
  // they would outlast a change of the player's rank.
  for (const auto& [rank, row] : rows) _list->push_back(LeaderboardEntry::of(kelmora::_::deepcopy(row)));
  _insertMe(getOwnEntry(_currentTab));
  _adapter->_reportChange();
  _tryToUpdate();
}

// Puts the player into the freshly built list. With 20 as the last loaded rank, own rank 7 marks
// the loaded row, 21 is appended directly, and 57 is appended behind a marker for the missing
// ranks between. Without a rank the entry shows only in the bottom row, unless the list is empty.
void LeaderboardsPopup::_insertMe(const Value& entry) {
  if (!entry.isTable()) return;
  if (_list->empty()) {
    _list->push_back(LeaderboardEntry::of(entry));
    _updateMyElement(entry);
    return;
  }
  const long long own = entry["rank"].isNumber() ? static_cast<long long>(entry["rank"].asNumber()) : 0;
  // Taken before anything is appended, while the last entry is still a loaded row and has a rank
  // to compare with.
  const long long last = _list->back().rank();
  auto mine = std::find_if(_list->begin(), _list->end(),
                           [own](const LeaderboardEntry& e) { return own > 0 && e.isRow() && e.rank() == own; });
  if (mine != _list->end()) {
    // The loaded row is the player's: it shows in the own look, under the ship's name.
    mine->row.set("me", true);
    mine->row.set("name", entry["name"]);
  } else if (own > 0 && last + 1 == own) {
    _list->push_back(LeaderboardEntry::of(entry));
  } else if (own > 0 && last < own) {
    _list->push_back(LeaderboardEntry::missing());
    _list->push_back(LeaderboardEntry::of(entry));
  }
  _updateMyElement(entry);
}

// Adds a spinner row where the next page will appear. With ranks 1 to 20, a gap marker and the own
// rank 57, it goes between 20 and the marker; otherwise it goes to the end. An empty list or a
// visible overlay needs none.
void LeaderboardsPopup::_insertFetcher() {
  if (_list->empty() || _spinnerOn) return;
  const std::size_t n = _list->size();
  if (n >= 2 && (*_list)[n - 2].kind == LeaderboardEntry::Kind::Missing && (*_list)[n - 1].isMe()) {
    _list->insert(_list->end() - 2, LeaderboardEntry::spinner());
  } else {
    _list->push_back(LeaderboardEntry::spinner());
  }
  _adapter->_reportChange();
}

// Asks for the next page when the list is short or scrolled to its end. An empty argument means
// the current tab. A tab with a request under way is skipped, so frequent calls don't send the
// same query twice.
void LeaderboardsPopup::_tryToUpdate(std::string tab) {
  if (tab.empty()) tab = _currentTab;
  if (_closed || tab.empty() || isFetching(tab)) return;
  auto view = getListView();
  // Without a view the range is 1 to 0, which the test below treats as being at the end.
  const auto [first, last] = view ? view->getRangeOfVisibleIndexes() : std::pair<double, double>{1, 0};
  (void)first;
  const double count = static_cast<double>(_list->size());
  // A view with nothing in its window counts as showing its last entry.
  const bool lastInView = last < 1 || last >= count;
  if (_list->size() < FETCH_BELOW || lastInView) {
    // Set before the query goes out, so that the calls made from here on find the tab busy.
    _fetching[tab] = true;
    _insertFetcher();
    const Rows& stored = _getCurrentList(tab);
    // With 20 as the last stored rank the next page starts at 21; an empty store starts at 1. The
    // max keeps the position from falling below 1.
    const long long position = stored.empty() ? 1 : std::max(0LL, stored.rbegin()->first) + 1;
    if (auto* sync = GameWorld::instance().getSyncRequests()) sync->queryLeaderboards(Value(position), Value(PAGE_SIZE), tab);
  } else {
    // No request means no answer that would take the overlay off, so a tab with enough rows stored
    // has to clear it here.
    _hideSpinner();
  }
}

// --- the overlay and the own row -----------------------------------------------------------------

void LeaderboardsPopup::_showSpinner() {
  _spinnerOn = true;
  _applySpinner();
}

void LeaderboardsPopup::_hideSpinner() {
  _spinnerOn = false;
  _applySpinner();
}

void LeaderboardsPopup::_applySpinner() {
  // A child shows and hides only while its tree shows; the state waits for the next show.
  auto spinner = getSpinner();
  // Compared with the panel's real state below, so a repeated call doesn't restart its show or
  // hide.
  if (!spinner || !_view || !_view->isShowing()) return;
  if (_spinnerOn && !spinner->isShowing()) spinner->show();
  if (!_spinnerOn && spinner->isShowing()) spinner->hide();
}

// Writes an entry into the fixed row at the bottom; nil blanks the four texts. Rank 57 reads
// "57.", rank 0 reads "---", and an entry without a rank leaves the position empty.
void LeaderboardsPopup::_updateMyElement(const Value& entry) {
  auto s = getMyElementSkeleton();
  if (!s) return;
  const bool has = entry.isTable();
  std::string position;
  if (has && entry["rank"].isNumber()) {
    const auto rank = static_cast<long long>(entry["rank"].asNumber());
    position = rank != 0 ? std::to_string(rank) + "." : "---";
  }
  s->setString("POSITION", Value(position));
  s->setString("USERNAME", Value(has && entry["name"].isString() ? LeaderboardsPopupAdapter::plainText(entry["name"].asString())
                                                                 : std::string()));
  s->setString("WINS", has ? LeaderboardsPopupAdapter::figure(entry["wins"]) : Value(""));
  // The LOSSES tag carries the rating in this window, under the "BP" caption that _createLayout
  // gives the frame.
  s->setString("LOSSES", has ? LeaderboardsPopupAdapter::figure(entry["rating"]) : Value(""));
  s->update(0);
}

// --- the window ----------------------------------------------------------------------------------

void LeaderboardsPopup::show(const kelmora::platform::gfx::LayerPtr& layer, const Value&) {
  if (_closed || !_view) return;
  kelmora::Analytics::instance().crashlyticsLog("opening LeaderboardsPopup");
  // Answers are received only between show and hide, which removes the handler again. It is added
  // before the first request below, so that request's answer has a receiver.
  kelmora::Events::instance().addEventHandler(std::static_pointer_cast<kelmora::EventHandler>(sharedFrom(this)));
  _view->show(layer);
  _showing = true;
  // Has to follow the view's show, because _applySpinner does nothing while the view is hidden.
  _applySpinner();
  kelmora::AudioService::instance().playSound("popup_open");
  if (!_shownOnce) {
    _shownOnce = true;
    _setTab(TAB::global_lb);
    _tryToUpdate();
  } else {
    _setTab(_currentTab);
  }
}

// Takes the window off the screen but keeps view, rows and tab, so that show can bring it back;
// _close is the final step.
void LeaderboardsPopup::hide() {
  kelmora::Events::instance().removeEventHandler(static_cast<kelmora::EventHandler*>(this));
  if (_view) _view->hide();
  _showing = false;
}

bool LeaderboardsPopup::handleTouch(const kelmora::TouchPtr& touch) { return _view && _view->handleTouch(touch); }

void LeaderboardsPopup::_close() {
  if (_closed) return;
  // Set before anything else, so a second close triggered from the calls below returns at once and
  // no further page is requested.
  _closed = true;
  // Holds the popup through the rest of the method, since the controller may have had the last
  // reference to it.
  const auto self = sharedFrom(this);
  if (GameWorld::exists()) {
    if (const auto& popups = GameWorld::instance().getPopupController()) popups->remove(self);
  }
  if (_showing) hide();
  if (_view) _view->destroy();
  // From here on the getters return null and show does nothing.
  _view.reset();
}

// --- the layout ----------------------------------------------------------------------------------

std::shared_ptr<kelmora::nui::ListView> LeaderboardsPopup::getListView() const {
  return _view ? std::dynamic_pointer_cast<kelmora::nui::ListView>(_view->find(Value("listview")).first) : nullptr;
}
std::shared_ptr<kelmora::nui::Scroll> LeaderboardsPopup::getScroll() const {
  return _view ? std::dynamic_pointer_cast<kelmora::nui::Scroll>(_view->find(Value("scroll")).first) : nullptr;
}
PanelPtr LeaderboardsPopup::getFrame() const { return _view ? _view->find(Value("leaderboards_popup")).first : nullptr; }
PanelPtr LeaderboardsPopup::getMyElement() const { return _view ? _view->find(Value("my_element")).first : nullptr; }
PanelPtr LeaderboardsPopup::getSpinner() const { return _view ? _view->find(Value("spinner_overlay")).first : nullptr; }
std::shared_ptr<kelmora::spine::SpineObject> LeaderboardsPopup::getFrameSkeleton() const {
  return UIHelper::skeletonOf(getFrame());
}
std::shared_ptr<kelmora::spine::SpineObject> LeaderboardsPopup::getMyElementSkeleton() const {
  return UIHelper::skeletonOf(getMyElement());
}

// Describes the overlay shown while a tab loads. It has the size and place of the scroll and
// priority 5 against the scroll's 2, so it lies over the list; the veil, at priority 1, lies
// beneath the spinner at 2.
Value LeaderboardsPopup::_createSpinner() {
  return Value::record(
      {{"id", "spinner_overlay"},
       {"size", Value::list({LIST_W, LIST_H})},
       {"pos", Value::list({0, LIST_Y})},
       {"priority", 5},
       {"flags", NUI::Flags::TouchBlock},
       {"children",
        Value::list({Value::record({{"id", "spinner"},
                                    {"priority", 2},
                                    {"size", Value::list({200, 200})},
                                    {"spine", Value::record({{"file", LeaderboardsPopupAdapter::SPINNER_SKELETON}})}}),
                     Value::record({{"id", "veil"},
                                    {"priority", 1},
                                    {"size", Value::list({LIST_W, LIST_H})},
                                    {"image", "mask.png"},
                                    {"color", Value::list({0.2, 0.2, 0.2, 0.2})}})})}});
}

// Builds the whole window as nested descriptions and creates it in one go. The ids are those the
// getters search for, and the tag names those _updateMyElement writes, so either has to be changed
// in both places.
void LeaderboardsPopup::_createLayout() {
  Value myElement = Value::record(
      {{"id", "my_element"},
       {"align", NUI::Align::Bottom},
       {"pos", Value::list({0, 150})},
       {"size", Value::list({LeaderboardsPopupAdapter::WIDTH, LeaderboardsPopupAdapter::HEIGHT})},
       {"spine", Value::record({{"file", LeaderboardsPopupAdapter::ITEM_SKELETON},
                                {"flags", int(kelmora::spine::SpineObject::DefaultShowHide)},
                                {"animations", Value::record({{"show", "appear"}, {"hide", "disappear"}, {"idle", "state_bottom"}})},
                                {"tags", Value::record({{"POSITION", tag("")},
                                                        {"USERNAME", tag("")},
                                                        {"WINS", tag("")},
                                                        {"LOSSES", tag("")}})}})}});
  Value frame = Value::record(
      {{"id", "leaderboards_popup"},
       {"size", Value::list({1600, 1200})},
       {"flags", NUI::Flags::TouchBlock},
       {"spine", Value::record({{"file", FRAME_SKELETON},
                                {"flags", int(kelmora::spine::SpineObject::DefaultShowHide)},
                                {"animations", Value::record({{"show", "appear"}, {"hide", "disappear"}})},
                                {"tags", Value::record({{"TITLE", tag(text("LB_TITLE", "Leaderboards"))},
                                                        {"USERNAME", tag(text("LB_USERNAME", "Name"))},
                                                        {"POSITION", tag(text("LB_RANK", "Rank"))},
                                                        {"WINS", tag(text("LB_WINS", "Wins"))},
                                                        {"LOSSES", tag(text("LB_LOSSES", "BP"))}})},
                                {"touch", Value::record({{"close_click", Value::record({{"sound", "click"}})}})}})},
       {"children", Value::list({myElement})}});
  // The list view takes its rows from the adapter and lies inside the scroll, which clips it to
  // the list area.
  Value listView = Value::record({{"id", "listview"},
                                  {"type", "ListView"},
                                  {"flow", NUI::Flow::Down},
                                  {"align", NUI::Align::Top},
                                  {"adapter", Value(std::static_pointer_cast<kelmora::nui::Adapter>(_adapter))}});
  Value scroll = Value::record({{"id", "scroll"},
                                {"type", "Scroll"},
                                {"direction", NUI::Direction::Vertical},
                                {"clipping", true},
                                {"priority", 2},
                                {"pos", Value::list({0, LIST_Y})},
                                {"size", Value::list({LIST_W, LIST_H})},
                                {"children", Value::list({listView})}});
  _view = NUI::create(Value::record({{"id", "leaderboards_root"},
                                     {"priority", 50},
                                     {"size", NUI::ScreenSize()},
                                     {"scaler", NUI::Scaler::Popups},
                                     {"children", Value::list({frame, scroll, UIHelper::underlayer(), _createSpinner()})}}));
}

void LeaderboardsPopup::_setupLayout() {
  _createLayout();
  // The view belongs to the popup and holds these handlers; a strong pointer in them would keep
  // the popup alive through its own view.
  std::weak_ptr<LeaderboardsPopup> weak = std::static_pointer_cast<LeaderboardsPopup>(sharedFrom(this));
  auto close = [weak](const kelmora::TouchPtr&) {
    if (auto self = weak.lock()) self->_close();
    return Value(true);
  };
  if (auto frame = getFrame(); frame && frame->getSpine()) frame->getSpine()->onTouch("close_click", Value(), Value(), close);
  // A tap outside the frame and the list.
  _view->onTouch(close);
  if (auto under = _view->find(Value("underlayer")).first) under->onTouch(close);
  if (auto scroll = getScroll()) {
    auto ended = [weak](const kelmora::TouchPtr&) {
      if (auto self = weak.lock()) self->_tryToUpdate();
      return Value(true);
    };
    // Paging is checked when a drag ends rather than while it moves. Cancel counts too, since a
    // drag that is broken off can also have reached the end of the list.
    scroll->onTouch(T::Up, ended);
    scroll->onTouch(T::Cancel, ended);
  }
}

}  // namespace korvane
