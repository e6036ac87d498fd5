// SqliteStorage's marketplace (offers, purchases and the notices of cleaned offers), the colony
// goods log and its boards, redeem codes and push tokens.
#include <sqlite3.h>

#include <map>

#include "ServerRecords.h"
#include "SqliteConnection.h"
#include "platform/os/Crypto.h"

namespace korvane::server {

using namespace sqlite;

namespace {

using Connection = SqliteStorage::Connection;

// Steps a statement to its end and hands each row to the callback. True means SQLITE_DONE was
// reached, which also holds for a query without rows; on false the callback may already have seen
// some of them. Callbacks copy what they need, since SQLite's column values last only until the
// next step.
template <typename F>
bool rows(Connection& c, sqlite3_stmt* s, const char* what, F&& row) {
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) row(s);
  if (rc == SQLITE_DONE) return true;
  c.logError(what);
  return false;
}

// The order of this list is the contract with offerOf, which reads by column number. A column
// added or moved here has to follow there and in buyOffer's RETURNING list.
constexpr const char* kOfferColumns = "slot_id, seller, seller_name, item, amount, price, position, created_at";

// The offer may start at a later column when a query puts others ahead of it: with first = 2 the
// price is read from column 7.
MarketOffer offerOf(sqlite3_stmt* q, int first = 0) {
  MarketOffer o;
  o.slotId = columnText(q, first);
  o.seller = columnText(q, first + 1);
  o.sellerName = columnText(q, first + 2);
  o.item = columnText(q, first + 3);
  o.amount = sqlite3_column_double(q, first + 4);
  o.price = sqlite3_column_double(q, first + 5);
  o.position = sqlite3_column_double(q, first + 6);
  o.createdAt = sqlite3_column_double(q, first + 7);
  return o;
}

// The shelf queries are strings that live as long as the program, because shelf passes their
// c_str() and statements are cached by the address of their text. This one has no LIMIT: a seller
// gets all open offers created from ?2 on.
const std::string kOwnShelf = std::string("SELECT ") + kOfferColumns +
                              " FROM market_offers WHERE seller = ?1 AND buyer IS NULL AND created_at >= ?2 "
                              "ORDER BY position";
// Open offers of the accounts linked to ?1 as friends (see SqliteSocial.cpp), newest first.
const std::string kFriendsShelf =
    std::string("SELECT ") + kOfferColumns +
    " FROM market_offers WHERE buyer IS NULL AND created_at >= ?2 AND seller IN ("
    "SELECT other.user_id FROM social_ids AS mine "
    "JOIN social_reports AS mine_reported ON mine_reported.user_id = mine.user_id AND mine_reported.network = mine.network "
    "JOIN social_ids AS other ON other.network = mine.network AND other.uid = mine_reported.uid "
    "JOIN social_reports AS other_reported ON other_reported.user_id = other.user_id "
    "AND other_reported.network = mine.network AND other_reported.uid = mine.uid "
    "WHERE mine.user_id = ?1 AND other.user_id <> ?1) ORDER BY created_at DESC, slot_id LIMIT ?3";
// Slot ids are random: the offers from a random id on (and, when too few, from the first id on)
// are a random pick that costs a walk of the index, never a sort of the whole table.
const std::string kRandomFrom = std::string("SELECT ") + kOfferColumns +
                                " FROM market_offers WHERE buyer IS NULL AND created_at >= ?2 AND seller <> ?1 "
                                "AND slot_id >= ?4 ORDER BY slot_id LIMIT ?3";
// The complement of kRandomFrom: the same filters, but slot_id < ?4, so no offer can come from
// both. With ids 1a, 5c and 9f and a start of 60, kRandomFrom finds 9f and this one 1a and 5c.
const std::string kRandomBefore = std::string("SELECT ") + kOfferColumns +
                                  " FROM market_offers WHERE buyer IS NULL AND created_at >= ?2 AND seller <> ?1 "
                                  "AND slot_id < ?4 ORDER BY slot_id LIMIT ?3";

// The boards: one statement per period and place. ?1 the caller, ?2 the place's name, ?3 the
// month or week key, ?4 offset, ?5 limit; the caller's own row with its rank after.
struct BoardSql {
  std::string page;
  // Gives at most one row, as user_id is unique in colony_goods (logColonyGoods' upsert depends on
  // that).
  std::string self;
};

// Page and self repeat the same period and place conditions. If they drifted apart, the caller's
// rank would be counted in another group than the page shows. Only fixed column names go into the
// text; names and keys stay parameters.
BoardSql boardSql(ColonyPeriod period, ColonyPlace place) {
  const char* goods = period == ColonyPeriod::Total ? "goods_total" : period == ColonyPeriod::Month ? "goods_month" : "goods_week";
  // An always true start, so that each condition can be appended with AND. Month and City give "1
  // AND month_key = ?3 AND city = ?2"; Total and World add nothing.
  std::string where = "1";
  if (period == ColonyPeriod::Month) where += " AND month_key = ?3";
  if (period == ColonyPeriod::Week) where += " AND week_key = ?3";
  if (place == ColonyPlace::Country) where += " AND country = ?2";
  if (place == ColonyPlace::City) where += " AND city = ?2";
  BoardSql sql;
  // user_id settles ties between equal goods. Without it, pages read with different offsets could
  // repeat or skip a colony.
  sql.page = std::string("SELECT colony_name, ") + goods + " FROM colony_goods WHERE " + where + " ORDER BY " +
             goods + " DESC, user_id LIMIT ?5 OFFSET ?4";
  // The rank is one more than the rows ahead: more goods, or equal goods and a lower user_id,
  // which is the page's order. With a at 50 and b and c at 30, c has two ahead and ranks 3.
  // Unqualified names in the subquery mean the counted rows, names with "me." the caller's.
  sql.self = std::string("SELECT me.colony_name, me.") + goods + ", (SELECT COUNT(*) FROM colony_goods WHERE " + where +
             " AND (" + goods + " > me." + goods + " OR (" + goods + " = me." + goods +
             " AND user_id < me.user_id))) + 1 FROM colony_goods AS me WHERE me.user_id = ?1 AND (" + [&] {
               // The same conditions for the caller's own row. A colony outside the period or
               // place gives no row at all, rather than a rank in a group it isn't part of.
               std::string w = "1";
               if (period == ColonyPeriod::Month) w += " AND me.month_key = ?3";
               if (period == ColonyPeriod::Week) w += " AND me.week_key = ?3";
               if (place == ColonyPlace::Country) w += " AND me.country = ?2";
               if (place == ColonyPlace::City) w += " AND me.city = ?2";
               return w;
             }() + ")";
  return sql;
}

const BoardSql& boardStatements(ColonyPeriod period, ColonyPlace place) {
  // Built once: the connections cache statements by the address of their text.
  static const auto all = [] {
    std::map<std::pair<int, int>, BoardSql> m;
    for (auto p : {ColonyPeriod::Total, ColonyPeriod::Month, ColonyPeriod::Week})
      for (auto l : {ColonyPlace::World, ColonyPlace::Country, ColonyPlace::City})
        m[{static_cast<int>(p), static_cast<int>(l)}] = boardSql(p, l);
    return m;
  }();
  // at() throws std::out_of_range for a pair the loops above did not build, so a new period or
  // place has to be added to them as well as to boardSql.
  return all.at({static_cast<int>(period), static_cast<int>(place)});
}

}  // namespace

// Puts an offer on the shelf unless its seller has an unsold one at the same position. The check
// and the insert share one atomically call; apart, two submissions could both find the position
// free. A sold offer doesn't block its position, since only rows without a buyer count.
SubmitOutcome SqliteStorage::submitOffer(const MarketOffer& o) {
  bool taken = false;
  bool ok = write([&](Connection& c) {
    return atomically(c, [&] {
      sqlite3_stmt* busy =
          c.statement("SELECT EXISTS (SELECT 1 FROM market_offers WHERE seller = ?1 AND position = ?2 AND buyer IS NULL)");
      if (!busy) return false;
      {
        Reset r{busy};
        bindText(busy, 1, o.seller);
        sqlite3_bind_double(busy, 2, o.position);
        if (!rows(c, busy, "cannot read a shelf position", [&](sqlite3_stmt* q) { taken = sqlite3_column_int(q, 0) != 0; }))
          return false;
      }
      // True says that the database work went well; the refusal itself travels in `taken`. False
      // here would be reported as Failed.
      if (taken) return true;
      sqlite3_stmt* s = c.statement(
          "INSERT INTO market_offers (slot_id, seller, seller_name, item, amount, price, position, created_at) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
      if (!s) return false;
      Reset r{s};
      bindText(s, 1, o.slotId);
      bindText(s, 2, o.seller);
      bindText(s, 3, o.sellerName);
      bindText(s, 4, o.item);
      sqlite3_bind_double(s, 5, o.amount);
      sqlite3_bind_double(s, 6, o.price);
      sqlite3_bind_double(s, 7, o.position);
      sqlite3_bind_double(s, 8, o.createdAt);
      return done(c, s, "cannot store an offer");
    });
  });
  if (!ok) return SubmitOutcome::Failed;
  return taken ? SubmitOutcome::PositionTaken : SubmitOutcome::Submitted;
}

// Lists open offers created at or after `since`. No value means a failure, an empty list that
// there is nothing to show. `max` bounds the friends' and the random shelf, not the seller's own.
std::optional<std::vector<MarketOffer>> SqliteStorage::shelf(const std::string& userId, ShelfKind kind, double since,
                                                             int max) {
  bool ok = true;
  auto out = read([&](Connection& c) {
    std::vector<MarketOffer> found;
    // Appends one query's rows to `found`. All four queries share the parameter numbers; kOwnShelf
    // has no ?3, so SQLite answers that bind with SQLITE_RANGE, which is ignored here.
    auto run = [&](const std::string& sql, const std::string& from) {
      sqlite3_stmt* s = c.statement(sql.c_str());
      if (!s) return ok = false;
      Reset r{s};
      bindText(s, 1, userId);
      sqlite3_bind_double(s, 2, since);
      // What is left of `max`: when kRandomFrom found 7 of 10, kRandomBefore may add 3.
      sqlite3_bind_int(s, 3, max - static_cast<int>(found.size()));
      if (!from.empty()) bindText(s, 4, from);
      ok = ok && rows(c, s, "cannot read offers", [&](sqlite3_stmt* q) { found.push_back(offerOf(q)); });
      return ok;
    };
    if (kind == ShelfKind::Own) {
      run(kOwnShelf, {});
    } else if (kind == ShelfKind::Friends) {
      run(kFriendsShelf, {});
    } else {
      // A new starting point for each call, written as hex text to compare with slot_id. Being
      // non-empty, it also makes `run` bind ?4.
      std::string from = records::toHex(kelmora::platform::randomBytes(12));
      // Goes round to the lowest ids only if the first query worked and fell short. The size test
      // also keeps the second LIMIT above zero; SQLite takes a negative one as no limit.
      if (run(kRandomFrom, from) && static_cast<int>(found.size()) < max) run(kRandomBefore, from);
    }
    return found;
  });
  if (!ok) return std::nullopt;
  return out;
}

// Reading leaves the notices in place: the same ids come back until cleanStaleOffers drops them by
// age. `ok` starts as false so that a statement that can't be prepared counts as a failure, not as
// an empty list.
std::optional<std::vector<std::string>> SqliteStorage::cleanedNotices(const std::string& seller) {
  bool ok = false;
  auto out = read([&](Connection& c) {
    std::vector<std::string> ids;
    sqlite3_stmt* s = c.statement("SELECT slot_id FROM market_cleaned WHERE seller = ?1 ORDER BY cleaned_at, slot_id");
    if (!s) return ids;
    Reset r{s};
    bindText(s, 1, seller);
    ok = rows(c, s, "cannot read cleaned offers", [&](sqlite3_stmt* q) { ids.push_back(columnText(q, 0)); });
    return ids;
  });
  if (!ok) return std::nullopt;
  return out;
}

// Rejected stands for every way the UPDATE can match no row: an unknown id, an offer already sold,
// a buyer who is the seller, an offer older than `since`, or one at another position than the
// given one. A database failure gives a default-constructed outcome instead.
BuyOutcome SqliteStorage::buyOffer(const std::string& slotId, const std::optional<double>& position,
                                   const std::string& buyer, double since, double now) {
  BuyOutcome outcome;
  bool ok = write([&](Connection& c) {
    // One statement: of two buyers at once, the second finds the offer sold.
    sqlite3_stmt* s = c.statement(
        "UPDATE market_offers SET buyer = ?2, sold_at = ?3 WHERE slot_id = ?1 AND buyer IS NULL AND seller <> ?2 "
        "AND created_at >= ?4 AND (?5 IS NULL OR position = ?5) "
        "RETURNING slot_id, seller, seller_name, item, amount, price, position, created_at");
    if (!s) return false;
    Reset r{s};
    bindText(s, 1, slotId);
    bindText(s, 2, buyer);
    sqlite3_bind_double(s, 3, now);
    sqlite3_bind_double(s, 4, since);
    // With no position given, "?5 IS NULL" holds and the position is not compared.
    bindOptional(s, 5, position);
    // Set before the statement runs: an UPDATE that matches nothing returns no row, so the
    // callback stays uncalled and this answer stands.
    outcome.kind = BuyOutcome::Rejected;
    return rows(c, s, "cannot buy an offer", [&](sqlite3_stmt* q) {
      outcome.kind = BuyOutcome::Bought;
      outcome.offer = offerOf(q);
    });
  });
  if (!ok) return BuyOutcome{};
  return outcome;
}

// Asks with the same condition as cleanStaleOffers' DELETE, so a caller can learn through a read
// whether a cleaning would find anything. An offer created exactly at `before` is not stale yet.
std::optional<bool> SqliteStorage::hasStaleOffers(double before) {
  bool ok = false;
  bool stale = read([&](Connection& c) {
    bool found = false;
    sqlite3_stmt* s = c.statement("SELECT EXISTS (SELECT 1 FROM market_offers WHERE buyer IS NULL AND created_at < ?1)");
    if (!s) return found;
    Reset r{s};
    sqlite3_bind_double(s, 1, before);
    ok = rows(c, s, "cannot read stale offers", [&](sqlite3_stmt* q) { found = sqlite3_column_int(q, 0) != 0; });
    return found;
  });
  if (!ok) return std::nullopt;
  return stale;
}

// Takes unsold offers older than `before` off the market, leaves their sellers a notice for each,
// then drops what is older than `forgetBefore`. The removal and the notices belong in one
// atomically call: an offer gone without its notice would vanish unexplained. The result holds
// only the offers taken by this call, grouped by seller.
std::optional<std::vector<CleanedOffers>> SqliteStorage::cleanStaleOffers(double before, double forgetBefore, int max,
                                                                          double now) {
  std::map<std::string, std::vector<std::string>> bySeller;
  bool ok = write([&](Connection& c) {
    // Starts each run of the body empty, so ids gathered by a run that failed can't reach the
    // result.
    bySeller.clear();
    return atomically(c, [&] {
      // The LIMIT sits in a subquery because SQLite accepts it directly on DELETE only when built
      // with that option. The oldest go first: with 250 stale offers and a `max` of 100, three
      // calls take 100, 100 and 50.
      sqlite3_stmt* take = c.statement(
          "DELETE FROM market_offers WHERE slot_id IN (SELECT slot_id FROM market_offers WHERE buyer IS NULL "
          "AND created_at < ?1 ORDER BY created_at LIMIT ?2) RETURNING seller, slot_id");
      if (!take) return false;
      {
        Reset r{take};
        sqlite3_bind_double(take, 1, before);
        sqlite3_bind_int(take, 2, max);
        if (!rows(c, take, "cannot clean stale offers",
                  [&](sqlite3_stmt* q) { bySeller[columnText(q, 0)].push_back(columnText(q, 1)); }))
          return false;
      }
      // A notice that already exists for this seller and slot gets the new time instead of failing
      // the whole cleaning.
      sqlite3_stmt* note = c.statement(
          "INSERT INTO market_cleaned (seller, slot_id, cleaned_at) VALUES (?1, ?2, ?3) "
          "ON CONFLICT(seller, slot_id) DO UPDATE SET cleaned_at = excluded.cleaned_at");
      if (!note) return false;
      for (const auto& [seller, ids] : bySeller)
        for (const auto& id : ids) {
          // One Reset per row, as SQLite refuses new bindings on a statement that was stepped and
          // not reset.
          Reset r{note};
          bindText(note, 1, seller);
          bindText(note, 2, id);
          sqlite3_bind_double(note, 3, now);
          if (!done(c, note, "cannot keep a cleaned offer's notice")) return false;
        }
      // Both deletions use the same cutoff and are not bounded by `max`. Sold offers age from
      // their sale, not from their creation. The notices just written carry `now`, so they stay as
      // long as `forgetBefore` is not later than that.
      for (const char* sql : {"DELETE FROM market_cleaned WHERE cleaned_at < ?1",
                              "DELETE FROM market_offers WHERE buyer IS NOT NULL AND sold_at < ?1"}) {
        sqlite3_stmt* forget = c.statement(sql);
        if (!forget) return false;
        Reset r{forget};
        sqlite3_bind_double(forget, 1, forgetBefore);
        if (!done(c, forget, "cannot forget old offers")) return false;
      }
      return true;
    });
  });
  if (!ok) return std::nullopt;
  std::vector<CleanedOffers> out;
  // The seller is the map's key, hence const and copied; only the ids can be moved.
  for (auto& [seller, ids] : bySeller) out.push_back({seller, std::move(ids)});
  return out;
}

// Keeps one row per user and replaces it whole. The goods are stored as given, not added up, so
// logging the same values twice changes nothing. The month and week keys must belong to the goods
// sent with them, because the boards filter on those keys.
bool SqliteStorage::logColonyGoods(const ColonyGoods& g) {
  return write([&](Connection& c) {
    sqlite3_stmt* s = c.statement(
        "INSERT INTO colony_goods (user_id, colony_name, city, country, month_key, week_key, goods_total, goods_month, "
        "goods_week, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10) ON CONFLICT(user_id) DO UPDATE SET "
        "colony_name = excluded.colony_name, city = excluded.city, country = excluded.country, "
        "month_key = excluded.month_key, week_key = excluded.week_key, goods_total = excluded.goods_total, "
        "goods_month = excluded.goods_month, goods_week = excluded.goods_week, updated_at = excluded.updated_at");
    if (!s) return false;
    Reset r{s};
    bindText(s, 1, g.userId);
    bindText(s, 2, g.colonyName);
    bindText(s, 3, g.city);
    bindText(s, 4, g.country);
    sqlite3_bind_double(s, 5, g.monthKey);
    sqlite3_bind_double(s, 6, g.weekKey);
    sqlite3_bind_double(s, 7, g.goodsTotal);
    sqlite3_bind_double(s, 8, g.goodsMonth);
    sqlite3_bind_double(s, 9, g.goodsWeek);
    sqlite3_bind_double(s, 10, g.updatedAt);
    return done(c, s, "cannot log colony goods");
  });
}

// Settles the period key first, then reads the caller's row, then the page, all in one read. Any
// failing step gives no value. A caller without a matching row still gets the page, with `self`
// left as constructed.
std::optional<ColonyBoard> SqliteStorage::colonyBoard(const std::string& userId, const ColonyBoardQuery& q,
                                                      std::int64_t offset, int limit) {
  bool ok = true;
  auto board = read([&](Connection& c) {
    ColonyBoard b;
    const BoardSql& sql = boardStatements(q.period, q.place);
    // The caller's own month or week when it logged one: the game and the server may count
    // weeks differently, and a colony is ranked among those of its own period.
    double key = q.period == ColonyPeriod::Month ? q.monthKey : q.weekKey;
    // The Total statements don't mention ?3, so the key needs no settling there.
    if (q.period != ColonyPeriod::Total) {
      sqlite3_stmt* own = c.statement("SELECT month_key, week_key FROM colony_goods WHERE user_id = ?1");
      // The comma sets the failure flag first and then returns the board, which is thrown away
      // below.
      if (!own) return ok = false, b;
      Reset r{own};
      bindText(own, 1, userId);
      ok = rows(c, own, "cannot read a colony", [&](sqlite3_stmt* s) {
        // Runs only if the caller has a row; otherwise the key from the query stays. If the query
        // says week 12 and the colony last logged week 11, both statements below work on week 11.
        key = sqlite3_column_double(s, q.period == ColonyPeriod::Month ? 0 : 1);
      });
      if (!ok) return b;
    }
    // One binding for both statements, so they can't disagree on place or period. A parameter that
    // a statement doesn't use has no effect on it.
    auto bind = [&](sqlite3_stmt* s) {
      bindText(s, 1, userId);
      bindText(s, 2, q.placeName);
      sqlite3_bind_double(s, 3, key);
    };
    sqlite3_stmt* self = c.statement(sql.self.c_str());
    if (!self) return ok = false, b;
    {
      Reset r{self};
      bind(self);
      ok = rows(c, self, "cannot rank a colony", [&](sqlite3_stmt* s) {
        b.self.colonyName = columnText(s, 0);
        b.self.goods = sqlite3_column_double(s, 1);
        b.self.rank = sqlite3_column_double(s, 2);
      });
      if (!ok) return b;
    }
    sqlite3_stmt* page = c.statement(sql.page.c_str());
    if (!page) return ok = false, b;
    Reset r{page};
    bind(page);
    sqlite3_bind_int64(page, 4, offset);
    sqlite3_bind_int(page, 5, limit);
    ok = rows(c, page, "cannot read a colony board", [&](sqlite3_stmt* s) {
      ColonyRow row;
      // Counted before the row is appended: with an offset of 20 the first row gets 20 + 0 + 1 =
      // 21. It agrees with self.rank because both follow the same order.
      row.rank = static_cast<double>(offset) + static_cast<double>(b.rows.size()) + 1;
      row.colonyName = columnText(s, 0);
      row.goods = sqlite3_column_double(s, 1);
      b.rows.push_back(std::move(row));
    });
    return b;
  });
  if (!ok) return std::nullopt;
  return board;
}

// For an existing code, `uses` sets the number left and does not add to it. Redemptions are not
// touched, so players who redeemed the code before still can't redeem it again. A code without
// `uses` has no limit.
bool SqliteStorage::putRedeemCode(const std::string& code, const std::string& reward, const std::optional<double>& uses) {
  return write([&](Connection& c) {
    sqlite3_stmt* s = c.statement(
        "INSERT INTO redeem_codes (code, reward, uses_left) VALUES (?1, ?2, ?3) "
        "ON CONFLICT(code) DO UPDATE SET reward = excluded.reward, uses_left = excluded.uses_left");
    if (!s) return false;
    Reset r{s};
    bindText(s, 1, code);
    bindText(s, 2, reward);
    bindOptional(s, 3, uses);
    return done(c, s, "cannot store a redeem code");
  });
}

// Counts the user's recent refusals, looks the code up, records the redemption and then spends one
// use; otherwise it records a refusal. Every decision returns true from the body, refusals
// included, as false means a database failure and would lose the counted refusal.
RedeemOutcome SqliteStorage::redeemCode(const std::string& userId, const std::string& code, double now,
                                        double refusalsSince, int maxRefusals) {
  RedeemOutcome outcome;
  bool ok = write([&](Connection& c) {
    outcome = {};
    return atomically(c, [&] {
      sqlite3_stmt* count =
          c.statement("SELECT COUNT(*) FROM redeem_refusals WHERE user_id = ?1 AND refused_at >= ?2");
      if (!count) return false;
      int refusals = 0;
      {
        Reset r{count};
        bindText(count, 1, userId);
        sqlite3_bind_double(count, 2, refusalsSince);
        if (!rows(c, count, "cannot count refusals", [&](sqlite3_stmt* q) { refusals = sqlite3_column_int(q, 0); }))
          return false;
      }
      // Tested before the lookup, so a blocked user learns nothing about the code. A blocked try
      // is not recorded, so the block ends once old refusals leave the window. With a maximum of
      // 5, the sixth try is the first one blocked.
      if (refusals >= maxRefusals) {
        outcome.kind = RedeemOutcome::TooManyRefusals;
        return true;
      }
      sqlite3_stmt* find = c.statement("SELECT reward, uses_left FROM redeem_codes WHERE code = ?1");
      if (!find) return false;
      bool known = false;
      std::optional<double> usesLeft;
      {
        Reset r{find};
        bindText(find, 1, code);
        if (!rows(c, find, "cannot read a redeem code", [&](sqlite3_stmt* q) {
              known = true;
              outcome.reward = columnText(q, 0);
              usesLeft = columnOptional(q, 1);
            }))
          return false;
      }
      // An empty usesLeft means no limit; 1 still allows a redemption, 0 does not. This is decided
      // before the check for an earlier redemption, so the player who took the last use is told
      // UsedUp on a second try.
      outcome.kind = !known ? RedeemOutcome::Unknown : (usesLeft && *usesLeft < 1) ? RedeemOutcome::UsedUp : RedeemOutcome::Redeemed;
      if (outcome.kind == RedeemOutcome::Redeemed) {
        sqlite3_stmt* use = c.statement(
            "INSERT INTO redemptions (code, user_id, redeemed_at) VALUES (?1, ?2, ?3) ON CONFLICT DO NOTHING");
        if (!use) return false;
        Reset r{use};
        bindText(use, 1, code);
        bindText(use, 2, userId);
        sqlite3_bind_double(use, 3, now);
        if (!done(c, use, "cannot redeem a code")) return false;
        // DO NOTHING reports zero changes when this player's redemption is already there, which
        // relies on a unique key over code and user. The count has to be read before the
        // connection writes anything else.
        if (sqlite3_changes(c.db) == 0) outcome.kind = RedeemOutcome::AlreadyUsed;
      }
      if (outcome.kind == RedeemOutcome::Redeemed) {
        if (usesLeft) {
          // Comes after the redemption is recorded, so a repeated try by the same player costs no
          // use.
          sqlite3_stmt* spend = c.statement("UPDATE redeem_codes SET uses_left = uses_left - 1 WHERE code = ?1");
          if (!spend) return false;
          Reset r{spend};
          bindText(spend, 1, code);
          if (!done(c, spend, "cannot count a redemption")) return false;
        }
        return true;
      }
      // The reward was read together with the code, before the decision, so UsedUp and AlreadyUsed
      // would otherwise carry it to the caller.
      outcome.reward.clear();
      // A refusal: counted, with old ones forgotten.
      sqlite3_stmt* refuse = c.statement("INSERT INTO redeem_refusals (user_id, refused_at) VALUES (?1, ?2)");
      if (!refuse) return false;
      {
        Reset r{refuse};
        bindText(refuse, 1, userId);
        sqlite3_bind_double(refuse, 2, now);
        if (!done(c, refuse, "cannot count a refusal")) return false;
      }
      // The exact opposite of the count's condition: refusals at or after the bound are counted,
      // earlier ones deleted. Nothing still inside the window is lost.
      sqlite3_stmt* forget = c.statement("DELETE FROM redeem_refusals WHERE user_id = ?1 AND refused_at < ?2");
      if (!forget) return false;
      Reset r{forget};
      bindText(forget, 1, userId);
      sqlite3_bind_double(forget, 2, refusalsSince);
      return done(c, forget, "cannot forget refusals");
    });
  });
  if (!ok) return RedeemOutcome{};
  return outcome;
}

// Holds one token per user and device, the latest one, and at most `keep` devices per user.
bool SqliteStorage::putPushToken(const std::string& userId, const std::string& deviceId, const std::string& platform,
                                 const std::string& token, double now, int keep) {
  return write([&](Connection& c) {
    return atomically(c, [&] {
      sqlite3_stmt* s = c.statement(
          "INSERT INTO push_tokens (user_id, device_id, platform, token, updated_at) VALUES (?1, ?2, ?3, ?4, ?5) "
          "ON CONFLICT(user_id, device_id) DO UPDATE SET platform = excluded.platform, token = excluded.token, "
          "updated_at = excluded.updated_at");
      if (!s) return false;
      {
        Reset r{s};
        bindText(s, 1, userId);
        bindText(s, 2, deviceId);
        bindText(s, 3, platform);
        bindText(s, 4, token);
        sqlite3_bind_double(s, 5, now);
        if (!done(c, s, "cannot store a push token")) return false;
      }
      // Runs after the upsert so that the new token counts among those kept. With `keep` at 3 and
      // tokens updated at 10, 20, 30 and 40, the one from 10 goes; equal times favour the lower
      // device_id. A negative `keep` prunes nothing, as SQLite reads it as no limit.
      sqlite3_stmt* prune = c.statement(
          "DELETE FROM push_tokens WHERE user_id = ?1 AND device_id NOT IN "
          "(SELECT device_id FROM push_tokens WHERE user_id = ?1 ORDER BY updated_at DESC, device_id LIMIT ?2)");
      if (!prune) return false;
      Reset r{prune};
      bindText(prune, 1, userId);
      sqlite3_bind_int(prune, 2, keep);
      return done(c, prune, "cannot prune push tokens");
    });
  });
}

// Each pair is the device id and then its token. An empty list means no devices, no value a failed
// read.
std::optional<std::vector<std::pair<std::string, std::string>>> SqliteStorage::pushTokens(const std::string& userId) {
  bool ok = false;
  auto out = read([&](Connection& c) {
    std::vector<std::pair<std::string, std::string>> found;
    sqlite3_stmt* s = c.statement("SELECT device_id, token FROM push_tokens WHERE user_id = ?1 ORDER BY device_id");
    if (!s) return found;
    Reset r{s};
    bindText(s, 1, userId);
    ok = rows(c, s, "cannot read push tokens", [&](sqlite3_stmt* q) { found.emplace_back(columnText(q, 0), columnText(q, 1)); });
    return found;
  });
  if (!ok) return std::nullopt;
  return out;
}

}  // namespace korvane::server
