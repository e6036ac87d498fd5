/*
 * Builds and runs the briefing panel of one campaign mission and decides what its attack button
 * leads to. Setup builds the panel tree and writes the texts; the first show adds the star
 * animations, the reward pictures, the button's skin and the enemy list, and then puts a miniature
 * ship into each list element. Texts and animations pass through two helpers that keep a copy
 * beside the skeleton, and the getters answer from that copy. The launch logic sits in free
 * functions that hold a weak controller and the mission's two numbers, because their dialogs go on
 * after the briefing is closed.
 */
#include "game/space/CampaignMissionConfirmationWindow.h"

#include <cmath>

#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/ShipInfoHolder.h"
#include "game/core/AdsController.h"
#include "game/core/config/ShipCatalogue.h"
#include "game/space/CampaignMissionController.h"
#include "game/space/CombatController.h"
#include "game/space/Ship.h"
#include "game/space/Station.h"
#include "game/space/ShipDamagedPopup.h"
#include "game/ui/hud/UIHelper.h"
#include "game/ui/popups/NotEnoughPopup.h"
#include "kelmora/achievements/Achievement.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/localization/LocalizedString.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/render/system/Unpacker.h"
#include "kelmora/foundation/tools/FormatHelpers.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/ui/nui/NUI.h"
#include "platform/core/Switches.h"

namespace korvane {

using kelmora::Value;
using kelmora::nui::NUI;

namespace {

kelmora::LoggerHandle log("korvane.game.campaign.CampaignMissionConfirmationWindow");

// Price in credits of a food refill when the config gives no number under `campaign_credit_cost`.
constexpr double CAMPAIGN_CREDIT_COST = 5;
constexpr double AD_BUTTON_SCALE = 0.9;
constexpr double ENEMY_LIST_Y = -195;
// Room for a hull at its briefing scale beside its neighbour's.
constexpr double ENEMY_ELEMENT_WIDTH = 200;

// Whole amounts print without a fraction, so 250 gives "x 250"; fractions go through the number
// formatter.
std::string amountText(double amount) {
  // Tested first: casting an infinity or NaN to long long is undefined.
  if (!std::isfinite(amount)) return "x 0";
  if (amount == std::floor(amount)) return "x " + std::to_string(static_cast<long long>(amount));
  return "x " + kelmora::formatNumber(amount);
}

// Turns a crate id of the reward data into the ending of its animation name: "weapon1" gives
// "weapon_1", from which fillShow() makes "reward_stars_2_double_crate_weapon_1" for the second
// star. An unknown id gives an empty string, and then no crate animation is played.
std::string crateName(const std::string& id) {
  static const std::map<std::string, std::string> names = {
      {"collectible", "collectible"}, {"resources0", "resources_0"}, {"resources1", "resources_1"},
      {"resources2", "resources_2"},  {"weapon0", "weapon_0"},       {"weapon1", "weapon_1"},
      {"weapon2", "weapon_2"}};
  auto it = names.find(id);
  return it == names.end() ? std::string() : it->second;
}

}  // namespace

// Drops the references and no more; the explicit destroy calls on the ships and the panel are in
// hide().
CampaignMissionConfirmationWindow::~CampaignMissionConfirmationWindow() = default;

// The child panel that carries the briefing's skeleton, looked up by its id at each call. Null
// before buildLayout() and after hide(), so the helpers below test for a missing skeleton before
// they write.
kelmora::nui::PanelPtr CampaignMissionConfirmationWindow::body() const {
  return _panel ? _panel->find(Value("level_info")).first : nullptr;
}

// The window must already be owned by a shared_ptr, since buildLayout() takes a weak reference to
// it. Layout comes before texts because setText() writes into the skeleton that buildLayout()
// creates; the other way round the texts would reach _texts but not the picture.
void CampaignMissionConfirmationWindow::initialize(std::weak_ptr<CampaignMissionController> controller, int chapter,
                                                   int mission) {
  _missionController = std::move(controller);
  _chapterID = chapter;
  _missionID = mission;
  buildLayout();
  fillTexts();
}

void CampaignMissionConfirmationWindow::buildLayout() {
  // Touch settings of one region, with the slot of the same name in its `expand` list. The
  // handlers below are registered under that name too, so both places must use the CLOSE and
  // ATTACK constants.
  auto region = [](const char* slot) {
    return Value::record({{"expand", Value::list({slot})}, {"sound", "click"}, {"highlight", true}});
  };
  const auto c = controller();
  // Both attack captions start empty; fillShow() later writes the launch text into the one that
  // matches the button's state.
  const Value tags = Value::record(
      {{"FUSION_COST", Value::record({{"string", kelmora::formatNumber(c ? c->getRequiredSpaceFood() : 0)}})},
       {"ENEMIES", Value::record({{"string", Value(kelmora::_T("ENEMIES", "Enemies"))}})},
       {"ATTACK_ENABLED", Value::record({{"string", ""}})},
       {"ATTACK_DISABLED", Value::record({{"string", ""}})}});
  const Value skeleton = Value::record(
      {{"id", "level_info"},
       {"size", NUI::ScreenSize()},
       {"flags", NUI::Flags::TouchBlock},
       {"spine", Value::record({{"file", SKELETON},
                                {"flags", int(kelmora::spine::SpineObject::DefaultShowHide)},
                                {"animations", Value::record({{"show", "appear"}, {"hide", "disappear"}})},
                                {"tags", tags},
                                {"touch", Value::record({{CLOSE, region(CLOSE)}, {ATTACK, region(ATTACK)}})}})}});
  // Under the skeleton's "ENEMIES" heading.
  const Value list = Value::record({{"id", "enemy_display_list"},
                                    {"type", "List"},
                                    {"pos", Value::list({0, ENEMY_LIST_Y})},
                                    {"direction", NUI::Direction::Horizontal},
                                    {"size", Value::list({1100, 150})},
                                    {"priority", 100}});
  // Registered by its id: the tutorial's touch filter and arrow name the window by it.
  _panel = NUI::create(Value::record({{"id", "confirmation_window"},
                                      {"priority", 3000},
                                      {"scaler", NUI::Scaler::Popups},
                                      {"size", NUI::ScreenSize()},
                                      {"flags", NUI::Flags::TouchBlock | NUI::Flags::GlobalIndex},
                                      {"children", Value::list({skeleton, UIHelper::underlayer(), list})}}));
  // The base window's reference to the same panel; hide() drops it together with _panel.
  _view = _panel;
  // These two strings went into the skeleton as tags above and not through setText(), so they are
  // copied here for getText().
  _texts["FUSION_COST"] = kelmora::formatNumber(c ? c->getRequiredSpaceFood() : 0);
  _texts["ENEMIES"] = kelmora::_T("ENEMIES", "Enemies")->get();
  // The skeleton keeps the handlers and the window keeps the skeleton's panel, so a strong
  // reference captured here would let them hold each other alive.
  std::weak_ptr<CampaignMissionConfirmationWindow> weak = kelmora::sharedFrom(this);
  if (auto panelBody = body(); panelBody && panelBody->getSpine()) {
    panelBody->getSpine()->onTouch(CLOSE, Value(), Value(), [weak](const kelmora::TouchPtr&) {
      if (auto self = weak.lock()) self->close();
      return Value(true);
    });
    panelBody->getSpine()->onTouch(ATTACK, Value(), Value(), [weak](const kelmora::TouchPtr&) {
      if (auto self = weak.lock()) self->attack();
      return Value(true);
    });
  }
}

// The text is stored even when there is no skeleton to take it, so getText() tells what was last
// written, not what is drawn.
void CampaignMissionConfirmationWindow::setText(const std::string& tag, const std::string& text) {
  _texts[tag] = text;
  if (auto s = UIHelper::skeletonOf(body())) s->setString(tag, Value(text));
}

// One name is kept per track: a second animation on the same track replaces the first in
// _animations.
void CampaignMissionConfirmationWindow::play(const std::string& animation, int track, bool loop) {
  _animations[track] = animation;
  if (auto s = UIHelper::skeletonOf(body())) s->setAnimation(animation, loop, track);
}

std::string CampaignMissionConfirmationWindow::getText(const std::string& tag) const {
  auto it = _texts.find(tag);
  return it == _texts.end() ? std::string() : it->second;
}

std::string CampaignMissionConfirmationWindow::getAnimation(int track) const {
  auto it = _animations.find(track);
  return it == _animations.end() ? std::string() : it->second;
}

// Writes the title and, for each of the three stars, its goal and the reward a win would pay now,
// which depends on the best result so far. With a best of 2, stars 1 and 2 show their repeat
// rewards and star 3 its first-time one.
void CampaignMissionConfirmationWindow::fillTexts() {
  const auto record = campaignlevels::mission(_chapterID, _missionID);
  const auto c = controller();
  // The data's titles are live texts; a fixture's may be plain.
  const std::string title = record ? kelmora::textOf(record->title) : std::string();
  setText("TITLE", !title.empty() ? title : "title not set in config");
  // Without a controller the result counts as 0, the same as a mission never won.
  const int best = c ? c->getMissionResult(_chapterID, _missionID) : 0;
  const std::string na = kelmora::_T("NA", "N/A")->get();
  for (int star = 1; star <= 3; ++star) {
    const std::string n = std::to_string(star);
    std::optional<MissionReward> reward;
    if (record) reward = CampaignMissionController::getRewardType(record->reward, star, best, record->level);
    // Blanked on each run and filled again below if there is a crate; otherwise updateLayout()
    // would leave the crate text of the mission shown before.
    setText("REWARD_0" + n + "B", "");
    // Covers a missing record and a star beyond the mission's tiers. Leaving the round here also
    // protects the `reward[star - 1]` access below, which needs both to exist.
    if (!reward) {
      setText("REWARD_0" + n, na);
      setText("REQUIREMENTS_0" + n, na);
      continue;
    }
    const auto& tier = record->reward[star - 1];
    setText("REQUIREMENTS_0" + n, CampaignMissionController::getRewardGoalText(tier.requirements, *record));
    // One amount fits per star: a material wins over credits, and credits win over scraps.
    // fillShow() chooses the picture in the same order, so a change here has to be made there as
    // well or amount and picture will differ.
    if (reward->material) {
      setText("REWARD_0" + n, amountText(reward->material->amount));
    } else if (reward->credits) {
      setText("REWARD_0" + n, amountText(*reward->credits));
    } else if (reward->scraps) {
      setText("REWARD_0" + n, amountText(*reward->scraps));
    } else {
      setText("REWARD_0" + n, na);
    }
    // Stands for one crate, the first of the list, which is also the one fillShow() animates.
    if (!reward->crates.empty()) setText("REWARD_0" + n + "B", "x 1");
  }
}

// Runs once, from the first show(), after fillTexts() has filled the tags. It makes one list
// element per enemy group; the ships inside them follow when the panel has been shown.
void CampaignMissionConfirmationWindow::fillShow() {
  const auto record = campaignlevels::mission(_chapterID, _missionID);
  const auto c = controller();
  const int best = c ? c->getMissionResult(_chapterID, _missionID) : 0;
  if (record) {
    for (int star = 1; star <= 3; ++star) {
      const std::string n = std::to_string(star);
      const auto reward = CampaignMissionController::getRewardType(record->reward, star, best, record->level);
      if (!reward) continue;
      // Each star has tracks of its own so that the loops run side by side: star 2 uses track 3
      // for its reward, 22 for the double and 32 for the crate. A shared track would let one
      // animation replace another.
      play("reward_stars_" + n + (reward->shipItem ? "_chest" : "_scrap"), star + 1, true);
      if (!reward->crates.empty()) {
        play("reward_stars_" + n + "_double", 20 + star, true);
        const std::string crate = crateName(reward->crates.front());
        if (!crate.empty()) play("reward_stars_" + n + "_double_crate_" + crate, 30 + star, true);
      }
      if (auto s = UIHelper::skeletonOf(body())) {
        // Stays when the reward has no material, credits or scraps, for instance a ship item
        // alone, so no resource icon is shown for it.
        Value texture = Value("general/empty.png");
        if (reward->material) {
          texture = kelmora::config()["items"][reward->material->type]["texture"];
        } else if (reward->credits) {
          texture = Value("ui/resources/resource_credits.png");
        } else if (reward->scraps) {
          texture = Value("ui/resources/resource_scrap.png");
        }
        // A material whose config entry has no texture leaves the slot as it is.
        if (texture.isString()) s->setAttachment("resource_scrap_" + n, std::string("ui/resources/resource_scrap"), texture);
      }
    }
  }
  // Settled once here for the skin and the caption together; attemptLaunch() asks canLaunch()
  // again at the tap.
  const bool enabled = isAttackEnabled();
  if (auto s = UIHelper::skeletonOf(body())) s->setSkin(enabled ? "button_enabled" : "button_disabled");
  // Kept among the texts although it is no tag, so getText("skin") tells which button is drawn.
  _texts["skin"] = enabled ? "button_enabled" : "button_disabled";
  setText(enabled ? "ATTACK_ENABLED" : "ATTACK_DISABLED", kelmora::_T("LAUNCH", "Attack")->get());

  _groups = record ? enemyGroups(*record, best == 0) : std::vector<EnemyGroup>{};
  const auto list = (_panel ? _panel->find(Value("enemy_display_list")).first : nullptr);
  for (const auto& group : _groups) {
    const Value element = Value::record(
        {{"size", Value::list({ENEMY_ELEMENT_WIDTH, 150})},
         {"scaler", NUI::Scaler::Popups},
         {"spine", Value::record({{"file", ENEMY_SKELETON},
                                  {"scale", SHIP_SCALE},
                                  {"flags", int(kelmora::spine::SpineObject::DefaultShowHide)},
                                  {"animations", Value::record({{"show", "show"}, {"hide", "hide"}})},
                                  {"tags", Value::record({{"RESOURCE_PRICE", Value::record({{"string", std::to_string(group.count)}})}})}})}});
    auto panel = NUI::create(element);
    if (!panel) continue;
    // Beside the show and idle animations of track 1.
    if (auto s = UIHelper::skeletonOf(panel)) s->setAnimation("ship_count_02", true, 2);
    _elements.push_back(panel);
    if (list) list->add(panel);
  }
}

// Returns null for an unknown hull, for an element without a skeleton and while show() has not yet
// set the layer; of these, the unknown hull is the one logged, being an error in the mission data.
std::shared_ptr<Ship> CampaignMissionConfirmationWindow::makeMiniature(const EnemyGroup& group,
                                                                      const kelmora::nui::PanelPtr& element) {
  const Value hull = shipcatalogue::entry(Value(group.shipId));
  auto slot = UIHelper::skeletonOf(element);
  if (!hull.isTable() || !slot || !_layer) {
    if (!hull.isTable()) log->warn("No hull", group.shipId, "for the briefing's enemy list");
    return nullptr;
  }
  // The hull's catalogue entry picks the class, and a station also gets the extra reduction below.
  const bool station = hull["space_station"].truthy();
  std::shared_ptr<Ship> ship = station ? Station::create(_layer, hull, CombatController::TEAMS::ENEMY, true)
                                       : Ship::create(_layer, hull, CombatController::TEAMS::ENEMY, true);
  ship->loadItems(group.record["items"]);
  if (const auto& bars = ship->getStatusDisplay()) bars->hide();
  ship->setColor(CombatController::teamTint(CombatController::TEAMS::ENEMY));
  // With a popups multiplier and a `ui_scale` of 1 (the default when the hull has none), a ship is
  // drawn at 0.85 and a station at 0.85 * 0.26 = 0.221.
  double scale = kelmora::Unpacker::instance().multiplier("popups") * hull["ui_scale"].asNumber(1) * SHIP_SCALE;
  if (station) scale *= STATION_SCALE;
  ship->prop->setScl(scale, scale);
  // In the icon's place: it follows the element's slot and replaces its picture.
  slot->setAttachment("resource_icon", Value(std::static_pointer_cast<kelmora::Object>(ship->prop)));
  // At the list's own level, under its elements: the count is drawn over a long hull.
  const auto list = element->getParent();
  // A list at priority 100 puts the ship at 95. An element without a parent lends its own priority
  // instead.
  ship->setPriority((list ? list->getPriority() : element->getPriority()) - MINIATURE_UNDER_LIST, true);
  return ship;
}

// Enemies A, B, A and a trigger that spawns B give two groups, A with 2 and B with 2. A group
// keeps the record of its first entry, so the miniature carries the items of that one.
std::vector<CampaignMissionConfirmationWindow::EnemyGroup> CampaignMissionConfirmationWindow::enemyGroups(
    const CampaignMissionRecord& mission, bool neverWon) {
  std::vector<EnemyGroup> groups;
  auto add = [&](const CampaignShipEntry& entry) {
    for (auto& group : groups) {
      if (group.shipId == entry.shipId) {
        ++group.count;
        return;
      }
    }
    groups.push_back({entry.shipId, entry.record, 1});
  };
  for (const auto& entry : mission.missionCfg.enemies) add(entry);
  for (const auto& trigger : mission.missionCfg.triggers) {
    // Each trigger's spawns are counted once, whether or not the trigger will fire in the battle.
    for (const auto& entry : trigger.spawnEnemies) add(entry);
  }
  if (neverWon) {
    for (const auto& entry : mission.missionCfg.firstTimeExtraEnemiesDisplay) add(entry);
  }
  return groups;
}

// May be called again while the window lives, but the content is made on the first call alone. The
// layer is stored first because makeMiniature() gives up without it.
void CampaignMissionConfirmationWindow::show(const kelmora::platform::gfx::LayerPtr& layer, const Value&) {
  if (_destroyed || !_panel) return;
  _layer = layer;
  const bool first = !_filled;
  if (first) {
    _filled = true;
    fillShow();
  }
  _panel->show(layer);
  // Laid out now, so each miniature takes its element's place and draw order.
  if (first) {
    // Group i belongs to element i. An element whose ship could not be built stays in the list
    // with its count.
    for (std::size_t i = 0; i < _elements.size() && i < _groups.size(); ++i) {
      if (auto ship = makeMiniature(_groups[i], _elements[i])) _enemies.push_back(ship);
    }
  }
}

// The flag is raised before the work, so a second call, even one made while the panel is hiding,
// returns at once. The ships go first because their props hang in slots of the list's elements,
// which go with the panel.
void CampaignMissionConfirmationWindow::hide() {
  if (_destroyed) return;
  _destroyed = true;
  for (const auto& ship : _enemies) ship->destroy();
  _enemies.clear();
  _elements.clear();
  if (_panel) {
    _panel->hide();
    _panel->destroy();
  }
  _panel.reset();
  _view.reset();
}

bool CampaignMissionConfirmationWindow::handleTouch(const kelmora::TouchPtr& touch) {
  return _panel && _panel->handleTouch(touch);
}

// The optional has a value either way: a window without a panel answers false, not unknown.
std::optional<bool> CampaignMissionConfirmationWindow::isShowing() const {
  return _panel ? std::optional<bool>(_panel->isShowing()) : std::optional<bool>(false);
}

// Also changes what the attack button starts, since attack() reads these two numbers at the tap.
void CampaignMissionConfirmationWindow::updateLayout(int chapter, int mission) {
  _chapterID = chapter;
  _missionID = mission;
  fillTexts();
}

// Goes through the controller and not straight to hide(), because the controller must also drop
// its own reference and take the window off the window controller.
void CampaignMissionConfirmationWindow::close() {
  if (!_canClose) return;
  if (auto c = controller()) c->closeConfirmationWindow();
}

namespace {

// A mission the player's progress has not opened passes with both debug switches set, not with
// one.
bool canLaunch(const std::shared_ptr<CampaignMissionController>& c, int chapter, int mission) {
  if (c && c->canStartMission(chapter, mission)) return true;
  return kelmora::Switches::isSet("_DEBUG") && kelmora::Switches::isSet("_START_ANY_MISSION");
}

// Declared ahead because the two functions call each other: a launch short of food opens the
// dialog, and food gained there tries the launch again.
void offerSpaceFood(const std::weak_ptr<CampaignMissionController>& weak, int chapter, int mission);

// The launch attempt of the attack button, run again without the briefing once food is bought or
// watched for: the mission starts, or the damaged-ship warning or the food dialog opens instead.
void attemptLaunch(const std::weak_ptr<CampaignMissionController>& weak, int chapter, int mission) {
  auto c = weak.lock();
  if (!canLaunch(c, chapter, mission)) return;
  // Food is tested before damage and one attempt opens one dialog. A retry after buying food comes
  // through here again and may then meet the damage warning.
  if (!c->hasEnoughSpaceFood()) {
    offerSpaceFood(weak, chapter, mission);
    c->closeConfirmationWindow();
    return;
  }
  if (ShipDamagedPopup::isShipDamaged()) {
    // Goes on with startMission() and not with attemptLaunch(), which would raise the same warning
    // again for a ship still damaged.
    ShipDamagedPopup::open([weak, chapter, mission] {
      if (auto c = weak.lock()) c->startMission(chapter, mission);
    });
    c->closeConfirmationWindow();
    return;
  }
  // Needs no close call beside it: startMission() closes the briefing itself.
  c->startMission(chapter, mission);
}

// Shared by the availability test and the request, so both name the same placement.
Value notEnoughFoodPlacement() { return kelmora::config()["tapjoy"]["placements"]["not_enough_food"]; }

// The offer is for the full food price of a launch, not for the shortfall: with 3 in store and 5
// needed it sells 5, not 2. Amount and price are fixed when the dialog opens, and the callbacks
// carry copies.
void offerSpaceFood(const std::weak_ptr<CampaignMissionController>& weak, int chapter, int mission) {
  auto c = weak.lock();
  if (!c) return;
  const double food = c->getRequiredSpaceFood();
  const double price = kelmora::config()["campaign_credit_cost"].asNumber(CAMPAIGN_CREDIT_COST);
  // Returns false before anything is deducted when the controller or the player is gone or the
  // credits fall short. The launch comes last because attemptLaunch() tests the food again.
  auto buy = [weak, chapter, mission, food, price](const std::shared_ptr<NotEnoughPopup>&) {
    const auto& player = GameWorld::instance().getPlayer();
    if (weak.expired() || !player || !player->hasCredits(price)) return false;
    player->deductCredits(price, "refill_space_food");
    player->addSpaceFood(food, true);
    attemptLaunch(weak, chapter, mission);
    return true;
  };
  auto dialog = std::make_shared<NotEnoughPopup>();
  dialog->initialize(kelmora::_T("NOT_ENOUGH_SPACE_FOOD", "Not enough Space Food"), food, price,
                     kelmora::_T("PURCHASE_FOR", "Purchase for"), false, buy, {},
                     Value("ui/resources/resource_spacefood.png"), "state_not_enough_resource", true);
  const auto& ads = GameWorld::instance().getAdsController();
  if (ads && ads->isAdAvailable(notEnoughFoodPlacement())) {
    // The dialog keeps the ad callback, so a strong reference inside it would keep the dialog
    // alive through itself.
    std::weak_ptr<NotEnoughPopup> weakDialog = dialog;
    // Passed to the ad request, so it can run when the briefing or the controller is already gone.
    // The food is added before the retry, which would otherwise find too little and open another
    // dialog.
    auto afterAd = [weak, weakDialog, chapter, mission, food] {
      const auto& player = GameWorld::instance().getPlayer();
      if (!player) return;
      player->addSpaceFood(food, true);
      attemptLaunch(weak, chapter, mission);
      if (auto c = weak.lock()) c->closeConfirmationWindow();
      if (auto d = weakDialog.lock()) d->close();
    };
    dialog->addAdsButton(
        kelmora::_T("FREE", "Free"),
        [afterAd] {
          // Fetched anew, since the tap comes later than the availability test above.
          if (const auto& a = GameWorld::instance().getAdsController()) a->requestAd(notEnoughFoodPlacement(), afterAd);
        },
        AD_BUTTON_SCALE);
  }
  dialog->show();
}

}  // namespace

// The same test the launch makes. Missing food or a damaged ship does not disable the button;
// those open their dialogs at the tap.
bool CampaignMissionConfirmationWindow::isAttackEnabled() const { return canLaunch(controller(), _chapterID, _missionID); }

void CampaignMissionConfirmationWindow::attack() { attemptLaunch(_missionController, _chapterID, _missionID); }

}  // namespace korvane
