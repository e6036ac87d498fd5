// GameServer's marketplace (listings, offers, purchases, sold and cleaned offers), the colony goods
// log and its boards, redeem codes and push tokens.
#include <algorithm>
#include <cmath>
#include <ctime>

#include "GameServer.h"
#include "ServerRecords.h"
#include "platform/core/CoreLog.h"
#include "platform/core/Json.h"
#include "platform/os/Crypto.h"

namespace korvane::server {

using kelmora::LogLevel;
using kelmora::coreLog;
namespace json = kelmora::json;
namespace platform = kelmora::platform;
using namespace records;

namespace {

// The log tag is the same text as in GameServerPvp.cpp, so lines from both files appear under one
// name.
constexpr const char* kLog = "korvane.server.GameServer";

// Other players' texts as listings and boards show them.
constexpr std::size_t kShownTextBytes = 64;
// The refusal text in onBuyMarketPlaceSlot spells this limit out as 64, so the two change
// together.
constexpr std::size_t kMaxSlotIdBytes = 64;
constexpr std::size_t kMaxItemIdBytes = 64;
constexpr int kMaxBoardRows = 50;
// Stale offers cleaned by one call; the rest by the next ones.
constexpr int kCleanedPerCall = 500;
// This bounds the trimmed code in redeemCode and is also the length given to cleanText for the
// echo of what was typed.
constexpr std::size_t kMaxCodeBytes = 32;
// The refusal texts in onRegisterRemoteNotification spell out this limit and the two below it, so
// a change here needs one there.
constexpr std::size_t kMaxDeviceIdBytes = 128;
constexpr std::size_t kMaxPlatformBytes = 32;
constexpr std::size_t kMaxPushTokenBytes = 4096;
// Devices whose push tokens an account keeps; the oldest go first.
constexpr int kKeptPushDevices = 8;

// The finite check matters because floor of infinity equals infinity and would pass as whole. A
// huge value such as 1e300 does pass, so a caller has to bound the number before casting it to an
// integer type.
bool isWhole(const Value& v) {
  return v.isNumber() && std::isfinite(v.asNumber()) && std::floor(v.asNumber()) == v.asNumber();
}

// Both ends are included: with 1 and 5, the values 1 and 5 pass while 0, 5.5 and 6 do not. A nil
// or a text fails too, so a missing field is refused without a check of its own.
bool isWholeIn(const Value& v, double low, double high) {
  return isWhole(v) && v.asNumber() >= low && v.asNumber() <= high;
}

// An own listing leaves out "name". For other shelves the seller's name is another player's text,
// so it goes through cleanText before it is sent.
Value listEntry(const MarketOffer& o, bool own) {
  Value e = Value::record({{"slotid", Value(o.slotId)},
                           {"userid", Value(o.seller)},
                           {"itemid", Value(o.item)},
                           {"amount", Value(o.amount)},
                           {"price", Value(o.price)},
                           {"position", Value(o.position)}});
  if (!own) e.set("name", Value(cleanText(o.sellerName, kShownTextBytes)));
  return e;
}

// An empty vector gives an empty table, not nil.
Value idList(const std::vector<std::string>& ids) {
  Value list = Value::table();
  for (const auto& id : ids) list.append(Value(id));
  return list;
}

// year * 100 + month, and year * 100 + ISO week, of the UTC day at `time`.
std::pair<double, double> periodKeys(double time) {
  // The floor keeps a fraction of a second before 1970 in the right day, where a plain cast would
  // round towards zero.
  auto t = static_cast<std::time_t>(std::floor(time));
  std::tm day{};
  gmtime_r(&t, &day);
  // ISO 8601: a week belongs to the year of its Thursday, and is counted from that year's first.
  int mondayBased = (day.tm_wday + 6) % 7;
  std::time_t thursdayTime = t + static_cast<std::time_t>(3 - mondayBased) * 86400;
  std::tm thursday{};
  gmtime_r(&thursdayTime, &thursday);
  // The month key uses the day itself and the week key its Thursday, so the two can differ in
  // year. Monday 30 December 2024 has its Thursday on 2 January 2025, with tm_yday 1: the keys are
  // 202412 and 1 / 7 + 1 = week 1, 202501.
  return {(day.tm_year + 1900) * 100.0 + day.tm_mon + 1, (thursday.tm_year + 1900) * 100.0 + thursday.tm_yday / 7 + 1};
}

// A key year * 100 + n with n from 1 to `most`.
bool isPeriodKey(const Value& v, int most) {
  // The range also makes the cast to int below exact, as six digits fit. With `most` 12, 202412
  // leaves 12 and passes, while 202413 and 202400 are refused.
  if (!isWholeIn(v, 100001, 999999)) return false;
  int n = static_cast<int>(v.asNumber()) % 100;
  return n >= 1 && n <= most;
}

// A text of at most `max` bytes of valid UTF-8; empty allowed.
bool isShortOrEmptyText(const Value& v, std::size_t max) {
  return v.isString() && v.asString().size() <= max && isUtf8(v.asString());
}

// Only the bytes a to z change, whatever the locale, so the bytes of multi-byte UTF-8 characters
// stay as they are.
std::string upperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string trimmed(const std::string& s) {
  auto b = s.find_first_not_of(" \t\r\n");
  // A text of nothing but white space ends here; substr with npos as its start would throw. Past
  // this point the search from the end must find something too.
  if (b == std::string::npos) return {};
  auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

}  // namespace

// Sends an event to whichever peer is active for the account, by way of activePeer_ and then
// sessions_, both read under one hold of m_. The session holds its peer weakly, so a connection
// that is already gone counts as not reachable. True means that the event was handed to the peer,
// not that the device received it; the marketplace callers here ignore the result and treat the
// message as a courtesy.
bool GameServer::sendTo(const std::string& userId, std::string_view event, const Value& record) {
  std::lock_guard lock(m_);
  auto a = activePeer_.find(userId);
  if (a == activePeer_.end()) return false;
  auto s = sessions_.find(a->second);
  if (s == sessions_.end()) return false;
  PeerPtr peer = s->second.peer.lock();
  if (!peer) return false;
  peer->send(event, record);
  return true;
}

// Run before offers are listed or submitted, so that neither works on a shelf with offers that
// have run out. False means that storage failed, and the caller then answers with a ServerError;
// having nothing to clean is a success.
bool GameServer::cleanStaleOffers() {
  const double now = clock_();
  // Both limits are points in time, not durations: at clock 10000 with offerSeconds 3600 the limit
  // is 6400.
  const double before = now - market_.offerSeconds;
  auto stale = storage_.hasStaleOffers(before);
  // An empty optional is a failed read, while a held false means that no offer is stale; the two
  // must not be mixed up.
  if (!stale) return false;
  if (!*stale) return true;
  // The second limit is for the notices of earlier cleanings, which have a lifetime of their own,
  // noticeSeconds.
  auto cleaned = storage_.cleanStaleOffers(before, now - market_.noticeSeconds, kCleanedPerCall, now);
  if (!cleaned) return false;
  for (const auto& c : *cleaned) {
    coreLog(LogLevel::Info, kLog, "cleaned " + std::to_string(c.slotIds.size()) + " stale offers of " + c.seller);
    // A seller away hears of them before its next own listing.
    sendTo(c.seller, "marketplaceSlotsCleaned", Value::record({{"slotids", idList(c.slotIds)}}));
  }
  return true;
}

// Validates first, then resolves the account, cleans stale offers and reads one shelf of the kind
// asked for. For the own shelf the notice of cleaned offers is sent ahead of the list, so the
// device has it before it compares the list with what it knows.
void GameServer::onGetMarketPlaceList(const PeerPtr& peer, const Value& r) {
  const char* call = "getMarketPlaceList";
  Value type = r["type"];
  if (!isWholeIn(type, 0, 2)) return sendError(peer, "InvalidData", "type must be 0 (own), 1 (friends) or 2 (random)", call, "type");
  Value amount = r["amount"];
  // A NaN would pass through the clamp below and has no int value, so only finite numbers go on.
  // After the clamp 2.7 becomes 2, 0 becomes 1, and anything above maxSlots becomes maxSlots.
  if (!amount.isNil() && (!amount.isNumber() || !std::isfinite(amount.asNumber())))
    return sendError(peer, "InvalidData", "amount must be a number", call, "amount");
  // The own shelf is the caller's whatever `userid` names; the others at most a shelf's worth.
  int wanted = amount.isNil() ? market_.maxSlots
                              : static_cast<int>(std::clamp(std::floor(amount.asNumber()), 1.0, double(market_.maxSlots)));
  std::string userId = caller(peer, call);
  if (userId.empty()) return;
  if (!cleanStaleOffers()) return sendError(peer, "ServerError", "the offers could not be read", call);
  const int kind = static_cast<int>(type.asNumber());
  // One cleaning handles a limited number of offers and may leave some behind, so the read is
  // given the age limit as well.
  const double since = clock_() - market_.offerSeconds;
  if (kind == 0) {
    // The game takes an own offer that a listing leaves out for sold: the cleaned ones it knows
    // of are named first, every time, while their notices are kept.
    auto notices = storage_.cleanedNotices(userId);
    // A failed read ends the call here: a list without its notices could make the game count
    // cleaned offers as sold.
    if (!notices) return sendError(peer, "ServerError", "the offers could not be read", call);
    if (!notices->empty()) peer->send("marketplaceSlotsCleaned", Value::record({{"slotids", idList(*notices)}}));
  }
  auto offers = storage_.shelf(userId, kind == 0 ? ShelfKind::Own : kind == 1 ? ShelfKind::Friends : ShelfKind::Random,
                               since, wanted);
  if (!offers) return sendError(peer, "ServerError", "the offers could not be read", call);
  Value list = Value::table();
  for (const auto& o : *offers) list.append(listEntry(o, kind == 0));
  peer->send("marketplaceList", Value::record({{"type", Value(kind)}, {"list", list}}));
}

// Checks the goods, amount, price and position against the limits in market_, then builds the
// offer on the server. The id, the seller, the seller's name and the creation time come from the
// server; only goods, amount, price and position come from the message.
void GameServer::onSubmitMarketPlaceSlot(const PeerPtr& peer, const Value& r) {
  const char* call = "submitMarketPlaceSlot";
  Value item = r["itemid"];
  // Membership in market_.items decides what may be sold; the size limit is tested before the
  // lookup.
  if (!item.isString() || item.asString().size() > kMaxItemIdBytes || !market_.items.count(item.asString()))
    return sendError(peer, "InvalidData", "itemid must name goods that may be sold", call, "itemid");
  if (!isWholeIn(r["amount"], 1, market_.maxAmount))
    return sendError(peer, "InvalidData", "amount must be a whole number from 1 to " + kelmora::formatNumber(market_.maxAmount),
                     call, "amount");
  // A price of 0 is allowed, unlike an amount or a position of 0.
  if (!isWholeIn(r["price"], 0, market_.maxPrice))
    return sendError(peer, "InvalidData", "price must be a whole number from 0 to " + kelmora::formatNumber(market_.maxPrice),
                     call, "price");
  if (!isWholeIn(r["position"], 1, market_.maxSlots))
    return sendError(peer, "InvalidData", "position must be a whole number from 1 to " + std::to_string(market_.maxSlots),
                     call, "position");
  std::string userId = caller(peer, call);
  if (userId.empty()) return;
  // A stale offer at the position goes first, so that it does not hold the position.
  if (!cleanStaleOffers()) return sendError(peer, "ServerError", "the offer could not be stored", call);
  MarketOffer o;
  // Twelve random bytes make 24 hex digits, well inside the 64 bytes that onBuyMarketPlaceSlot
  // accepts as a slotid.
  o.slotId = toHex(platform::randomBytes(12));
  o.seller = userId;
  // The name is taken at the moment of submission. A seller without a readable game state gets an
  // empty name instead of a refusal.
  o.sellerName = shipName(userId).value_or("");
  o.item = item.asString();
  o.amount = r["amount"].asNumber();
  o.price = r["price"].asNumber();
  o.position = r["position"].asNumber();
  o.createdAt = clock_();
  // Storage has the last word on whether the position is free, so there is no separate check
  // before it. A failure leaves the switch and reaches the shared error at the end.
  switch (storage_.submitOffer(o)) {
    case SubmitOutcome::Submitted:
      return peer->send("marketplaceSlotSubmitted",
                        Value::record({{"slotid", Value(o.slotId)}, {"position", Value(o.position)}}));
    case SubmitOutcome::PositionTaken:
      return sendError(peer, "PositionTaken", "the position holds an open offer", call, "position");
    case SubmitOutcome::Failed:
      break;
  }
  sendError(peer, "ServerError", "the offer could not be stored", call);
}

// An offer that cannot be bought is a normal answer, marketplaceSlotBought with reject true, while
// sendError is kept for malformed input and storage failures. The position is optional and narrows
// the buy to the offer at that place.
void GameServer::onBuyMarketPlaceSlot(const PeerPtr& peer, const Value& r) {
  const char* call = "buyMarketPlaceSlot";
  Value slot = r["slotid"];
  if (!isNonEmptyText(slot) || slot.asString().size() > kMaxSlotIdBytes)
    return sendError(peer, "InvalidData", "slotid must be a text of 1 to 64 bytes", call, "slotid");
  Value position = r["position"];
  std::string userId = caller(peer, call);
  if (userId.empty()) return;
  // Built once for both ways of being refused, and it repeats the slotid so that the device can
  // match the answer to its request.
  Value rejected = Value::record({{"slotid", slot}, {"reject", Value(true)}});
  // A position that is no shelf position names no offer; the answer still settles the buy.
  if (!position.isNil() && !isWholeIn(position, 1, market_.maxSlots)) return peer->send("marketplaceSlotBought", rejected);
  // An empty optional tells storage that the buyer named no position; a 0 in its place would be
  // taken as a position.
  std::optional<double> at;
  if (!position.isNil()) at = position.asNumber();
  const double now = clock_();
  // The same clock reading gives the age limit and the time of the buy, so the two cannot
  // disagree.
  BuyOutcome outcome = storage_.buyOffer(slot.asString(), at, userId, now - market_.offerSeconds, now);
  switch (outcome.kind) {
    case BuyOutcome::Bought: {
      // Goods, amount and price in the answer come from the offer in storage, not from anything
      // the buyer sent.
      const MarketOffer& o = outcome.offer;
      coreLog(LogLevel::Info, kLog, userId + " bought offer " + o.slotId + " of " + o.seller);
      // The seller first: whatever either device does after the buyer's answer, the sale is told.
      sendTo(o.seller, "marketplaceSlotSold", Value::record({{"slotid", Value(o.slotId)}, {"position", Value(o.position)}}));
      return peer->send("marketplaceSlotBought", Value::record({{"slotid", slot},
                                                                {"reject", Value(false)},
                                                                {"itemid", Value(o.item)},
                                                                {"amount", Value(o.amount)},
                                                                {"price", Value(o.price)}}));
    }
    case BuyOutcome::Rejected:
      return peer->send("marketplaceSlotBought", rejected);
    case BuyOutcome::Failed:
      break;
  }
  sendError(peer, "ServerError", "the offer could not be bought", call);
}

// Checks every field, then stores the figures under the caller's account. The period keys come
// from the device, while onGetColonyLeaderboard builds its keys from the server's clock with
// periodKeys; both must keep the form year * 100 + n.
void GameServer::onLogColonyGoods(const PeerPtr& peer, const Value& r) {
  const char* call = "logColonyGoods";
  for (const char* field : {"colonists", "goods_total", "goods_month", "goods_week"}) {
    Value v = r[field];
    if (!v.isNumber() || !std::isfinite(v.asNumber()) || v.asNumber() < 0)
      return sendError(peer, "InvalidData", std::string(field) + " must be a finite number of 0 or more", call, field);
  }
  // The limits differ because a year has 12 months but up to 53 ISO weeks: 202453 has the form of
  // a week key and is refused as a month key.
  if (!isPeriodKey(r["date_month"], 12))
    return sendError(peer, "InvalidData", "date_month must be year * 100 + month", call, "date_month");
  if (!isPeriodKey(r["date_week"], 53))
    return sendError(peer, "InvalidData", "date_week must be year * 100 + week", call, "date_week");
  // An empty text is accepted for these three, but a missing one is not, since nil is not a
  // string.
  for (const char* field : {"colony_name", "city", "country"})
    if (!isShortOrEmptyText(r[field], kShownTextBytes))
      return sendError(peer, "InvalidData", std::string(field) + " must be UTF-8 text of at most 64 bytes", call, field);
  std::string userId = caller(peer, call);
  if (userId.empty()) return;
  ColonyGoods g;
  g.userId = userId;
  g.colonyName = r["colony_name"].asString();
  g.city = r["city"].asString();
  g.country = r["country"].asString();
  g.monthKey = r["date_month"].asNumber();
  g.weekKey = r["date_week"].asNumber();
  g.goodsTotal = r["goods_total"].asNumber();
  g.goodsMonth = r["goods_month"].asNumber();
  g.goodsWeek = r["goods_week"].asNumber();
  g.updatedAt = clock_();
  if (!storage_.logColonyGoods(g)) return sendError(peer, "ServerError", "the goods could not be logged", call);
  // The answer carries no data; its arrival is the confirmation.
  peer->send("colonyGoodslogged", Value::table());
}

// Turns the message into a query of period, place and page, and answers with one page of rows plus
// the caller's own rank and goods. The texts for period and location type are sent back as they
// were understood, so the device can tell which board it has received.
void GameServer::onGetColonyLeaderboard(const PeerPtr& peer, const Value& r) {
  const char* call = "getColonyLeaderboard";
  Value position = r["position"], rows = r["limit"];
  // There is no upper limit here, as a page beyond the end is not an error; the offset is capped
  // further down.
  if (!isWhole(position) || position.asNumber() < 1)
    return sendError(peer, "InvalidData", "position must be a whole number of 1 or more", call, "position");
  if (!isWholeIn(rows, 1, kMaxBoardRows))
    return sendError(peer, "InvalidData", "limit must be a whole number from 1 to 50", call, "limit");
  ColonyBoardQuery q;
  Value period = r["period"].isNil() ? Value("all") : r["period"];
  // A period that is neither absent nor a text becomes empty here, matches none of the names below
  // and is refused.
  const std::string p = period.isString() ? period.asString() : std::string();
  // "all" and "total" select the same period, yet the answer repeats the word that was used;
  // without a period it says "all".
  if (p == "all" || p == "total") q.period = ColonyPeriod::Total;
  else if (p == "month") q.period = ColonyPeriod::Month;
  else if (p == "week") q.period = ColonyPeriod::Week;
  else return sendError(peer, "InvalidData", "period must be all, total, month or week", call, "period");
  Value type = r["location_type"];
  const std::string t = type.isString() ? type.asString() : std::string();
  // Without this check a number or a table would have become an empty text above and passed for
  // the world board.
  if (!type.isNil() && !type.isString()) return sendError(peer, "InvalidData", "location_type must be city or country", call, "location_type");
  if (t == "city") q.place = ColonyPlace::City;
  else if (t == "country") q.place = ColonyPlace::Country;
  else if (!t.empty()) return sendError(peer, "InvalidData", "location_type must be city or country", call, "location_type");
  // location_name is read only for a city or country board, so a world query may leave it out.
  if (q.place != ColonyPlace::World) {
    if (!isShortOrEmptyText(r["location_name"], kShownTextBytes))
      return sendError(peer, "InvalidData", "location_name must be UTF-8 text of at most 64 bytes", call, "location_name");
    q.placeName = r["location_name"].asString();
  }
  std::string userId = caller(peer, call);
  if (userId.empty()) return;
  // The keys come from the server's clock in UTC, so every caller at one moment gets the same
  // month and week, whatever the time zone of the device.
  std::tie(q.monthKey, q.weekKey) = periodKeys(clock_());
  // Position 1 is offset 0. The cap comes before the cast because a whole number such as 1e300
  // passes the check above and does not fit in 64 bits.
  auto offset = static_cast<std::int64_t>(std::min(position.asNumber() - 1, 1e15));
  auto board = storage_.colonyBoard(userId, q, offset, static_cast<int>(rows.asNumber()));
  if (!board) return sendError(peer, "ServerError", "the board could not be read", call);
  Value lb = Value::table();
  for (const auto& row : board->rows)
    lb.append(Value::record({{"rank", Value(row.rank)},
                             {"colony_name", Value(cleanText(row.colonyName, kShownTextBytes))},
                             {"goods", Value(row.goods)}}));
  peer->send("colonyLeaderboard",
             Value::record({{"location_type", Value(t)},
                            {"period", Value(p)},
                            {"user_position", Value::record({{"rank", Value(board->self.rank)}, {"goods", Value(board->self.goods)}})},
                            {"lb", lb}}));
}

// Normalises the typed code, lets storage decide, and maps each outcome to an answer. Refusals are
// normal codeRedeemed answers with status 0 and a sentence for the player; sendError is left for a
// code that is not a text and for storage failures.
void GameServer::onRedeemCode(const PeerPtr& peer, const Value& r) {
  const char* call = "redeemCode";
  if (!r["code"].isString()) return sendError(peer, "InvalidData", "code must be a text", call, "code");
  std::string userId = caller(peer, call);
  if (userId.empty()) return;
  const std::string typed = r["code"].asString();
  // Codes are kept in upper case, as players read them out; spaces around them are typing slips.
  std::string code = upperAscii(trimmed(typed));
  // The echo is made from the text as typed, not from the normalised code: for " ab12 " storage is
  // asked about "AB12", but the echo still starts from the typed form.
  Value echo(cleanText(typed, kMaxCodeBytes));
  auto refused = [&](const char* why) {
    peer->send("codeRedeemed", Value::record({{"status", Value(0)}, {"error", Value(why)}, {"code", echo}}));
  };
  // A code too long to be one is refused like an unknown one, and counts as a refusal.
  if (code.size() > kMaxCodeBytes || code.empty()) code = std::string(kMaxCodeBytes + 1, '?');
  const double now = clock_();
  // Storage gets the start of the refusal window and the number of refusals allowed in it, so the
  // limit on tries is applied in the same call that looks up the code.
  RedeemOutcome outcome = storage_.redeemCode(userId, code, now, now - market_.redeemWindowSeconds, market_.redeemRefusals);
  switch (outcome.kind) {
    case RedeemOutcome::Redeemed:
      coreLog(LogLevel::Info, kLog, userId + " redeemed a code");
      return peer->send("codeRedeemed",
                        Value::record({{"status", Value(1)}, {"payload", Value(outcome.reward)}, {"code", echo}}));
    case RedeemOutcome::Unknown:
      return refused("This code is not valid.");
    case RedeemOutcome::AlreadyUsed:
      return refused("You have already used this code.");
    case RedeemOutcome::UsedUp:
      return refused("This code has been used up.");
    case RedeemOutcome::TooManyRefusals:
      coreLog(LogLevel::Info, kLog, userId + " tried too many codes");
      return refused("Too many tries. Please try again later.");
    case RedeemOutcome::Failed:
      break;
  }
  sendError(peer, "ServerError", "the code could not be redeemed", call);
}

// Stores the push token of one device of the account. Success is silent: the device gets an answer
// only when the input is refused, nobody is logged in or storage fails.
void GameServer::onRegisterRemoteNotification(const PeerPtr& peer, const Value& r) {
  const char* call = "registerRemoteNotification";
  if (!isShortText(r["deviceid"], kMaxDeviceIdBytes))
    return sendError(peer, "InvalidData", "deviceid must be UTF-8 text of 1 to 128 bytes", call, "deviceid");
  if (!isShortText(r["platform"], kMaxPlatformBytes))
    return sendError(peer, "InvalidData", "platform must be UTF-8 text of 1 to 32 bytes", call, "platform");
  // The token itself never reaches a log line or an answer.
  if (!isNonEmptyText(r["token"]) || r["token"].asString().size() > kMaxPushTokenBytes)
    return sendError(peer, "InvalidData", "token must be a text of 1 to 4096 bytes", call, "token");
  std::string userId = caller(peer, call);
  if (userId.empty()) return;
  if (!storage_.putPushToken(userId, r["deviceid"].asString(), r["platform"].asString(), r["token"].asString(), clock_(),
                             kKeptPushDevices))
    sendError(peer, "ServerError", "the token could not be stored", call);
}

}  // namespace korvane::server
