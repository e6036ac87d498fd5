#pragma once
// The colony-leaderboard side of the sync controller: it sends the colony's goods to the server's
// log, asks for pages of the colony boards, and passes each board's answer on as the game event
// "colony_leaderboard" (the colony leaderboards popup listens), with other players' texts made fit
// to show.

#include "platform/core/Value.h"

namespace korvane {

class SyncController;

class ColonySync {
 public:
  struct EVENTS {
    static constexpr const char* LeaderboardsReceived = "colony_leaderboard";
  };
  // Other players' texts on a board, and the texts the server takes, in bytes.
  static constexpr std::size_t MAX_TEXT_BYTES = 64;

  explicit ColonySync(SyncController& sync) : _sync(&sync) {}
  SyncController& sync() const { return *_sync; }

  // "logColonyGoods" {colonists 5, colony_name, date_month, date_week, goods_total, goods_month,
  // goods_week, city, country}: a missing place as "", texts made valid UTF-8 of at most 64 bytes
  // and figures that are no finite number of 0 or more as 0, as the server takes them.
  void logColonyGoods(const kelmora::Value& name, double month, double week, double totalGoods, double monthGoods,
                      double weekGoods, const kelmora::Value& city, const kelmora::Value& country) const;
  // "getColonyLeaderboard" from `position` (1 for the first page), `limit` rows; period "all" when
  // none, else "total", "month" or "week"; location type "country" or "city" with its name, or
  // none for the worldwide board.
  void queryColonyLeaderboards(const kelmora::Value& position, const kelmora::Value& limit, const kelmora::Value& period,
                               const kelmora::Value& locationType, const kelmora::Value& locationName) const;
  void onLogColonyGoods(const kelmora::Value& answer) const;
  // Fires "colony_leaderboard" with the answer: `lb` rows that are records, each `colony_name`
  // (`name` when absent) and any city or country cut and mended; another answer is logged and
  // dropped.
  void onColonyLeaderboards(const kelmora::Value& answer) const;

 private:
  SyncController* _sync;
};

}  // namespace korvane
