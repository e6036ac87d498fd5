#pragma once
// The PvP leaderboards: players ranked by their PvP rating ("BP"), loaded from the server in pages
// of PAGE_SIZE, with the player's own entry pinned in a row below the list. It opens on the
// worldwide tab; the friends' and local tabs keep their own rows and own entry but nothing
// switches to them.
//
// Paging: a page is asked for while the list holds fewer than FETCH_BELOW entries, or when a touch
// on the list ends with its last entry in view; one request per tab at a time. A page is cut at
// the first row without rating, and rows must follow the stored ones in rank order. The own entry
// flags its row when loaded, follows the last row when it is the next rank, or comes after the
// separator "..." when it is further down.
//
// Rows come from other players: a row whose rank is not a whole number of 0 or more is dropped,
// rows are kept by rank, names are cut to 64 bytes without splitting a character (invalid UTF-8
// replaced) and drawn as plain text.

#include <map>
#include <memory>
#include <string>

#include "game/ui/Window.h"
#include "game/ui/popups/adapters/LeaderboardsPopupAdapter.h"
#include "kelmora/foundation/events/Events.h"
#include "platform/core/Object.h"

namespace kelmora::spine {
class SpineObject;
}
namespace kelmora::nui {
class Scroll;
}

namespace korvane {

class LeaderboardsPopup : public kelmora::Object, public Window, public kelmora::EventHandler {
  KEL_CLASS(LeaderboardsPopup, "korvane.ui.popup.LeaderboardsPopup", kelmora::Object)
 public:
  static constexpr const char* EVENT = "leaderboard";
  static constexpr int PAGE_SIZE = 20;
  static constexpr std::size_t FETCH_BELOW = 10;
  static constexpr const char* FRAME_SKELETON = "ui/popups/leaderboards.json";
  struct TAB {
    static constexpr const char* friends_lb = "friends";
    static constexpr const char* global_lb = "global";
    static constexpr const char* local_lb = "local";
  };
  // A tab's stored rows by rank.
  using Rows = std::map<long long, kelmora::Value>;

  // A new popup, initialized.
  static std::shared_ptr<LeaderboardsPopup> create();
  ~LeaderboardsPopup() override;
  // Builds the stored lists, the adapter and the layout.
  void initialize();

  void show(const kelmora::platform::gfx::LayerPtr& layer, const kelmora::Value& args = {}) override;
  void hide() override;
  bool handleTouch(const kelmora::TouchPtr& touch) override;
  std::optional<bool> isShowing() const override { return _showing; }
  // Reacts to "leaderboard" only.
  void handleEvent(const std::string& event, const kelmora::Args& args) override;
  // Takes in one answer page ({filter, player, list}).
  void onListReceived(const kelmora::Value& data);
  // What the end of a touch on the list's scroll area does: asks for the next page when due.
  void onListTouchEnded() { _tryToUpdate(); }

  const std::string& getTab() const { return _currentTab; }
  const Rows& getRows(const std::string& tab) const;
  // The own entry of a tab, nil before an answer carried one.
  kelmora::Value getOwnEntry(const std::string& tab) const;
  bool isFetching(const std::string& tab) const;
  bool isSpinnerShowing() const { return _spinnerOn; }
  bool isClosed() const { return _closed; }
  const LeaderboardList& getList() const { return *_list; }
  const std::shared_ptr<LeaderboardsPopupAdapter>& getAdapter() const { return _adapter; }
  std::shared_ptr<kelmora::nui::ListView> getListView() const;
  std::shared_ptr<kelmora::nui::Scroll> getScroll() const;
  kelmora::nui::PanelPtr getFrame() const;
  kelmora::nui::PanelPtr getMyElement() const;
  kelmora::nui::PanelPtr getSpinner() const;
  std::shared_ptr<kelmora::spine::SpineObject> getFrameSkeleton() const;
  std::shared_ptr<kelmora::spine::SpineObject> getMyElementSkeleton() const;

  // A row of the server checked as above, or nil.
  static kelmora::Value checkedRow(const kelmora::Value& row);

 private:
  LeaderboardsPopup() = default;
  void _setTab(const std::string& tab);
  Rows& _getCurrentList(const std::string& tab);
  void _fillPlayer(const kelmora::Value& record, const std::string& tab);
  void _fillTable(const kelmora::Value& rows, const std::string& tab);
  void _updateList(const Rows& rows);
  void _insertMe(const kelmora::Value& entry);
  void _insertFetcher();
  void _tryToUpdate(std::string tab = {});
  void _showSpinner();
  void _hideSpinner();
  void _applySpinner();
  void _updateMyElement(const kelmora::Value& entry);
  void _close();
  void _setupLayout();
  void _createLayout();
  kelmora::Value _createSpinner();

  std::map<std::string, Rows> _rows;
  std::map<std::string, kelmora::Value> _player;
  std::map<std::string, bool> _fetching;
  std::shared_ptr<LeaderboardList> _list = std::make_shared<LeaderboardList>();
  std::shared_ptr<LeaderboardsPopupAdapter> _adapter;
  std::string _currentTab;
  bool _showing = false;
  bool _shownOnce = false;
  bool _spinnerOn = false;
  bool _closed = false;
};

}  // namespace korvane
