#include "game/space/LeaderboardsPopup.h"

#include <cmath>

#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/SyncRequests.h"
#include "game/space/CombatHud.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/network/GameClient.h"
#include "platform/core/Utf8.h"

namespace korvane {

using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.ui.popup.LeaderboardsPopup");

bool knownTab(const std::string& tab) {
  return tab == LeaderboardsPopup::TABS::Global || tab == LeaderboardsPopup::TABS::Friends ||
         tab == LeaderboardsPopup::TABS::Local;
}

double finiteOr(const Value& v, double fallback) {
  return v.isNumber() && std::isfinite(v.asNumber()) ? v.asNumber() : fallback;
}
}  // namespace

std::shared_ptr<LeaderboardsPopup> LeaderboardsPopup::create() {
  auto popup = std::make_shared<LeaderboardsPopup>();
  popup->_registered = kelmora::Events::instance().addEventHandler(
      std::static_pointer_cast<kelmora::EventHandler>(popup), {EVENT});
  popup->query(popup->_tab, 0);
  return popup;
}

LeaderboardsPopup::LeaderboardsPopup() : StandInPopup("LeaderboardsPopup", Value::table()) {}

LeaderboardsPopup::~LeaderboardsPopup() {
  if (_registered) kelmora::Events::instance().removeEventHandler(static_cast<kelmora::EventHandler*>(this));
}

void LeaderboardsPopup::query(const std::string& tab, double position) {
  auto* sync = GameWorld::instance().getSyncRequests();
  const auto& client = sync ? sync->getClient() : nullptr;
  if (!client) return;
  if (tab == TABS::Local) {
    const auto& player = GameWorld::instance().getPlayer();
    const Value location = player ? player->getLocation() : Value();
    client->getLocalLeaderboard(position, PAGE_SIZE, location[1], location[2]);
  } else if (tab == TABS::Friends) {
    client->getFriendsLeaderboard(position, PAGE_SIZE);
  } else {
    client->getLeaderboard(position, PAGE_SIZE);
  }
}

void LeaderboardsPopup::setTab(const std::string& tab) {
  if (!knownTab(tab)) return;
  _tab = tab;
  if (getRows(tab).empty()) query(tab, 0);
}

void LeaderboardsPopup::nextPage() { query(_tab, double(getRows(_tab).size())); }

const LeaderboardsPopup::Rows& LeaderboardsPopup::getRows(const std::string& tab) const {
  static const Rows none;
  auto it = _rows.find(tab);
  return it == _rows.end() ? none : it->second;
}

const Value& LeaderboardsPopup::getOwnRow(const std::string& tab) const {
  static const Value none;
  auto it = _own.find(tab);
  return it == _own.end() ? none : it->second;
}

void LeaderboardsPopup::addRows(Rows& rows, const Value& list) {
  if (!list.isTable()) return;
  for (std::size_t i = 1; i <= list.len(); ++i) {
    const Value row = list[static_cast<int>(i)];
    const Value rank = row["rank"];
    // Whole numbers only, and small enough to be one exactly.
    if (!rank.isNumber() || !std::isfinite(rank.asNumber()) || rank.asNumber() < 0 ||
        std::floor(rank.asNumber()) != rank.asNumber() || rank.asNumber() > 9007199254740992.0) {
      log->warn("Leaderboard row dropped, bad rank:", rank);
      continue;
    }
    const std::string name = row["name"].isString() ? row["name"].asString() : std::string();
    rows[static_cast<long long>(rank.asNumber())] =
        Row{kelmora::shownText(name, MAX_NAME_BYTES), finiteOr(row["wins"], 0),
            finiteOr(row["rating"], 0)};
  }
}

std::string LeaderboardsPopup::rowLabel(long long rank, const Row& row) {
  return std::to_string(rank) + ". " + CombatHud::plainText(row.name);
}

void LeaderboardsPopup::handleEvent(const std::string& event, const kelmora::Args& args) {
  if (event != EVENT || args.empty()) return;
  const Value answer = args[0];
  if (!answer.isTable()) return;
  const std::string tab = answer["filter"].isString() ? answer["filter"].asString() : std::string(TABS::Global);
  if (!knownTab(tab)) {
    log->warn("Leaderboard answer of an unknown tab dropped:", answer["filter"]);
    return;
  }
  addRows(_rows[tab], answer["list"]);
  if (answer["player"].isTable()) _own[tab] = answer["player"];
}

}  // namespace korvane
