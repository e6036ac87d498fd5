/*
 * Shows one campaign mission as a button and turns a tap on it into the mission's confirmation
 * window. Level, chapter and title arrive through setMissionConfig, and refreshState then derives
 * the animations from the campaign controller's answers, so lock and stars are never stored here.
 * The same refresh runs again when a finished mission is reported through handleEvent. The
 * skeleton and the controller are looked up afresh at every use, and either may be absent.
 */
#include "game/space/SpaceMapCampaignButton.h"

#include <algorithm>

#include "game/core/GameWorld.h"
#include "game/space/CampaignMission.h"
#include "game/space/CampaignMissionController.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/localization/LocalizedString.h"
#include "kelmora/foundation/localization/TextTemplates.h"
#include "kelmora/foundation/system/AudioService.h"
#include "kelmora/render/spine/SpineObject.h"

namespace korvane {

using kelmora::Value;

namespace {

std::shared_ptr<CampaignMissionController> campaign() {
  // Null while there is no game world, so callers test the result before using it.
  return GameWorld::exists() ? GameWorld::instance().getCampaignMissionController() : nullptr;
}

}  // namespace

std::shared_ptr<SpaceMapCampaignButton> SpaceMapCampaignButton::create(const kelmora::platform::gfx::LayerPtr& layer) {
  auto button = std::make_shared<SpaceMapCampaignButton>(layer);
  // Loaded once the button is shared: its props' tags lead the map's picking back to it.
  const Value look = kelmora::config()["space_map"]["spines"]["campaign_level"];
  button->loadConfig(Value(ID), look.isTable() ? look : Value::table());
  // The aliasing constructor shares ownership with the button but points at its EventHandler base,
  // the same pointer that destroy and the destructor pass for removal.
  kelmora::Events::instance().addEventHandler(
      std::shared_ptr<kelmora::EventHandler>(button, static_cast<kelmora::EventHandler*>(button.get())));
  return button;
}

SpaceMapCampaignButton::SpaceMapCampaignButton(kelmora::platform::gfx::LayerPtr layer) : GameObject(std::move(layer)) {}

SpaceMapCampaignButton::~SpaceMapCampaignButton() {
  kelmora::Events::instance().removeEventHandler(static_cast<kelmora::EventHandler*>(this));
}

std::shared_ptr<kelmora::spine::SpineObject> SpaceMapCampaignButton::skeleton() const {
  for (const auto& child : getChildren()) {
    if (child.animated && child.animated->spineObject()) return child.animated->spineObject();
  }
  return nullptr;
}

void SpaceMapCampaignButton::setMissionConfig(const CampaignMissionRecord& record, int chapter) {
  _level = record.level;
  _title = record.title;
  _chapter = chapter;
  // Level and chapter must be set by now, because refreshState asks the controller about exactly
  // these two.
  refreshState();
  auto s = skeleton();
  if (!s) return;
  std::string title;
  // A plain string is shown as it is and a localized one is resolved now. Without either, level 7
  // falls back to the "CAMPAIGN_LEVEL" template, "Level 7" by default.
  if (_title.isString()) {
    title = _title.asString();
  } else if (kelmora::LocalizedString::isLocalizedString(_title)) {
    title = _title.as<kelmora::LocalizedString>()->get();
  } else {
    title = kelmora::fillTemplate(kelmora::_T("CAMPAIGN_LEVEL", "Level ${level}")->get(), Value::record({{"level", _level}}));
  }
  s->setString("LEVEL_NAME", Value(title));
  s->setString("LEVEL_NUMBER", Value(kelmora::formatNumber(_level)));
}

Value SpaceMapCampaignButton::getMissionLevel() const { return _level > 0 ? Value(_level) : Value(); }

void SpaceMapCampaignButton::refreshState() {
  auto s = skeleton();
  const auto c = campaign();
  if (!s || !c || _destroyed) return;
  if (c->canStartMission(_chapter, _level)) {
    const int stars = c->getMissionResult(_chapter, _level);
    // The result is brought into 0 to 3 to name the animation: 2 gives "2_star", 5 gives "3_star",
    // and zero or less gives "0_star". Stars and state use separate tracks, so neither replaces
    // the other.
    s->setAnimation(std::to_string(stars > 0 ? std::min(stars, 3) : 0) + "_star", false, STARS_TRACK);
    s->setAnimation("open", false, STATE_TRACK);
  } else {
    s->setAnimation("locked", false, STATE_TRACK);
  }
}

void SpaceMapCampaignButton::onTouch() {
  if (_destroyed) return;
  if (const auto c = campaign()) c->createConfirmationWindow(_chapter, _level);
  kelmora::Events::instance().fire(EVENT_SELECT_MISSION, Value(kelmora::sharedFrom(this)));
  kelmora::AudioService::instance().playSound("click");
}

void SpaceMapCampaignButton::setVisible(bool state) {
  const auto c = campaign();
  const int current = c ? c->getCurrentLevel() : 1;
  // With current level 3, level 8 may show and level 9 stays hidden. Without a controller the
  // current level counts as 1.
  GameObject::setVisible(state && _level <= current + VISIBLE_LEVEL_OFFSET);
}

void SpaceMapCampaignButton::handleEvent(const std::string& event, const kelmora::Args& args) {
  if (event != CampaignMissionController::EVENTS::FinishedMission || args.empty()) return;
  const auto mission = args[0].as<CampaignMission>();
  if (!mission || mission->getChapter() != _chapter) return;
  const int number = mission->getMission();
  if (number == _level || number == _level - 1) refreshState();
}

void SpaceMapCampaignButton::destroy() {
  if (_destroyed) return;
  // Set before the teardown, so a nested or second call returns at once and refreshState and
  // onTouch do nothing from here on.
  _destroyed = true;
  kelmora::Events::instance().removeEventHandler(static_cast<kelmora::EventHandler*>(this));
  GameObject::destroy();
}

}  // namespace korvane
