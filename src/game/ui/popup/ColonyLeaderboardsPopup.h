#pragma once
// The colony leaderboards: colonies ranked by the goods they produced, in three columns side by
// side (all time, this month, this week). Each column loads its rows from the server in pages of
// PAGE_SIZE on its own and pins the player's own entry in a row at its bottom. It opens on the
// worldwide tab; the city and country tabs need the player's place, which is never known, so they
// stay empty.
//
// Paging, per column: a page is asked for when the column is empty, or when it holds at least
// PAGE_SIZE entries and a touch on it ends with its last entry in view; one request per column at
// a time, so a short page ends the column. Rows must follow the stored ones in rank order; none is
// cut, and there is no separator: an own rank beyond the loaded rows shows only in the own row.
//
// Rows come from other players: a row whose rank is not a whole number of 0 or more is dropped,
// rows are kept by rank, names are cut to 64 bytes without splitting a character and drawn as
// plain text.

#include <array>
#include <map>
#include <memory>
#include <string>

#include "game/ui/Window.h"
#include "game/ui/popups/adapters/ColonyAdapter.h"
#include "kelmora/foundation/events/Events.h"
#include "platform/core/Object.h"

namespace kelmora::spine {
class SpineObject;
}

namespace korvane {

class ColonyLeaderboardsPopup : public kelmora::Object, public Window, public kelmora::EventHandler {
  KEL_CLASS(ColonyLeaderboardsPopup, "korvane.ui.popup.ColonyLeaderboardsPopup", kelmora::Object)
 public:
  static constexpr const char* EVENT = "colony_leaderboard";
  static constexpr int PAGE_SIZE = 20;
  static constexpr const char* FRAME_SKELETON = "ui/popups/leaderboards_production.json";
  static constexpr std::size_t MAX_CHAR_LENGHT = 14;
  // Kept of a text longer than MAX_CHAR_LENGHT, before the "...".
  static constexpr std::size_t SHORTENED_BYTES = 11;
  struct DATE_FILTER {
    static constexpr const char* total = "total";
    static constexpr const char* month = "month";
    static constexpr const char* week = "week";
  };
  // The periods in column order, left to right.
  static constexpr std::array<const char*, 3> PERIODS{DATE_FILTER::total, DATE_FILTER::month, DATE_FILTER::week};
  struct TAB {
    static constexpr const char* city = "city";
    static constexpr const char* country = "country";
    static constexpr const char* global = "global";
  };
  using Rows = std::map<long long, kelmora::Value>;

  ColonyLeaderboardsPopup();
  ~ColonyLeaderboardsPopup() override;
  // Builds the stored lists, the adapters and the layout; the first show does it when not done.
  void initialize();

  void show(const kelmora::platform::gfx::LayerPtr& layer, const kelmora::Value& args = {}) override;
  void hide() override;
  bool handleTouch(const kelmora::TouchPtr& touch) override;
  std::optional<bool> isShowing() const override { return _showing; }
  // Reacts to "colony_leaderboard" only.
  void handleEvent(const std::string& event, const kelmora::Args& args) override;
  // Takes in one answer page ({location_type, period, user_position, lb}).
  void onListReceived(const kelmora::Value& data);
  // What the end of a touch on a column's scroll area does.
  void onColumnTouchEnded(const std::string& period) { _tryToUpdate(period); }

  // A text longer than MAX_CHAR_LENGHT bytes as its first SHORTENED_BYTES bytes and "...", never
  // splitting a character; a shorter one as it is.
  static std::string shorten(const std::string& text);
  // A row of the server checked as above, or nil.
  static kelmora::Value checkedRow(const kelmora::Value& row);

  const std::string& getTab() const { return _currentTab; }
  const Rows& getRows(const std::string& tab, const std::string& period) const;
  kelmora::Value getOwnEntry(const std::string& tab, const std::string& period) const;
  bool isFetching(const std::string& tab, const std::string& period) const;
  bool isSpinnerShowing(const std::string& period) const;
  bool isClosed() const { return _closed; }
  const LeaderboardList& getList(const std::string& period) const;
  std::shared_ptr<ColonyAdapter> getAdapter(const std::string& period) const;
  kelmora::nui::PanelPtr getColumn(const std::string& period) const;
  std::shared_ptr<kelmora::nui::ListView> getListView(const std::string& period) const;
  kelmora::nui::PanelPtr getScroll(const std::string& period) const;
  kelmora::nui::PanelPtr getMyStats(const std::string& period) const;
  kelmora::nui::PanelPtr getSpinner(const std::string& period) const;
  kelmora::nui::PanelPtr getContent(const std::string& period) const;
  std::shared_ptr<kelmora::spine::SpineObject> getFrameSkeleton() const;

 private:
  struct Column {
    std::shared_ptr<LeaderboardList> list = std::make_shared<LeaderboardList>();
    std::shared_ptr<ColonyAdapter> adapter;
    kelmora::nui::PanelPtr panel, content, scroll, myStats, spinner;
    std::shared_ptr<kelmora::nui::ListView> listView;
    bool spinnerOn = false;
  };
  using Key = std::pair<std::string, std::string>;  // tab, period

  void _setTab(const std::string& tab);
  void _fillPlayer(const kelmora::Value& record, const std::string& tab, const std::string& period);
  void _fillTable(const kelmora::Value& rows, const std::string& period, const std::string& tab);
  void _updateList(const Rows& rows, const std::string& period, const std::string& tab);
  void _insertMe(const kelmora::Value& entry, const std::string& period);
  void _insertFetcher(const std::string& period);
  void _tryToUpdate(const std::string& period);
  void _showSpinner(const std::string& period = {});
  void _hideSpinner(const std::string& period = {});
  void _toggleSpinner(bool on, const std::string& period);
  void _applySpinner(Column& column);
  void _updateMyStats(const kelmora::Value& entry, const std::string& period);
  void _close();
  void _setupLayout();
  void _createLayout();
  kelmora::Value _createLeaderboard(const std::string& period);
  kelmora::Value _createSpinner();
  Column* column(const std::string& period);
  const Column* column(const std::string& period) const;

  std::map<Key, Rows> _lists;
  std::map<Key, kelmora::Value> _player;
  std::map<Key, bool> _fetching;
  std::map<std::string, Column> _columns;
  std::string _currentTab;
  bool _initialized = false;
  bool _showing = false;
  bool _shownOnce = false;
  bool _closed = false;
};

}  // namespace korvane
