#pragma once
// The rows of a leaderboard's list view. The popup that owns the adapter keeps the display list
// and shares it: rows of players (the player's own flagged `me`) and two markers, the separator
// before an own entry far below the loaded rows and the loading row at the end. A marker is an
// entry kind of its own, so no row from the server can pass for one.
//
// Names come from other players: they are drawn as plain text, never read as colour markup.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kelmora/ui/nui/panels/ListView.h"
#include "platform/core/Value.h"

namespace korvane {

// One entry of a display list.
struct LeaderboardEntry {
  enum class Kind { Row, Missing, Spinner };
  Kind kind = Kind::Row;
  // For a row: the checked record (`rank`, the texts and figures of its board, `me`).
  kelmora::Value row;

  static LeaderboardEntry of(kelmora::Value row) { return {Kind::Row, std::move(row)}; }
  static LeaderboardEntry missing() { return {Kind::Missing, {}}; }
  static LeaderboardEntry spinner() { return {Kind::Spinner, {}}; }
  bool isRow() const { return kind == Kind::Row; }
  bool isMe() const { return isRow() && row["me"].truthy(); }
  // The row's rank; 0 for a marker or a row without one.
  long long rank() const;
};
using LeaderboardList = std::vector<LeaderboardEntry>;

class LeaderboardsPopupAdapter : public kelmora::nui::Adapter {
  KEL_CLASS(LeaderboardsPopupAdapter, "korvane.ui.popups.adapters.LeaderboardsPopupAdapter", kelmora::nui::Adapter)
 public:
  struct TYPES {
    static constexpr const char* PLAYER_ITEM = "player";
    static constexpr const char* MY_ITEM = "me";
    static constexpr const char* MISSING = "missing";
    static constexpr const char* SPINNER = "spinner";
  };
  static constexpr const char* ITEM_SKELETON = "ui/popups/leaderboards_item.json";
  static constexpr const char* SEPARATOR_SKELETON = "ui/popups/leaderboards_item_separator.json";
  static constexpr const char* SPINNER_SKELETON = "ui/main_screen/spinner.json";
  static constexpr double WIDTH = 1000, HEIGHT = 100;

  // `list` is the popup's display list, changed in place by the popup.
  void initialize(std::shared_ptr<LeaderboardList> list) { _list = std::move(list); }
  using kelmora::nui::Adapter::initialize;

  kelmora::Value getType(int index) override;
  std::pair<double, double> getSize(const kelmora::Value& type) override;
  int getCount() override { return _list ? static_cast<int>(_list->size()) : 0; }
  // Builds the panel of the entry's kind, or refills a parked one; the skeleton is brought up to
  // date at once, so new texts show in the same frame.
  kelmora::nui::PanelPtr getPanel(int index, const kelmora::nui::PanelPtr& panel) override;

  const std::shared_ptr<LeaderboardList>& getList() const { return _list; }
  // Another player's text as a text box shows it: markup is shown as typed.
  static std::string plainText(const std::string& text);
  // A figure of a row as shown: a finite number, or "".
  static kelmora::Value figure(const kelmora::Value& v);
  // The checks of rows from other players: a rank is a whole number of 0 or more (nothing
  // otherwise); a name is valid UTF-8 of at most MAX_NAME_BYTES, cut on a character boundary
  // ("" for anything but a text).
  static constexpr std::size_t MAX_NAME_BYTES = 64;
  static std::optional<long long> checkedRank(const kelmora::Value& rank);
  static std::string checkedName(const kelmora::Value& name);
  // A figure kept only when it is a finite number.
  static kelmora::Value checkedFigure(const kelmora::Value& v);

 protected:
  virtual void _updateItem(const kelmora::nui::PanelPtr& panel, const kelmora::Value& row, const std::string& kind);
  virtual kelmora::nui::PanelPtr _createItem(const kelmora::Value& row, int index);
  kelmora::nui::PanelPtr _createSeparator();
  kelmora::nui::PanelPtr _createSpinner();
  const LeaderboardEntry* entry(int index) const;

  std::shared_ptr<LeaderboardList> _list;
};

}  // namespace korvane
