/*
 * Builds, fills, animates and closes the battle results window. Initialization works out the
 * figures or summed rewards, builds the panel, then writes texts and pictures into its skeleton;
 * showing starts the animations, the background effect and the timed star sparks. The pending item
 * crate, the summed rewards and the slot map are shared by the claim, replay and ad paths, so the
 * order in which those read and clear them matters. Closing goes through one of three routes, for
 * campaign, PvP or restart, and each takes the window out of the window controller while a local
 * strong reference keeps it alive.
 */
#include "game/space/CampaignMissionFinishedPopup.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "game/core/AdsController.h"
#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/ShipInfoHolder.h"
#include "game/core/Tapjoy.h"
#include "game/core/space/ShipInfoHelper.h"
#include "game/space/BoneAnchor.h"
#include "game/space/CampaignMissionController.h"
#include "game/space/PvpBattles.h"
#include "game/space/ShipDamagedPopup.h"
#include "game/space/SpaceMap.h"
#include "game/ui/WindowController.h"
#include "game/ui/hud/UIHelper.h"
#include "game/ui/popups/Popup.h"
#include "kelmora/achievements/AchievementService.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/localization/LocalizedString.h"
#include "kelmora/foundation/localization/TextTemplates.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/system/AudioService.h"
#include "kelmora/map/MapObject.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/render/system/Unpacker.h"
#include "kelmora/ui/nui/NUI.h"
#include "platform/core/Random.h"
#include "platform/core/Singleton.h"
#include "platform/gfx/Window.h"

namespace korvane {

using kelmora::Value;
using kelmora::nui::NUI;

namespace {

// Shared by the whole file, including callbacks that may run after the window is gone, so logging
// there needs no live window.
kelmora::LoggerHandle log("korvane.game.campaign.CampaignMissionFinishedPopup");

// Price of a replay without enough Space Food, used when the config holds no number under
// campaign_credit_cost.
constexpr double CAMPAIGN_CREDIT_COST = 5;
// The crate name in a reward tier that stands for one drawn item instead of a chest pack to open.
constexpr const char* COLLECTIBLE = "collectible";

// Null while no game world exists, so each caller checks the result before using it.
std::shared_ptr<CampaignMissionController> campaign() {
  return GameWorld::exists() ? GameWorld::instance().getCampaignMissionController() : nullptr;
}

// Null without a world, and also when the world's PvP controller is not a PvpBattles, because the
// dynamic cast then fails.
std::shared_ptr<PvpBattles> pvpBattles() {
  return GameWorld::exists() ? std::dynamic_pointer_cast<PvpBattles>(GameWorld::instance().getPvpController()) : nullptr;
}

// Infinite or NaN amounts are shown as zero rather than handed to the number formatter.
std::string countText(double amount) {
  if (!std::isfinite(amount)) amount = 0;
  return kelmora::formatNumber(amount);
}

std::string text(const char* key, const char* fallback) { return kelmora::_T(key, fallback)->get(); }

Value placement(const char* key) { return kelmora::config()["tapjoy"]["placements"][key]; }

// The chest pack an item crate opens.
std::string packOf(const std::string& crate) {
  // A crate name outside this table gives an empty string; openCrate then goes by whether the
  // config lookup yields a table.
  static const std::map<std::string, std::string> packs = {
      {"resources0", "common_resource_pack"}, {"resources1", "pristine_resource_pack"},
      {"resources2", "onyx_resource_pack"},   {"weapon0", "ship_parts_pack_common"},
      {"weapon1", "ship_parts_pack_rare"},    {"weapon2", "ship_parts_pack_epic"}};
  auto it = packs.find(crate);
  return it == packs.end() ? std::string() : it->second;
}

// The picture of an item crate: "resources0" shows crate_resources_0, "weapon2" crate_weapon_2.
std::string cratePicture(const std::string& crate) {
  for (const char* kind : {"resources", "weapon"}) {
    const std::string prefix = kind;
    // Exactly one digit may follow the kind, so "weapon2" matches while "weapon" and "weapon12"
    // give no picture. The digit itself is not limited to the crates packOf knows. The cast to
    // unsigned char is needed because isdigit is undefined for negative char values.
    if (crate.size() == prefix.size() + 1 && crate.compare(0, prefix.size(), prefix) == 0 && std::isdigit(static_cast<unsigned char>(crate.back()))) {
      return "ui/general/crates/crate_" + prefix + "_" + crate.back() + ".png";
    }
  }
  return {};
}

// The item types of the collectable category, in the catalogue's order.
std::vector<std::string> collectableItems() {
  std::vector<std::string> out;
  if (auto* items = kelmora::config()["items"].tablePtr()) {
    items->forEach([&](const Value& id, const Value& record) {
      if (record["category"] == Value("collectable")) out.push_back(id.toString());
    });
  }
  return out;
}

// The stay's inventory on the space map, or null without a world or map; pay then credits the
// player directly.
std::shared_ptr<TemporaryInventory> inventory() {
  const auto& map = GameWorld::exists() ? GameWorld::instance().getSpaceMap() : nullptr;
  return map ? map->getTemporaryInventory() : nullptr;
}

}  // namespace

// Cancels timers that are still due. Their callbacks hold the window weakly, so a late one would
// do nothing, but cancelling keeps them from lingering in the engine.
CampaignMissionFinishedPopup::~CampaignMissionFinishedPopup() {
  for (const auto& timer : _timers) timer->cancel();
}

// Used by callbacks that outlive the current call. Initialization already needs it to bind the
// buttons, so the window must be owned by a shared pointer before it is initialized.
std::weak_ptr<CampaignMissionFinishedPopup> CampaignMissionFinishedPopup::weakSelf() { return kelmora::sharedFrom(this); }

// Looks the skeleton up in the panel on each call instead of caching it, and may return null,
// which the text, picture and animation setters tolerate.
std::shared_ptr<kelmora::spine::SpineObject> CampaignMissionFinishedPopup::skeleton() const {
  return UIHelper::skeletonOf(_panel ? _panel->find(Value(SKELETON_ID)).first : nullptr);
}

// --- building ------------------------------------------------------------------------------------

void CampaignMissionFinishedPopup::initialize(bool victory, bool isPVP, int starCount, int prevStars,
                                              const RewardConfig& rewardConfig, int chapterID, int missionID) {
  _victory = victory;
  _isPVP = isPVP;
  // The range 0 to 3 matters later: stars index SPARK_TIMES and become part of animation names, so
  // an incoming 5 is treated as 3.
  _stars = std::clamp(starCount, 0, 3);
  _reward = rewardConfig;
  _currentChapterID = chapterID;
  _currentMissionID = missionID;
  _prevStars = std::clamp(prevStars, 0, 3);
  if (_isPVP) {
    const auto pvp = pvpBattles();
    // Replay data on the PvP controller is what marks a replay; it then replaces the controller's
    // config as the source of both fighters' records.
    _replay = pvp && !pvp->getReplayData().isNil();
    const Value record = _replay ? pvp->getReplayData() : (pvp ? pvp->getConfig() : Value());
    const Value attacker = record["attacker"], defender = record["defender"];
    // In an attack the viewer is the attacker and the opponent the defender; in a replay the
    // viewer defended, so the two roles swap.
    const Value opponent = _replay ? attacker : defender;
    const Value own = _replay ? defender : attacker;
    const double points = battlePoints(_victory, _replay, attacker);
    // Scraps and the crate go to a won attack alone. A replay can also be a victory, for a
    // successful defence, but it pays nothing.
    const bool wonAttack = _victory && !_replay;
    const auto& player = GameWorld::exists() ? GameWorld::instance().getPlayer() : nullptr;
    const double health = player && player->getShip() ? player->getShip()->getShipHealth() : 0;
    _figures = Value::record({{"victory", _victory},
                              {"replay", _replay},
                              {"opponentName", Value(PvpBattles::sanitizeName(opponent["name"]))},
                              {"opponentLevel", opponent["level"]},
                              {"opponentRank", opponent["leaderboard"]},
                              {"ownRank", own["leaderboard"]},
                              {"battlePoints", points},
                              {"battlePointsColor", Value(ShipInfoHelper::getStatValueColor(points, "BattlePoints", true))},
                              {"health", health},
                              {"scraps", wonAttack ? _reward.record["scraps"].asNumber(0) : 0.0},
                              {"crates", wonAttack ? 1 : 0}});
    // The crate of a won attack; a replay never grants one.
    if (wonAttack) _crateItem = "resources0";
  } else if (_victory) {
    // Must run before fillRewards and the reward animation below, which read the slots and the
    // number of reward kinds it computes.
    sumRewards();
  }
  // The layout comes first because the fill methods write into its skeleton; without one they
  // would only record the values for the getters.
  buildLayout();
  fillTexts();
  fillRewards();
  if (!_isPVP && _victory) {
    // Track 3 carries the reward layout from initialization on, and the name ends in the number of
    // kinds, such as victory_pve_rewards_2. Tracks 1 and 2 are left for playAtShow.
    play("victory_pve_rewards_" + std::to_string(_numDifferentRewards), 3, true);
    auto quests = kelmora::Services::get().instance<kelmora::AchievementService>();
    // The hint also plays when there is no achievement service, as the quest cannot then be known
    // to be completed.
    if (!quests || !quests->isQuestCompleted(HINT_QUEST)) play("ftue_mission", 4, true);
    auto weak = weakSelf();
    // The delay counts from initialization, not from show. The weak reference lets the window go
    // before the timer fires.
    _timers.push_back(kelmora::Engine::get().after(AD_BUTTON_DELAY, [weak] {
      if (auto self = weak.lock()) self->addAdButton();
    }));
  }
}

double CampaignMissionFinishedPopup::battlePoints(bool viewerWon, bool replay, const Value& attacker) {
  // With elo_win 12 and elo_lose -8, a won attack gives 12 and a lost one -8. In a replay a
  // successful defence gives 8, the attacker's loss negated, and a failed one -12. Missing values
  // count as 0.
  double points = replay ? -(viewerWon ? attacker["elo_lose"] : attacker["elo_win"]).asNumber(0)
                         : (viewerWon ? attacker["elo_win"] : attacker["elo_lose"]).asNumber(0);
  return std::isfinite(points) ? points : 0;
}

// Walks RewardOrder rather than the given list, so the order of the input does not matter and
// kinds missing from RewardOrder get no slot.
std::map<std::string, int> CampaignMissionFinishedPopup::rewardSlots(const std::vector<std::string>& kinds,
                                                                     int numberOfKinds) {
  std::map<std::string, int> slots;
  std::optional<int> previous;
  for (std::size_t i = 0; i < RewardOrder.size(); ++i) {
    if (std::find(kinds.begin(), kinds.end(), RewardOrder[i]) == kinds.end()) continue;
    int slot = static_cast<int>(i) + 1;
    // Scraps, credits and crate_collectible have places 1, 2 and 4; with three kinds the 4 exceeds
    // the count and becomes 3.
    if (slot > numberOfKinds) slot -= 1;
    // Closes gaps wider than one step. For scraps and crate_collectible alone, place 4 first drops
    // to 3 and then to 2, right after the scraps in slot 1. The first kind found has no
    // predecessor and skips this.
    if (previous && *previous + 1 < slot) slot = *previous + 1;
    slots[RewardOrder[i]] = slot;
    previous = slot;
  }
  return slots;
}

// Adds up what the tiers of the reached stars pay, then assigns slots and draws the collectible.
// Credits and scraps are only summed here for display; the collectible is the one reward this
// method hands over.
void CampaignMissionFinishedPopup::sumRewards() {
  const auto c = campaign();
  int level = c ? c->getLevelFromIDs(_currentChapterID, _currentMissionID) : 0;
  // A level of 0 means no level was found or there is no campaign controller; the mission ID then
  // stands in for it.
  if (level == 0) level = _currentMissionID;
  for (int star = 1; star <= _stars; ++star) {
    // The previous star count goes along with each star, and a star for which no reward comes back
    // adds nothing to the sum.
    const auto reward = CampaignMissionController::getRewardType(_reward.tiers, star, _prevStars, level);
    if (!reward) continue;
    // One tier adds at most one of material, credits or scraps, in that order of preference.
    // Amounts accumulate over the stars: 100 credits for the first and 150 for the second show as
    // 250.
    if (reward->material) {
      auto& entry = _summedRewards[reward->material->type];
      entry.amount += reward->material->amount;
      entry.texture = kelmora::config()["items"][reward->material->type]["texture"];
    } else if (reward->credits) {
      auto& entry = _summedRewards["credits"];
      entry.amount += *reward->credits;
      entry.texture = Value("ui/resources/resource_credits.png");
    } else if (reward->scraps) {
      auto& entry = _summedRewards["scraps"];
      entry.amount += *reward->scraps;
      entry.texture = Value("ui/resources/resource_scrap.png");
    }
    if (reward->crates.empty()) continue;
    // Only the first crate in a tier's list is used.
    const std::string& crate = reward->crates.front();
    if (crate == COLLECTIBLE) {
      // Set to 1 instead of added, so several collectible crates among the stars still mean one
      // item.
      _summedRewards["crate_collectible"].amount = 1;
      _collectibleCrate = true;
    } else {
      auto& entry = _summedRewards["crate_items"];
      entry.amount = 1;
      entry.texture = Value(cratePicture(crate));
      // A later star's crate replaces an earlier one: with resources0 on the first star and
      // weapon1 on the third, weapon1 is pictured and opened, and the amount stays 1.
      _crateItem = crate;
    }
  }
  // Counts each map entry as one kind, so this has to follow the loop. The collectible's entry
  // exists already, and the draw below only adds its texture.
  _numDifferentRewards = static_cast<int>(_summedRewards.size());
  std::vector<std::string> kinds;
  for (const auto& [kind, summed] : _summedRewards) kinds.push_back(kind);
  _newRewardOrder = rewardSlots(kinds, _numDifferentRewards);
  if (_collectibleCrate) {
    // Granted now: the window shows what is already in the stay's inventory.
    const auto items = collectableItems();
    if (items.empty()) {
      // The kind keeps its slot and amount but gets no texture, so its picture is skipped and
      // nothing is paid.
      log->warn("No collectable item to draw for the collectible crate");
    } else {
      // The draw counts from 1 while the vector counts from 0: with four items, a draw of 4 picks
      // index 3. The empty list was ruled out above, so the range is valid.
      _item = items[static_cast<std::size_t>(kelmora::Random::nextInt(1, static_cast<std::int64_t>(items.size())) - 1)];
      _summedRewards["crate_collectible"].texture = kelmora::config()["items"][_item]["texture"];
      pay("crate_collectible", 1);
    }
  }
}

// Prefers the stay's temporary inventory and falls back to the player; with neither, nothing is
// paid. Item crates and other kinds pass through without effect, since crates are opened by
// openCrate instead.
void CampaignMissionFinishedPopup::pay(const std::string& kind, double amount) {
  const auto temporary = inventory();
  const auto& player = GameWorld::exists() ? GameWorld::instance().getPlayer() : nullptr;
  if (kind == "credits") {
    if (temporary) temporary->addCredits(amount);
    else if (player) player->addCredits(amount);
  } else if (kind == "scraps") {
    if (temporary) temporary->addScraps(amount);
    else if (player) player->addScraps(amount);
  } else if (kind == "crate_collectible" && !_item.empty()) {
    if (temporary) temporary->addItemType(_item, amount);
    else if (player) player->storeMaximumToWarehouse(_item, amount);
  }
}

// Makes a full-screen skeleton panel and a separate region for the ad button, which has the higher
// priority. All three touch regions are declared whatever the outcome; bindButtons decides which
// of them react.
void CampaignMissionFinishedPopup::buildLayout() {
  auto region = [](const char* slot) {
    return Value::record({{"expand", Value::list({slot})}, {"sound", "click"}, {"highlight", true}});
  };
  // Every tag the window fills later, declared so none shows its own name.
  Value tags = Value::table();
  for (const char* tag :
       {"TITLE", "PVE_REWARDS_TITLE", "PVP_REWARDS_TITLE", "CLAIM", "RETURN", "HIGHEST_STAR_NUMBER", "SPACESTATION",
        "SPACESTATION_VALUE", "YOUR_HP", "YOUR_HP_VALUE", "PVP_TITLE", "PVE_TITLE", "REPLAY_COST", "OPPONENT_LEVEL",
        "OPPONENT_LEVEL_VALUE", "LEADERBOARD_RANKING", "LEADERBOARD_RANKING_VALUE", "YOUR_RANKING",
        "YOUR_RANKING_VALUE", "BATTLE_POINTS", "BATTLE_POINTS_VALUE", "REWARD_1", "REWARD_2", "REWARD_3", "REWARD_4"}) {
    tags.set(tag, Value::record({{"string", ""}}));
  }
  const Value skeletonPanel = Value::record(
      {{"id", SKELETON_ID},
       {"size", NUI::ScreenSize()},
       {"priority", SKELETON_PRIORITY},
       {"spine", Value::record({{"file", SKELETON},
                                {"scale", 1},
                                {"tags", tags},
                                {"touch", Value::record({{CLAIM, region(CLAIM)}, {RETURN, region(RETURN)}, {REPLAY, region(REPLAY)}})}})}});
  const Value adRegion = Value::record({{"id", AD_REGION},
                                        {"pos", Value::list({0, -250})},
                                        {"priority", AD_PRIORITY},
                                        {"scaler", NUI::Scaler::UI}});
  _panel = NUI::create(Value::record({{"scaler", NUI::Scaler::VerticalUI},
                                      {"size", NUI::ScreenSize()},
                                      {"flags", NUI::Flags::TouchBlock},
                                      {"children", Value::list({skeletonPanel, adRegion})}}));
  _view = _panel;
  // Needs the panel to be assigned already, since the skeleton is found through it.
  bindButtons();
}

// Attaches handlers to the regions that fit the outcome: PvP has just claim, a won mission claim
// and replay, a lost one return and replay.
void CampaignMissionFinishedPopup::bindButtons() {
  const auto body = _panel ? _panel->find(Value(SKELETON_ID)).first : nullptr;
  const auto s = body ? body->getSpine() : nullptr;
  if (!s) return;
  // The handlers live in the skeleton, which the window owns through its panel. A strong reference
  // here would form a cycle and keep the window from being freed.
  auto weak = weakSelf();
  auto bind = [&](const char* region, void (CampaignMissionFinishedPopup::*action)()) {
    s->onTouch(region, Value(), Value(), [weak, action](const kelmora::TouchPtr&) {
      if (auto self = weak.lock()) ((*self).*action)();
      return Value(true);
    });
  };
  if (_isPVP) {
    bind(CLAIM, &CampaignMissionFinishedPopup::claim);
  } else if (_victory) {
    bind(CLAIM, &CampaignMissionFinishedPopup::claim);
    bind(REPLAY, &CampaignMissionFinishedPopup::replay);
  } else {
    bind(RETURN, &CampaignMissionFinishedPopup::returnToMap);
    bind(REPLAY, &CampaignMissionFinishedPopup::replay);
  }
}

// One skeleton serves campaign and PvP, so a tag that does not apply is set to an empty text
// instead of being left out.
void CampaignMissionFinishedPopup::fillTexts() {
  setText("TITLE", _victory ? text("CAMPAIGN_MISSION_FINISH_POPUP_TITLE_VICTORY", "Victory!")
                            : text("CAMPAIGN_MISSION_FINISH_POPUP_TITLE_DEFEAT", "Defeat!"));
  const std::string rewards = _replay ? std::string() : text("CAMPAIGN_MISSION_REWARDS_TITLE", "Rewards");
  setText("PVE_REWARDS_TITLE", rewards);
  setText("PVP_REWARDS_TITLE", rewards);
  // The same button reads "Claim" when there is something to collect and "Close" after a PvP
  // defeat or in a replay.
  setText("CLAIM", _victory && !_replay ? text("CAMPAIGN_MISSION_REWARDS_CLAIM", "Claim")
                                        : text("CAMPAIGN_MISSION_REWARDS_CLOSE", "Close"));
  setText("RETURN", text("CAMPAIGN_MISSION_REWARDS_RETURN", "Return"));
  setText("HIGHEST_STAR_NUMBER", text("CAMPAIGN_MISSION_RESULT_HIGHEST_STAR_NUMBER", "Best Result"));
  setText("SPACESTATION", text("CAMPAIGN_MISSION_RESULT_SPACESTATION_HP", "Remaining HP"));
  setText("YOUR_HP", text("CAMPAIGN_MISSION_YOUR_HP", "Your HP"));
  const auto& player = GameWorld::exists() ? GameWorld::instance().getPlayer() : nullptr;
  double health = player && player->getShip() ? player->getShip()->getShipHealth() : 0;
  if (!std::isfinite(health)) health = 0;
  // Health is a fraction and is rounded half up to a whole percent: 0.846 becomes 84.6, plus 0.5
  // is 85.1, and the floor gives 85%.
  const std::string percent = kelmora::fillTemplate(
      "${health_percent}%", Value::record({{"health_percent", std::floor(health * 100 + 0.5)}}));
  setText("SPACESTATION_VALUE", percent);
  setText("YOUR_HP_VALUE", percent);
  setText("PVP_TITLE", _isPVP ? text("CAMPAIGN_MISSION_RESULT_PVP_TITLE", "PVP") : std::string());
  const auto c = campaign();
  const CampaignMissionRecord* mission = c && c->getCurrentMissionConfig() ? &*c->getCurrentMissionConfig() : nullptr;
  std::string title;
  // A mission title may be a plain string or a localized one; any other value, or no mission
  // config, leaves the title empty.
  if (!_isPVP && mission && mission->title.isString()) {
    title = mission->title.asString();
  } else if (!_isPVP && mission && kelmora::LocalizedString::isLocalizedString(mission->title)) {
    title = mission->title.as<kelmora::LocalizedString>()->get();
  }
  setText("PVE_TITLE", title);
  setText("REPLAY_COST", "x" + countText(c ? c->getRequiredSpaceFood() : 0));
  setText("OPPONENT_LEVEL", text("CAMPAIGN_MISSION_OPPONENT_LEVEL", "Opponent's level"));
  setText("LEADERBOARD_RANKING", text("CAMPAIGN_MISSION_LEADERBOARD_RANKING", "Leaderboard ranking"));
  setText("YOUR_RANKING", text("CAMPAIGN_MISSION_YOUR_RANKING", "Your ranking"));
  // The tags below take their values from the figures, which initialize fills only for PvP.
  if (!_isPVP) return;
  // The records come from the server: only numbers are shown of them.
  auto number = [](const Value& v) { return v.isNumber() ? countText(v.asNumber()) : std::string(); };
  setText("OPPONENT_LEVEL_VALUE", number(_figures["opponentLevel"]));
  setText("LEADERBOARD_RANKING_VALUE", number(_figures["opponentRank"]));
  setText("YOUR_RANKING_VALUE", number(_figures["ownRank"]));
  // In a replay this is the defender's result, matching the sign battlePoints gives.
  const bool viewerWon = _victory;
  setText("BATTLE_POINTS", viewerWon ? text("CAMPAIGN_MISSION_BATTLE_POINTS_GAINED", "Battle Points Gained")
                                     : text("CAMPAIGN_MISSION_BATTLE_POINTS_LOST", "Battle Points Lost"));
  // Already complete display text, made in initialize from the points and their colour.
  setText("BATTLE_POINTS_VALUE", _figures["battlePointsColor"].asString(""));
}

// A kind that was not summed reads as a zero amount.
std::string CampaignMissionFinishedPopup::rewardAmountText(const std::string& kind) const {
  auto it = _summedRewards.find(kind);
  return "x " + countText(it == _summedRewards.end() ? 0 : it->second.amount);
}

void CampaignMissionFinishedPopup::fillRewards() {
  if (_isPVP) {
    if (!_victory) return;
    // A won replay pays nothing, so the reward texts and icons are blanked explicitly.
    if (_replay) {
      setText("REWARD_1", "");
      setText("REWARD_3", "");
      setPicture("reward_icon_1", Value("general/empty.png"));
      for (const char* slot : {"reward_icon_2", "reward_icon_3", "reward_icon_4"}) setPicture(slot, Value("general/empty.png"));
      return;
    }
    setText("REWARD_1", "x " + countText(_figures["scraps"].asNumber(0)));
    setPicture("reward_icon_1", Value("ui/resources/resource_scrap.png"));
    // In PvP the crate's text uses number 3 but its picture number 2, whereas in the campaign a
    // reward's text and icon share one number. Change these pairs together.
    setText("REWARD_3", "x 1");
    setPicture("reward_icon_2", Value("ui/resources/crate_resources_0.png"));
    return;
  }
  if (!_victory) return;
  for (const auto& [kind, slot] : _newRewardOrder) {
    const std::string n = std::to_string(slot);
    setText("REWARD_" + n, rewardAmountText(kind));
    // The subscript adds no entry, because slots are only assigned to kinds taken from this map.
    const auto& summed = _summedRewards[kind];
    // With fewer than three kinds the item crate's picture is drawn at 0.6 of its size; the other
    // pictures keep full scale.
    const double scale = kind == "crate_items" && _numDifferentRewards < 3 ? 0.6 : 1;
    if (summed.texture.isString() && !summed.texture.asString().empty()) setPicture("reward_icon_" + n, summed.texture, scale);
  }
}

// Records the text even when there is no skeleton, so getText reports what was last written either
// way.
void CampaignMissionFinishedPopup::setText(const std::string& tag, const std::string& value) {
  _texts[tag] = value;
  if (auto s = skeleton()) s->setString(tag, Value(value));
}

// Records the texture path, or an empty string if the value is not a string. At scale 1 the bare
// texture is passed; otherwise it is wrapped in a record that carries the scale.
void CampaignMissionFinishedPopup::setPicture(const std::string& slot, const Value& texture, double scale) {
  _pictures[slot] = texture.asString("");
  auto s = skeleton();
  if (!s) return;
  if (scale == 1) {
    s->setAttachment(slot, texture);
  } else {
    s->setAttachment(slot, Value::record({{"texture", texture}, {"scale", scale}}));
  }
}

// One animation is remembered per track, so playing on a track again replaces what getAnimation
// reports for it.
void CampaignMissionFinishedPopup::play(const std::string& animation, int track, bool loop) {
  _animations[track] = animation;
  if (auto s = skeleton()) s->setAnimation(animation, loop, track);
}

std::string CampaignMissionFinishedPopup::getText(const std::string& tag) const {
  auto it = _texts.find(tag);
  return it == _texts.end() ? std::string() : it->second;
}

std::string CampaignMissionFinishedPopup::getPicture(const std::string& slot) const {
  auto it = _pictures.find(slot);
  return it == _pictures.end() ? std::string() : it->second;
}

std::string CampaignMissionFinishedPopup::getAnimation(int track) const {
  auto it = _animations.find(track);
  return it == _animations.end() ? std::string() : it->second;
}

// --- showing -------------------------------------------------------------------------------------

void CampaignMissionFinishedPopup::show(const kelmora::platform::gfx::LayerPtr& layer, const Value&) {
  if (!_panel) return;
  _layer = layer;
  kelmora::AudioService::instance().playSound("popup_open");
  _panel->show(layer);
  // A repeated show brings the panel up and plays the sound, but the animations, effects and spark
  // timers start once. After hide or restart they do not start at all.
  if (_shown || _destroyed) return;
  _shown = true;
  playAtShow();
}

// Track 1 plays the entrance once, while track 2 loops the state that belongs to it.
void CampaignMissionFinishedPopup::playAtShow() {
  if (!_isPVP && _victory) {
    play("appear_victory_pve_stars_" + std::to_string(_stars), 1, false);
    play("victory_pve_rewards_" + std::to_string(_numDifferentRewards), 2, true);
  } else if (_victory) {
    play("appear_victory_pvp", 1, false);
    play("victory_pvp_rewards_2", 2, true);
  } else if (!_isPVP) {
    play("appear_defeat_pve_pvp", 1, false);
    // A defeat shows the stars from earlier attempts, not those of this battle.
    play("defeat_pve_stars_" + std::to_string(_prevStars), 2, true);
  } else {
    play("appear_defeat_pve_pvp", 1, false);
    play("defeat_pvp", 2, true);
  }
  const auto s = skeleton();
  const auto layer = s ? s->layer() : nullptr;
  // Any victory gets the background, PvP included; without a skeleton layer to draw on it is left
  // out.
  if (_victory && layer) {
    auto effect = std::make_shared<kelmora::ParticleObject>(layer, 1);
    effect->loadConfig(Value("victory_background"), Value::record({{"layers", Value::list({Value::record({{"particle", BACKGROUND}})})}}));
    if (effect->prop) {
      // Scales with the parallax asset multiplier: a multiplier of 1 gives size 1, and 0.5 gives
      // 0.75.
      const double size = 0.5 + 0.5 * kelmora::Unpacker::instance().multiplier(Value("parallax"));
      effect->prop->setScl(size, size);
      const auto& window = kelmora::platform::gfx::Window::get();
      // Centred horizontally and placed 5% past the window's height: in a window 1000 high, y is
      // 1050 before the conversion to world coordinates.
      const auto at = layer->wndToWorld(window.width() / 2.0, window.height() * (0.5 + 0.55));
      effect->prop->setLoc(at.x, at.y);
      effect->setPriority(BACKGROUND_PRIORITY);
      _background = effect;
    }
  }
  if (_isPVP) return;
  auto weak = weakSelf();
  for (int star = 1; star <= _stars; ++star) {
    // Each star gets its own timer, with its number captured by value. The index stays within 0 to
    // 2 because initialize clamps the star count.
    _timers.push_back(kelmora::Engine::get().after(SPARK_TIMES[star - 1], [weak, star] {
      if (auto self = weak.lock()) self->spark(star);
    }));
  }
}

void CampaignMissionFinishedPopup::spark(int star) {
  // Due after the window went: skipped.
  if (_destroyed) return;
  kelmora::AudioService::instance().playSound("star_appear");
  const auto s = skeleton();
  const auto layer = s ? s->layer() : nullptr;
  // Each burst follows a bone named after its star, such as star_shard_2. Without that bone or a
  // layer, the sound has played but no burst appears.
  auto anchor = BoneAnchor::create(s, "star_shard_" + std::to_string(star));
  if (!layer || !anchor) return;
  auto effect = std::make_shared<kelmora::ParticleObject>(layer, 2);
  effect->loadConfig(Value("victory_sparks"), Value::record({{"layers", Value::list({Value::record({{"particle", SPARKS}})})}}));
  if (!effect->prop) return;
  effect->setParent(anchor->transform());
  effect->setPriority(SPARK_PRIORITY);
  // The burst is parented to the anchor's transform, so the window keeps the anchor for as long as
  // the effect.
  _anchors.push_back(std::move(anchor));
  _sparkticles.push_back(std::move(effect));
}

void CampaignMissionFinishedPopup::hide() {
  if (_panel) _panel->hide();
  // Nothing sets this back, so a spark or ad button timer that fires afterwards returns without
  // acting.
  _destroyed = true;
  // Effects are destroyed before the anchors are released, because they are parented to the
  // anchors' transforms.
  for (const auto& effect : _sparkticles) effect->destroy();
  _sparkticles.clear();
  _anchors.clear();
  // The member is emptied before the effect is destroyed, so a second hide finds nothing left to
  // destroy.
  if (auto background = std::exchange(_background, nullptr)) background->destroy();
}

bool CampaignMissionFinishedPopup::handleTouch(const kelmora::TouchPtr& touch) {
  // A touch the open message does not take still reaches the panel beneath it.
  if (_currentPopup && _currentPopup->isOpen() && _currentPopup->handleTouch(touch)) return true;
  return _panel && _panel->handleTouch(touch);
}

std::optional<bool> CampaignMissionFinishedPopup::isShowing() const {
  return _panel ? std::optional<bool>(_panel->isShowing()) : std::optional<bool>(false);
}

// --- the watch-ad button ---------------------------------------------------------------------------

void CampaignMissionFinishedPopup::addAdButton() {
  // Checked when the timer fires, since by then the window may be hidden, the reward already
  // doubled or the button present.
  if (_destroyed || _justDoubled || _adButton || !_panel || !GameWorld::exists()) return;
  const auto& ads = GameWorld::instance().getAdsController();
  if (!ads || !ads->isAdAvailable(placement("double_pve_rewards"))) return;
  auto weak = weakSelf();
  _adButton = ads->createButton(kelmora::_T("DOUBLE_REWARD", "Double\nthe Reward"), [weak] {
    if (auto self = weak.lock()) self->watchAd();
  }, "bigger");
  if (!_adButton) return;
  if (auto region = _panel->find(Value(AD_REGION)).first) region->add(_adButton);
}

void CampaignMissionFinishedPopup::removeAdButton() {
  // Takes the button out of the member first, so a repeated call returns early; it then leaves its
  // region before being destroyed.
  auto button = std::exchange(_adButton, nullptr);
  if (!button) return;
  if (auto region = _panel ? _panel->find(Value(AD_REGION)).first : nullptr) region->remove(button);
  button->destroy();
}

void CampaignMissionFinishedPopup::watchAd() {
  if (_justDoubled || !GameWorld::exists()) return;
  // Set when the ad is requested, not when it ends, so a second tap while waiting cannot request
  // another and a late timer adds no new button.
  _justDoubled = true;
  const auto& ads = GameWorld::instance().getAdsController();
  if (!ads) return;
  auto weak = weakSelf();
  ads->requestAd(placement("double_pve_rewards"), [weak] {
    if (auto self = weak.lock()) self->onAdWatched();
  });
}

void CampaignMissionFinishedPopup::onAdWatched() {
  // Keeps the window alive through the payments and the crate opening, which call into other
  // objects.
  auto keep = kelmora::sharedFrom(this);
  for (const auto& [kind, summed] : _summedRewards) {
    // Pays the original amount once more and must come before the doubling: for 300 credits it
    // pays 300 and then shows 600, whereas doubling first would pay 600. The item crate is
    // excluded because openCrate handles it.
    if (kind != "crate_items") pay(kind, summed.amount);
  }
  for (auto& [kind, summed] : _summedRewards) summed.amount *= 2;
  for (const auto& [kind, slot] : _newRewardOrder) setText("REWARD_" + std::to_string(slot), rewardAmountText(kind));
  // The crate stays pending, so a later claim or replay tap opens it a second time. With no crate
  // pending, nothing opens here.
  openCrate({}, true);
  removeAdButton();
}

// --- the buttons -----------------------------------------------------------------------------------

void CampaignMissionFinishedPopup::openCrate(std::function<void()> closing, bool keep) {
  // The closing action can remove the window from its owners before this method ends, and the
  // pending crate is still reset afterwards.
  auto hold = kelmora::sharedFrom(this);
  const auto& player = GameWorld::exists() ? GameWorld::instance().getPlayer() : nullptr;
  const Value pack = _crateItem ? kelmora::config()["collectables"][packOf(*_crateItem)] : Value();
  if (_crateItem && !_replay && pack.isTable() && player) {
    player->openCollectableBox(pack["content"], 1, Value("enemy_reward"), pack["skin"], nullptr, std::move(closing));
  } else {
    // Logged when a pending crate could not be opened, be it for a missing pack or a missing
    // player. The closing action still runs, so the window does not stay stuck.
    if (_crateItem && !_replay) log->error("No chest pack for the crate", *_crateItem);
    if (closing) closing();
  }
  if (!keep) _crateItem.reset();
}

void CampaignMissionFinishedPopup::claim() {
  auto weak = weakSelf();
  if (_isPVP) {
    // A won attack closes after its chest; a defeat or a replay has no chest and closes at once.
    if (_victory && !_replay) {
      openCrate([weak] {
        if (auto self = weak.lock()) self->closePvp();
      }, false);
    } else {
      closePvp();
    }
    return;
  }
  if (!_victory) return;
  log->info("Mission results claimed");
  // The window closes when the chest does, not on the tap. If it is gone by then, only the log
  // line is written.
  openCrate([weak] {
    log->info("Reward chest closed");
    if (auto self = weak.lock()) self->closeCampaign();
  }, false);
}

void CampaignMissionFinishedPopup::returnToMap() {
  // Leaving this way applies to a lost mission; a won one leaves through claim.
  if (_isPVP || _victory) return;
  auto hold = kelmora::sharedFrom(this);
  closeCampaign();
  if (const auto& tapjoy = GameWorld::exists() ? GameWorld::instance().getTapjoy() : nullptr) {
    tapjoy->requestAd(placement("lost_pve"));
  }
}

void CampaignMissionFinishedPopup::replay() {
  if (_isPVP) return;
  // With a crate pending, the first tap opens it and leaves the window up. The crate is then
  // forgotten, so the next tap starts the replay attempt.
  if (_victory && _crateItem) {
    openCrate({}, false);
    return;
  }
  replayAttempt();
}

void CampaignMissionFinishedPopup::closeCampaign() {
  // The controllers below drop their references to the window, yet it is still needed as the
  // argument of both events.
  auto hold = kelmora::sharedFrom(this);
  const Value self = Value(std::static_pointer_cast<kelmora::Object>(hold));
  if (const auto c = campaign()) {
    // The controller lets go of the window and the mission data before the fade starts. The closed
    // event comes last, after the window's removal, and fires even when the controllers are
    // absent.
    c->closeResultsWindow();
    c->resetMissionData();
    c->fadeOutToSpaceMap(EVENTS::FinishFade, self);
  }
  if (const auto& windows = GameWorld::exists() ? GameWorld::instance().getWindowController() : nullptr) windows->remove(hold);
  kelmora::Events::instance().fire(EVENTS::ClosedWindow, self);
}

// Unlike closeCampaign, this fires no event and starts no fade itself.
void CampaignMissionFinishedPopup::closePvp() {
  auto hold = kelmora::sharedFrom(this);
  if (const auto pvp = pvpBattles()) pvp->closeResultsWindow();
  if (const auto& windows = GameWorld::exists() ? GameWorld::instance().getWindowController() : nullptr) windows->remove(hold);
}

void CampaignMissionFinishedPopup::restart() {
  auto hold = kelmora::sharedFrom(this);
  // Marked here because this route does not call hide itself; sparks and the ad button still due
  // are then skipped.
  _destroyed = true;
  const auto c = campaign();
  if (c) c->closeResultsWindow();
  if (const auto& windows = GameWorld::exists() ? GameWorld::instance().getWindowController() : nullptr) windows->remove(hold);
  // Runs last, once the old window is out of the way. Mission data is not reset on this route,
  // unlike in closeCampaign.
  if (c) c->restartCurrentMission();
}

void CampaignMissionFinishedPopup::openMessage(std::shared_ptr<Popup> popup) {
  // The callback is stored in the popup itself, so holding the popup strongly there would keep it
  // alive forever.
  std::weak_ptr<Popup> weakPopup = popup;
  auto weak = weakSelf();
  popup->setOnCancelCallback([weak, weakPopup] {
    if (auto p = weakPopup.lock()) p->close();
    auto self = weak.lock();
    // Clears the member only if it still refers to this popup, so cancelling an old message cannot
    // drop a newer one.
    if (self && self->_currentPopup == weakPopup.lock()) self->_currentPopup.reset();
  });
  _currentPopup = popup;
  popup->show();
}

// Checks food first, then the ship, and restarts only when both pass. A damaged ship leads to a
// popup whose continuation restarts; missing food leads to a credit offer or a plain notice.
void CampaignMissionFinishedPopup::replayAttempt() {
  auto hold = kelmora::sharedFrom(this);
  const auto c = campaign();
  const auto& player = GameWorld::exists() ? GameWorld::instance().getPlayer() : nullptr;
  if (!c || !player) return;
  // Repeated taps must not stack a second message on an open one, though an immediate restart is
  // still allowed.
  const bool messageOpen = _currentPopup && _currentPopup->isOpen();
  auto weak = weakSelf();
  if (c->hasEnoughSpaceFood()) {
    if (!ShipDamagedPopup::isShipDamaged()) {
      restart();
    } else if (!messageOpen) {
      ShipDamagedPopup::open([weak] {
        if (auto self = weak.lock()) self->restart();
      });
    }
    return;
  }
  if (messageOpen) return;
  const double price = kelmora::config()["campaign_credit_cost"].asNumber(CAMPAIGN_CREDIT_COST);
  const double food = c->getRequiredSpaceFood();
  const auto title = kelmora::_T("POPUP_NOT_ENOUGH_SPACEFOOD", "Not enough Space Food");
  // The offer appears only if the player can pay; otherwise the notice at the end just compares
  // required and owned food.
  if (player->hasCredits(price)) {
    // The key's first default is the one shown, whichever screen registered it.
    auto content = kelmora::_T("POPUP_PAY_CREDITS_INSTEAD_DESCRIPTION",
                               "You don't have enough Space Food to play this mission. Would you like to pay "
                               "${required_credits} credits to play instead?");
    kelmora::_format(content, Value::record({{"required_credits", price}}));
    auto popup = std::make_shared<Popup>(
        title, content,
        std::vector<PopupButton>{
            {"no", Popup::Style::RED, kelmora::_T("NO", "No"), {}},
            {"yes", Popup::Style::GREEN, kelmora::_T("YES", "Yes"), [weak, price, food] {
               auto self = weak.lock();
               if (!self) return false;
               // The offer is taken out of the member and closed before the attempt runs again.
               // Otherwise it could still count as an open message and keep the damaged-ship popup
               // from appearing.
               auto open = std::exchange(self->_currentPopup, nullptr);
               if (open) open->close();
               const auto& player = GameWorld::instance().getPlayer();
               // Checked again: the purse may have changed while the offer was open.
               if (!player || !player->hasCredits(price)) return true;
               player->deductCredits(price, "refill_space_food");
               // Adds the full requirement, not the shortfall: with 6 needed and 4 owned, 6 are
               // added.
               player->addSpaceFood(food, true);
               // Runs all checks again instead of restarting directly, so a damaged ship is still
               // caught after the payment.
               self->replayAttempt();
               return true;
             }}},
        true);
    openMessage(popup);
    return;
  }
  auto content = kelmora::_T("POPUP_NOT_ENOUGH_SPACEFOOD_DESCRIPTION",
                             "The mission requires ${required_food} Space Food, while you have ${owned_food}.");
  kelmora::_format(content, Value::record({{"required_food", food}, {"owned_food", player->getSpaceFood()}}));
  openMessage(std::make_shared<Popup>(title, content,
                                      std::vector<PopupButton>{{"ok", Popup::Style::GREEN, kelmora::_T("OK", "OK"), {}}}));
}

}  // namespace korvane
