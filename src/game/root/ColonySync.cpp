/*
 * Passes a colony's goods figures and leaderboard queries to the game client, and turns a
 * leaderboard answer into an event. Both requests return quietly while the controller has no
 * client. Names and places go through one text limiter on the way out and again on the way in, so
 * listeners get bounded strings.
 */
#include "game/root/ColonySync.h"

#include <cmath>

#include "game/root/SyncController.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/network/GameClient.h"
#include "platform/core/Utf8.h"
#include "kelmora/foundation/tools/TableHelpers.h"

namespace korvane {

using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.ColonySync");

// Anything that is no string, nil included, is handled as empty text, so a caller that must keep a
// field absent has to test for nil first.
Value text(const Value& v) { return Value(kelmora::shownText(v.isString() ? v.asString() : "", ColonySync::MAX_TEXT_BYTES)); }
// NaN, infinities and negatives become 0: -3 gives 0, 12.5 stays 12.5.
double figure(double v) { return std::isfinite(v) && v > 0 ? v : 0; }
}  // namespace

void ColonySync::logColonyGoods(const Value& name, double month, double week, double totalGoods, double monthGoods,
                                double weekGoods, const Value& city, const Value& country) const {
  const auto& client = _sync->getClient();
  if (!client) return;
  client->logColonyGoods(Value::record({{"colonists", 5},
                                        {"colony_name", text(name)},
                                        {"date_month", month},
                                        {"date_week", week},
                                        {"goods_total", figure(totalGoods)},
                                        {"goods_month", figure(monthGoods)},
                                        {"goods_week", figure(weekGoods)},
                                        {"city", text(city)},
                                        {"country", text(country)}}));
}

void ColonySync::queryColonyLeaderboards(const Value& position, const Value& limit, const Value& period,
                                         const Value& locationType, const Value& locationName) const {
  const auto& client = _sync->getClient();
  if (!client) return;
  // Without a non-empty type the name is dropped too, so the query never carries a place name
  // alone.
  const bool place = locationType.isString() && !locationType.asString().empty();
  client->getColonyLeaderboard(position, limit, period.isNil() ? Value("all") : period, place ? locationType : Value(),
                               place ? text(locationName) : Value());
}

void ColonySync::onLogColonyGoods(const Value& answer) const { log->debug("colony goods logged", answer); }

void ColonySync::onColonyLeaderboards(const Value& answer) const {
  if (!answer.isTable()) {
    log->warn("A colony board that is no record is dropped:", answer);
    return;
  }
  // Deep copies keep the edits below out of the caller's table.
  Value board = kelmora::_::deepcopy(answer);
  Value rows = Value::table();
  // Entries that are no tables are skipped and the rest close up; without a usable list, `lb`
  // still goes out as an empty table.
  if (const kelmora::Table* lb = answer["lb"].tablePtr()) {
    for (const Value& row : lb->arrayPart()) {
      if (!row.isTable()) continue;
      Value shown = kelmora::_::deepcopy(row);
      // `name` stands in only when `colony_name` is nil; an empty `colony_name` is kept.
      shown.set("colony_name", text(row["colony_name"].isNil() ? row["name"] : row["colony_name"]));
      for (const char* field : {"city", "country"})
        if (!row[field].isNil()) shown.set(field, text(row[field]));
      rows.append(shown);
    }
  }
  board.set("lb", rows);
  kelmora::Events::instance().fire(EVENTS::LeaderboardsReceived, {board});
}

}  // namespace korvane
