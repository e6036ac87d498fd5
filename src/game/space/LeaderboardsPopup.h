#pragma once
// The PvP leaderboards, until their popup arrives: a stand-in popup under its name that already
// asks for and keeps the rows. Its tabs are "global", "friends" and "local"; each asks the server
// for PAGE_SIZE rows at a time and is filled from the "leaderboard" event that answers.
//
// Rows come from the server about other players, so each is checked: a row whose rank is not a
// whole number of 0 or more is dropped; rows are kept by rank (a later row of the same rank
// replaces the earlier); names are cut to MAX_NAME_BYTES without splitting a character, with
// invalid UTF-8 replaced, and shown as plain text, never as markup.

#include <map>
#include <memory>
#include <string>

#include "game/ui/popups/StandInPopup.h"
#include "kelmora/foundation/events/Events.h"

namespace korvane {

class LeaderboardsPopup : public kelmora::Object, public StandInPopup, public kelmora::EventHandler {
  KEL_CLASS(LeaderboardsPopup, "korvane.ui.popup.LeaderboardsPopup", kelmora::Object)
 public:
  static constexpr const char* EVENT = "leaderboard";
  static constexpr int PAGE_SIZE = 20;
  static constexpr std::size_t MAX_NAME_BYTES = 64;
  struct TABS {
    static constexpr const char* Global = "global";
    static constexpr const char* Friends = "friends";
    static constexpr const char* Local = "local";
  };
  struct Row {
    // Cut and made valid; shown through rowLabel.
    std::string name;
    double wins = 0;
    double rating = 0;
  };
  using Rows = std::map<long long, Row>;

  // Registers for the answers and asks for the first page of the global tab.
  static std::shared_ptr<LeaderboardsPopup> create();
  LeaderboardsPopup();
  ~LeaderboardsPopup() override;

  // Switches to a known tab and asks for its first page when it has no rows yet.
  void setTab(const std::string& tab);
  const std::string& getTab() const { return _tab; }
  // Asks for the page after the rows the current tab holds.
  void nextPage();
  const Rows& getRows(const std::string& tab) const;
  // The player's own row of a tab's last answer ({rank, wins, rating}), nil before one.
  const kelmora::Value& getOwnRow(const std::string& tab) const;
  void handleEvent(const std::string& event, const kelmora::Args& args) override;

  // A row as its line shows it: the rank and the name as plain text.
  static std::string rowLabel(long long rank, const Row& row);
  // One answer's rows, checked as above, added to `rows`.
  static void addRows(Rows& rows, const kelmora::Value& list);

 protected:
  kelmora::ObjectPtr asObject() override { return sharedFrom(this); }

 private:
  void query(const std::string& tab, double position);

  std::string _tab = TABS::Global;
  std::map<std::string, Rows> _rows;
  std::map<std::string, kelmora::Value> _own;
  bool _registered = false;
};

}  // namespace korvane
