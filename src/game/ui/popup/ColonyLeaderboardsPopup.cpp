/*
 * Shows ranked colonies in one column per period and fetches further pages as the player scrolls.
 * Answers arrive as events; onListReceived checks them, _fillPlayer and _fillTable store them by
 * tab and period, and _updateList rebuilds the column's list from the stored rows, adds the
 * player's own row and informs the adapter. _tryToUpdate then decides whether another page is
 * needed, with _fetching allowing one open request per board. Stored rows survive a tab change,
 * while the column lists hold the current tab only. The layout is built on the first show, and
 * _close is final.
 */
#include "game/ui/popup/ColonyLeaderboardsPopup.h"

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
#include "platform/core/Utf8.h"

namespace korvane {

using kelmora::Value;
using kelmora::nui::NUI;
using kelmora::nui::PanelPtr;
using T = kelmora::Touch::TYPE;

namespace {

kelmora::LoggerHandle log("korvane.ui.popup.ColonyLeaderboardsPopup");

// The names in an answer become map keys, so this check and knownTab keep an odd answer from
// creating boards that no column shows.
bool knownPeriod(const std::string& period) {
  return std::any_of(ColonyLeaderboardsPopup::PERIODS.begin(), ColonyLeaderboardsPopup::PERIODS.end(),
                     [&](const char* p) { return period == p; });
}

bool knownTab(const std::string& tab) {
  return tab == ColonyLeaderboardsPopup::TAB::global || tab == ColonyLeaderboardsPopup::TAB::city ||
         tab == ColonyLeaderboardsPopup::TAB::country;
}

Value tag(const std::string& text) { return Value::record({{"string", text}}); }
std::string text(const char* key, const char* def) { return kelmora::_T(key, def)->get(); }

// Without a world or a player the name is nil, and checkedName decides what stands in its place.
std::string shipName() {
  const auto& player = GameWorld::exists() ? GameWorld::instance().getPlayer() : nullptr;
  const Value name = player ? player->getShipConfig()["name"] : Value();
  return LeaderboardsPopupAdapter::checkedName(name);
}

// The scroll is 65 shorter than its column (750 - 685), which leaves a strip at the bottom, where
// the own row is aligned.
constexpr double COLUMN_W = 450, COLUMN_H = 750, LIST_H = 685;

}  // namespace

ColonyLeaderboardsPopup::ColonyLeaderboardsPopup() = default;

// The handler goes by plain pointer, as no shared pointer to this object can be had any more in
// its destructor. The view is still here only if _close did not run, since _close destroys and
// clears it.
ColonyLeaderboardsPopup::~ColonyLeaderboardsPopup() {
  kelmora::Events::instance().removeEventHandler(static_cast<kelmora::EventHandler*>(this));
  if (_view) _view->destroy();
}

// The limits count bytes, not characters. A text over MAX_CHAR_LENGHT is cut after the last whole
// character that ends within SHORTENED_BYTES, and the three dots come on top of that. A three-byte
// character starting one byte before the limit is left out whole, so the result never ends in half
// a character.
std::string ColonyLeaderboardsPopup::shorten(const std::string& text) {
  if (text.size() <= MAX_CHAR_LENGHT) return text;
  std::size_t cut = 0;
  for (std::size_t i = 0; i < text.size();) {
    // At least 1, so that the loop still moves on where the helper reports a length of 0.
    const std::size_t n = std::max<std::size_t>(kelmora::utf8SequenceAt(text, i), 1);
    if (i + n > SHORTENED_BYTES) break;
    i += n;
    cut = i;
  }
  return text.substr(0, cut) + "...";
}

// Builds a new row from the three fields the board uses; others are left behind. Nil means the row
// is dropped. A bad rank drops it because the rank is the key it is stored and ordered by, while
// name and goods just go through their checks.
Value ColonyLeaderboardsPopup::checkedRow(const Value& row) {
  if (!row.isTable()) return Value();
  const auto rank = LeaderboardsPopupAdapter::checkedRank(row["rank"]);
  if (!rank) {
    log->warn("Colony board row dropped, bad rank:", row["rank"]);
    return Value();
  }
  // The plain name stands in when colony_name is not a string.
  const Value name = row["colony_name"].isString() ? row["colony_name"] : row["name"];
  return Value::record({{"rank", *rank},
                        {"colony_name", LeaderboardsPopupAdapter::checkedName(name)},
                        {"goods", LeaderboardsPopupAdapter::checkedFigure(row["goods"])}});
}

// Separate from the constructor because _setupLayout calls sharedFrom(this), which needs an object
// already owned by a shared pointer. Later calls return at once, so show can call it each time.
void ColonyLeaderboardsPopup::initialize() {
  if (_initialized) return;
  _initialized = true;
  for (const char* tab : {TAB::city, TAB::country, TAB::global}) {
    for (const char* period : PERIODS) {
      // The lookup alone creates the empty board.
      _lists[{tab, period}];
      _fetching[{tab, period}] = false;
    }
  }
  // The adapters must exist before the layout, whose list views are described with them. Each one
  // reads the list of its own column, so changes to that list need a _reportChange.
  for (const char* period : PERIODS) {
    auto& c = _columns[period];
    c.adapter = std::make_shared<ColonyAdapter>();
    c.adapter->initialize(c.list);
  }
  _setupLayout();
}

// --- lookups --------------------------------------------------------------------------------------

ColonyLeaderboardsPopup::Column* ColonyLeaderboardsPopup::column(const std::string& period) {
  // Looks up without creating: an unknown period gives null, where the map's own index operator
  // would add a column that has no adapter.
  auto it = _columns.find(period);
  return it == _columns.end() ? nullptr : &it->second;
}
const ColonyLeaderboardsPopup::Column* ColonyLeaderboardsPopup::column(const std::string& period) const {
  auto it = _columns.find(period);
  return it == _columns.end() ? nullptr : &it->second;
}

const ColonyLeaderboardsPopup::Rows& ColonyLeaderboardsPopup::getRows(const std::string& tab, const std::string& period) const {
  // Static, so the returned reference stays valid when the board is unknown. getList does the
  // same.
  static const Rows none;
  auto it = _lists.find({tab, period});
  return it == _lists.end() ? none : it->second;
}

// Nil until an answer has carried the player's position for this board.
Value ColonyLeaderboardsPopup::getOwnEntry(const std::string& tab, const std::string& period) const {
  auto it = _player.find({tab, period});
  return it == _player.end() ? Value() : it->second;
}

bool ColonyLeaderboardsPopup::isFetching(const std::string& tab, const std::string& period) const {
  auto it = _fetching.find({tab, period});
  return it != _fetching.end() && it->second;
}

bool ColonyLeaderboardsPopup::isSpinnerShowing(const std::string& period) const {
  const auto* c = column(period);
  // The wanted state, not what is on screen: it may be true while the popup is hidden.
  return c && c->spinnerOn;
}

const LeaderboardList& ColonyLeaderboardsPopup::getList(const std::string& period) const {
  static const LeaderboardList none;
  const auto* c = column(period);
  return c ? *c->list : none;
}

std::shared_ptr<ColonyAdapter> ColonyLeaderboardsPopup::getAdapter(const std::string& period) const {
  const auto* c = column(period);
  return c ? c->adapter : nullptr;
}
// This and the panel getters below give null before the layout exists, after _close and for an
// unknown period.
PanelPtr ColonyLeaderboardsPopup::getColumn(const std::string& period) const {
  const auto* c = column(period);
  return c && _view ? c->panel : nullptr;
}
std::shared_ptr<kelmora::nui::ListView> ColonyLeaderboardsPopup::getListView(const std::string& period) const {
  const auto* c = column(period);
  return c && _view ? c->listView : nullptr;
}
PanelPtr ColonyLeaderboardsPopup::getScroll(const std::string& period) const {
  const auto* c = column(period);
  return c && _view ? c->scroll : nullptr;
}
PanelPtr ColonyLeaderboardsPopup::getMyStats(const std::string& period) const {
  const auto* c = column(period);
  return c && _view ? c->myStats : nullptr;
}
PanelPtr ColonyLeaderboardsPopup::getSpinner(const std::string& period) const {
  const auto* c = column(period);
  return c && _view ? c->spinner : nullptr;
}
PanelPtr ColonyLeaderboardsPopup::getContent(const std::string& period) const {
  const auto* c = column(period);
  return c && _view ? c->content : nullptr;
}
std::shared_ptr<kelmora::spine::SpineObject> ColonyLeaderboardsPopup::getFrameSkeleton() const {
  return _view ? UIHelper::skeletonOf(_view->find(Value("leaderboards_popup")).first) : nullptr;
}

// --- answers --------------------------------------------------------------------------------------

void ColonyLeaderboardsPopup::handleEvent(const std::string& event, const kelmora::Args& args) {
  if (event != EVENT) return;
  // An event without arguments becomes nil, which onListReceived ignores.
  onListReceived(args.empty() ? Value() : args[0]);
}

// Stores an answer under the board it names, which need not be the one on show: an answer for
// another tab is kept for later and leaves the visible columns alone. Answers that come before
// initialize or after _close are ignored.
void ColonyLeaderboardsPopup::onListReceived(const Value& data) {
  if (_closed || !_initialized || !data.isTable()) return;
  const Value type = data["location_type"];
  // A missing or empty location type counts as the global board. A missing period has no such
  // default and fails the check below.
  const std::string tab = type.isString() && !type.asString().empty() ? type.asString() : std::string(TAB::global);
  const std::string period = data["period"].isString() ? data["period"].asString() : std::string();
  if (!knownTab(tab) || !knownPeriod(period)) {
    log->warn("Colony board answer of an unknown board dropped:", data["location_type"], data["period"]);
    return;
  }
  // The order counts. The player's entry goes first because _fillTable rebuilds the list and reads
  // it. The fetching mark is cleared last, so that the _tryToUpdate inside that rebuild returns
  // early instead of asking for the next page at once.
  _fillPlayer(data["user_position"], tab, period);
  _fillTable(data["lb"], period, tab);
  _fetching[{tab, period}] = false;
  if (tab == _currentTab) _hideSpinner(period);
}

// Keeps the previous entry when the answer has no record. The name comes from the player's ship,
// not from the answer.
void ColonyLeaderboardsPopup::_fillPlayer(const Value& record, const std::string& tab, const std::string& period) {
  if (!record.isTable()) return;
  const auto rank = LeaderboardsPopupAdapter::checkedRank(record["rank"]);
  Value entry = Value::record({{"colony_name", shipName()},
                               {"goods", LeaderboardsPopupAdapter::checkedFigure(record["goods"])},
                               {"me", true}});
  // Without a valid rank the field stays unset, and _insertMe then reads the rank as 0, meaning
  // unranked.
  if (rank) entry.set("rank", *rank);
  _player[{tab, period}] = entry;
}

// Merges a page into the stored rows so that their ranks stay without gaps. Sorting comes first,
// since each row is tested against the last one stored: with 1 to 3 stored, a page of 5 and 4 is
// taken as 4, then 5, while unsorted the 5 would be dropped.
void ColonyLeaderboardsPopup::_fillTable(const Value& rows, const std::string& period, const std::string& tab) {
  std::vector<Value> page;
  if (const kelmora::Table* list = rows.tablePtr()) {
    for (const Value& row : list->arrayPart()) {
      Value checked = checkedRow(row);
      if (!checked.isNil()) page.push_back(checked);
    }
  }
  // Stable, so of two rows with the same rank the one later in the answer is stored last and wins.
  std::stable_sort(page.begin(), page.end(),
                   [](const Value& a, const Value& b) { return a["rank"].asNumber() < b["rank"].asNumber(); });
  Rows& stored = _lists[{tab, period}];
  for (const Value& row : page) {
    const auto rank = static_cast<long long>(row["rank"].asNumber());
    // Three cases pass: a known rank is refreshed, an empty board takes any first rank, and
    // otherwise only the next rank is added. After 1 to 3, rank 4 fits and rank 6 is dropped.
    if (stored.count(rank) || stored.empty() || rank == stored.rbegin()->first + 1) {
      stored[rank] = row;
    } else {
      log->debug("Colony board row out of rank order dropped:", rank);
    }
  }
  if (tab == _currentTab) _updateList(stored, period, tab);
}

// --- the columns ----------------------------------------------------------------------------------

void ColonyLeaderboardsPopup::_setTab(const std::string& tab) {
  if (tab == _currentTab) return;
  // The spinners go on before the lists are rebuilt, because _tryToUpdate may turn one off again
  // for a board that needs no fetch. The current tab is also set before that, as _tryToUpdate
  // reads it.
  _showSpinner();
  _currentTab = tab;
  for (const char* period : PERIODS) _updateList(_lists[{tab, period}], period, tab);
  // The frame's animations for the tabs carry the tabs' own names.
  if (auto s = getFrameSkeleton()) s->setAnimation(tab, true, 2);
}

// Rebuilds the column's list from scratch, which also removes an old spinner row and an old own
// row. Counting starts at the first stored rank, not at 1, so a board that begins at 40 still
// shows.
void ColonyLeaderboardsPopup::_updateList(const Rows& rows, const std::string& period, const std::string& tab) {
  auto* c = column(period);
  if (!c) return;
  c->list->clear();
  long long expected = rows.empty() ? 0 : rows.begin()->first;
  for (const auto& [rank, row] : rows) {
    if (rank != expected) break;  // stops at the first missing rank
    // A copy, because _insertMe may mark the row as the player's and rename it, and the stored row
    // should stay as received.
    c->list->push_back(LeaderboardEntry::of(kelmora::_::deepcopy(row)));
    ++expected;
  }
  // The own row goes in before the adapter hears of the change, so that one report covers both.
  _insertMe(getOwnEntry(tab, period), period);
  c->adapter->_reportChange();
  _tryToUpdate(period);
}

// Places the player in the list where the rank allows it. An empty list takes the entry even
// without a rank. Otherwise a loaded row with the same rank is marked, or the entry is appended if
// it comes right after the last row: with rows up to 50, rank 51 is appended, while rank 70
// appears only in the separate own row below.
void ColonyLeaderboardsPopup::_insertMe(const Value& entry, const std::string& period) {
  auto* c = column(period);
  if (!c || !entry.isTable()) return;
  auto& list = *c->list;
  const long long own = entry["rank"].isNumber() ? static_cast<long long>(entry["rank"].asNumber()) : 0;
  if (list.empty()) {
    list.push_back(LeaderboardEntry::of(entry));
  } else {
    auto mine = std::find_if(list.begin(), list.end(),
                             [own](const LeaderboardEntry& e) { return own > 0 && e.isRow() && e.rank() == own; });
    if (mine != list.end()) {
      // The loaded row is the player's: it shows in the own look, under the ship's name.
      mine->row.set("me", true);
      mine->row.set("colony_name", entry["colony_name"]);
    } else if (own > 0 && list.back().rank() + 1 == own) {
      list.push_back(LeaderboardEntry::of(entry));
    }
  }
  _updateMyStats(entry, period);
}

// Adds a loading row at the end while a further page is on its way. An empty list or a column
// under its overlay spinner gets none, since the overlay already shows the wait. The check of the
// last entry prevents two in a row.
void ColonyLeaderboardsPopup::_insertFetcher(const std::string& period) {
  auto* c = column(period);
  if (!c || c->list->empty() || c->spinnerOn) return;
  if (c->list->back().kind != LeaderboardEntry::Kind::Spinner) c->list->push_back(LeaderboardEntry::spinner());
  c->adapter->_reportChange();
}

// Asks for the next page if the column is empty, or if it holds at least PAGE_SIZE entries and its
// last one is in view. A shorter list is taken as the whole board. If nothing is to be fetched,
// the overlay spinner goes off.
void ColonyLeaderboardsPopup::_tryToUpdate(const std::string& period) {
  auto* c = column(period);
  if (_closed || !_view || !c || _currentTab.empty() || isFetching(_currentTab, period)) return;
  // The city and country boards need the player's place, which is never known.
  if (_currentTab != TAB::global) return;
  // Without a list view this is 0, which counts as the end being in view.
  const double last = c->listView ? c->listView->getRangeOfVisibleIndexes().second : 0;
  const auto count = c->list->size();
  // A view with nothing in its window counts as showing its last entry.
  const bool lastInView = last < 1 || last >= static_cast<double>(count);
  if (count == 0 || (count >= static_cast<std::size_t>(PAGE_SIZE) && lastInView)) {
    // Marked before the query, so that further touches can't ask for the same page twice.
    _fetching[{_currentTab, period}] = true;
    _insertFetcher(period);
    const Rows& stored = _lists[{_currentTab, period}];
    // Taken from the stored rows, not from the list on show, which may also hold the own row and a
    // loading row. After rank 50 the next page starts at 51; an empty board starts at 1.
    const long long position = stored.empty() ? 1 : std::max(0LL, stored.rbegin()->first) + 1;
    if (auto* sync = GameWorld::exists() ? GameWorld::instance().getSyncRequests() : nullptr) {
      sync->queryColonyLeaderboards(Value(position), Value(PAGE_SIZE), Value(period), Value(), Value());
    }
  } else {
    _hideSpinner(period);
  }
}

// An empty period means all columns; _hideSpinner works the same way.
void ColonyLeaderboardsPopup::_showSpinner(const std::string& period) {
  if (!period.empty()) return _toggleSpinner(true, period);
  for (const char* p : PERIODS) _toggleSpinner(true, p);
}

void ColonyLeaderboardsPopup::_hideSpinner(const std::string& period) {
  if (!period.empty()) return _toggleSpinner(false, period);
  for (const char* p : PERIODS) _toggleSpinner(false, p);
}

void ColonyLeaderboardsPopup::_toggleSpinner(bool on, const std::string& period) {
  auto* c = column(period);
  if (!c) return;
  // Recorded even while nothing can be drawn; show applies it to every column later.
  c->spinnerOn = on;
  _applySpinner(*c);
}

void ColonyLeaderboardsPopup::_applySpinner(Column& c) {
  // A child shows and hides only while its tree shows; the state waits for the next show.
  if (!_view || !_view->isShowing()) return;
  // Acts only on a difference, so a panel already in the wanted state gets no second show or hide.
  auto toggle = [](const PanelPtr& panel, bool visible) {
    if (!panel) return;
    if (visible && !panel->isShowing()) panel->show();
    if (!visible && panel->isShowing()) panel->hide();
  };
  // Overlay and content exclude each other, so old rows never show beneath the spinner.
  toggle(c.spinner, c.spinnerOn);
  toggle(c.content, !c.spinnerOn);
}

// Does nothing until the own row and its skeleton exist. The text comes from the same rowText as
// the adapter offers for rows.
void ColonyLeaderboardsPopup::_updateMyStats(const Value& entry, const std::string& period) {
  auto* c = column(period);
  auto s = c ? UIHelper::skeletonOf(c->myStats) : nullptr;
  if (!s) return;
  s->setString("USERNAME", Value(LeaderboardsPopupAdapter::plainText(ColonyAdapter::rowText(entry))));
  s->setString("AMOUNT", LeaderboardsPopupAdapter::figure(entry["goods"]));
  s->update(0);
}

// --- the window -----------------------------------------------------------------------------------

void ColonyLeaderboardsPopup::show(const kelmora::platform::gfx::LayerPtr& layer, const Value&) {
  if (_closed) return;
  initialize();
  if (!_view) return;
  kelmora::Analytics::instance().crashlyticsLog("opening ColonyLeaderboardsPopup");
  // Listening starts before the first _setTab sends its queries and ends in hide, so answers are
  // taken only while the popup is open.
  kelmora::Events::instance().addEventHandler(std::static_pointer_cast<kelmora::EventHandler>(sharedFrom(this)));
  _view->show(layer);
  _showing = true;
  // Spinner changes made while the tree was hidden were only recorded, so they are applied now.
  for (auto& [period, c] : _columns) _applySpinner(c);
  kelmora::AudioService::instance().playSound("popup_open");
  if (!_shownOnce) {
    // The first show picks the global tab, which fills the columns and starts their first fetch.
    _shownOnce = true;
    _setTab(TAB::global);
  } else {
    _setTab(_currentTab);
  }
}

void ColonyLeaderboardsPopup::hide() {
  kelmora::Events::instance().removeEventHandler(static_cast<kelmora::EventHandler*>(this));
  if (_view) _view->hide();
  _showing = false;
}

bool ColonyLeaderboardsPopup::handleTouch(const kelmora::TouchPtr& touch) { return _view && _view->handleTouch(touch); }

// Final: once _closed is set, show, answers and fetches all return early. It is set first so that
// a second call on the way out does nothing.
void ColonyLeaderboardsPopup::_close() {
  if (_closed) return;
  _closed = true;
  // The popup stack may hold the last reference; this one keeps the object alive to the end of the
  // method.
  const auto self = sharedFrom(this);
  if (GameWorld::exists()) {
    if (const auto& popups = GameWorld::instance().getPopupController()) popups->remove(self);
  }
  // Covers the case where removal from the stack has not already hidden the popup.
  if (_showing) hide();
  if (_view) _view->destroy();
  _view.reset();
  for (auto& [period, c] : _columns) {
    // The columns hold their own references to the panels, so clearing the view alone would not
    // let them go.
    c.panel = c.content = c.scroll = c.myStats = c.spinner = nullptr;
    c.listView = nullptr;
  }
}

// --- the layout -----------------------------------------------------------------------------------

Value ColonyLeaderboardsPopup::_createSpinner() {
  return Value::record({{"id", "spinner_overlay"},
                        {"size", Value::list({COLUMN_W, COLUMN_H})},
                        {"priority", 5},
                        {"flags", NUI::Flags::TouchBlock},
                        {"spine", Value::record({{"file", LeaderboardsPopupAdapter::SPINNER_SKELETON}, {"scale", 0.7}})}});
}

// Describes one column: the scrolled list inside a content panel, with the spinner overlay beside
// it. Content and overlay are siblings so that _applySpinner can show one and hide the other.
Value ColonyLeaderboardsPopup::_createLeaderboard(const std::string& period) {
  const auto& c = _columns[period];
  Value listView = Value::record({{"id", "listview"},
                                  {"type", "ListView"},
                                  {"flow", NUI::Flow::Down},
                                  {"align", NUI::Align::Top},
                                  {"adapter", Value(std::static_pointer_cast<kelmora::nui::Adapter>(c.adapter))}});
  Value scroll = Value::record({{"id", "scroll_" + period},
                                {"type", "Scroll"},
                                {"direction", NUI::Direction::Vertical},
                                {"clipping", true},
                                {"align", NUI::Align::Top},
                                {"priority", 2},
                                {"size", Value::list({COLUMN_W, LIST_H})},
                                {"children", Value::list({listView})}});
  Value content = Value::record({{"id", "leaderboards_item"},
                                 {"size", Value::list({COLUMN_W, COLUMN_H})},
                                 {"children", Value::list({scroll})}});
  return Value::record({{"id", period},
                        {"size", Value::list({COLUMN_W, COLUMN_H})},
                        {"children", Value::list({content, _createSpinner()})}});
}

void ColonyLeaderboardsPopup::_createLayout() {
  Value frame = Value::record(
      {{"id", "leaderboards_popup"},
       {"size", Value::list({1600, 950})},
       {"flags", NUI::Flags::TouchBlock},
       {"spine", Value::record({{"file", FRAME_SKELETON},
                                {"flags", int(kelmora::spine::SpineObject::DefaultShowHide)},
                                {"animations", Value::record({{"show", "appear"}, {"hide", "disappear"}})},
                                {"tags", Value::record({{"TITLE", tag(text("LB_COLONY_TITLE", "Colony Leaderboards"))},
                                                        {"SUBTITLE", tag(text("LB_COLONY_SUBTITLE", "Goods produced"))},
                                                        {"TIME_ALL", tag(text("LB_TIME_ALL", "ALL"))},
                                                        {"TIME_MONTH", tag(text("LB_TIME_MONTH", "Month"))},
                                                        {"TIME_WEEK", tag(text("LB_TIME_WEEK", "Week"))},
                                                        // The place's names; the place is never known.
                                                        {"TAB_COUNTRY", tag("")},
                                                        {"TAB_CITY", tag("")}})},
                                {"touch", Value::record({{"close_click", Value::record({{"sound", "click"}})}})}})}});
  Value columns = Value::table();
  for (const char* period : PERIODS) columns.append(_createLeaderboard(period));
  Value board = Value::record({{"id", "leaderboards"},
                               {"type", "List"},
                               {"direction", NUI::Direction::Horizontal},
                               {"gap", 25},
                               {"pos", Value::list({0, -40})},
                               {"priority", 2},
                               {"children", columns}});
  _view = NUI::create(Value::record({{"id", "colony_leaderboards_root"},
                                     {"priority", 50},
                                     {"size", NUI::ScreenSize()},
                                     {"scaler", NUI::Scaler::Popups},
                                     {"children", Value::list({frame, board, UIHelper::underlayer()})}}));
  for (const char* period : PERIODS) {
    auto& c = _columns[period];
    c.panel = _view->find(Value(period)).first;
    if (!c.panel) continue;
    // Searched from the column's own panel, as these ids repeat in every column and a search from
    // the root could not tell them apart.
    c.content = c.panel->find(Value("leaderboards_item")).first;
    c.scroll = c.panel->find(Value(std::string("scroll_") + period)).first;
    c.listView = std::dynamic_pointer_cast<kelmora::nui::ListView>(c.panel->find(Value("listview")).first);
    c.spinner = c.panel->find(Value("spinner_overlay")).first;
    // The own row, made apart from the description: the same skeleton as the rows.
    c.myStats = ColonyAdapter::createItemPanel("my_element", "state_bottom", false, NUI::Align::Bottom);
    if (c.content) {
      c.content->add(c.myStats);
    }
  }
}

// Builds the panels first, then attaches the handlers to what the search finds. They hold weak
// pointers, because the view belongs to this object and strong ones would keep both alive.
void ColonyLeaderboardsPopup::_setupLayout() {
  _createLayout();
  for (auto& [period, c] : _columns) c.adapter->_reportChange();
  std::weak_ptr<ColonyLeaderboardsPopup> weak = sharedFrom(this);
  auto close = [weak](const kelmora::TouchPtr&) {
    if (auto self = weak.lock()) self->_close();
    return Value(true);
  };
  if (auto frame = _view->find(Value("leaderboards_popup")).first; frame && frame->getSpine()) {
    frame->getSpine()->onTouch("close_click", Value(), Value(), close);
  }
  // A tap outside the frame and the columns.
  _view->onTouch(close);
  if (auto under = _view->find(Value("underlayer")).first) under->onTouch(close);
  for (const char* period : PERIODS) {
    auto scroll = getScroll(period);
    if (!scroll) continue;
    const std::string p = period;
    auto ended = [weak, p](const kelmora::TouchPtr&) {
      if (auto self = weak.lock()) self->_tryToUpdate(p);
      return Value(true);
    };
    // Both ways a touch can end lead to the check for the next page, so a cancelled drag that
    // reached the last row still loads more.
    scroll->onTouch(T::Up, ended);
    scroll->onTouch(T::Cancel, ended);
  }
}

}  // namespace korvane
