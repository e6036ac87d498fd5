/*
 * Builds the campaign path and populates it with mission buttons, then passes visibility, priority
 * and destruction on to them. The path's skeleton must be loaded before the buttons are made,
 * since every anchor is looked up on one of its bones. Buttons and anchors are held in two
 * separate lists, because a button may exist without an anchor. After creation, callers reach a
 * button by its level or drive them all through the path.
 */
#include "game/space/SpaceMapMissionArrows.h"

#include <string>

#include "game/core/config/CampaignLevels.h"
#include "game/space/BoneAnchor.h"
#include "game/space/CampaignMissionController.h"
#include "game/space/SpaceMapCampaignButton.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/render/spine/SpineObject.h"

namespace korvane {

using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.spacemap.SpaceMapMissionArrows");
}

std::shared_ptr<SpaceMapMissionArrows> SpaceMapMissionArrows::create(const kelmora::platform::gfx::LayerPtr& layer) {
  auto path = std::make_shared<SpaceMapMissionArrows>(layer);
  // Loaded once the path is shared, so that its props' tags lead back to it.
  const Value look = kelmora::config()["space_map"]["spines"]["mission_arrows"];
  path->loadConfig(Value(ID), look.isTable() ? look : Value::table());
  path->createButtons();
  return path;
}

SpaceMapMissionArrows::SpaceMapMissionArrows(kelmora::platform::gfx::LayerPtr layer) : GameObject(std::move(layer)) {}

SpaceMapMissionArrows::~SpaceMapMissionArrows() = default;

std::shared_ptr<kelmora::spine::SpineObject> SpaceMapMissionArrows::skeleton() const {
  const auto named = getPropByName(SKELETON_LAYER);
  for (const auto& child : getChildren()) {
    // Matched by the named layer's prop, so another animated child of the path is not mistaken for
    // the skeleton.
    if (child.animated && child.prop == named) return child.animated->spineObject();
  }
  return nullptr;
}

void SpaceMapMissionArrows::createButtons() {
  const auto path = skeleton();
  const auto chapters = campaignlevels::decode(campaignlevels::data());
  for (std::size_t c = 0; c < chapters.size(); ++c) {
    // Chapters and missions count from 1 while the vectors count from 0: the first record of the
    // second chapter has c = 1, m = 0 and is chapter 2, mission 1.
    const int chapter = static_cast<int>(c) + 1;
    for (std::size_t m = 0; m < chapters[c].size(); ++m) {
      const auto& record = chapters[c][m];
      auto button = SpaceMapCampaignButton::create(getLayer());
      button->setMissionConfig(record, chapter);
      // The bone's number is computed from the record's place in the lists, not read from the
      // record, so reordering the configured missions moves them to other bones.
      const int level = CampaignMissionController::getMissionLevel(chapter, static_cast<int>(m) + 1);
      auto anchor = BoneAnchor::create(path, "level_" + std::to_string(level));
      // A missing bone or a button without a prop costs only the anchoring: the button is still
      // prioritised and listed below, so getButtonByLevel finds it.
      if (anchor && button->prop) {
        button->setParent(anchor->transform());
        _anchors.push_back(std::move(anchor));
      } else {
        log->warn("The path has no place for level", level);
      }
      button->setPriority(getPriority() + BUTTON_PRIORITY_OFFSET);
      _buttons.push_back(std::move(button));
    }
  }
}

std::shared_ptr<SpaceMapCampaignButton> SpaceMapMissionArrows::getButtonByLevel(int level) const {
  for (const auto& button : _buttons) {
    if (button->getLevel() == level) return button;
  }
  return nullptr;
}

void SpaceMapMissionArrows::setVisible(bool state) {
  GameObject::setVisible(state);
  for (const auto& button : _buttons) button->setVisible(state);
}

void SpaceMapMissionArrows::setPriority(double priority, bool force) {
  GameObject::setPriority(priority, force);
  // The offset is added to the new base, not to the button's old priority, so repeated calls do
  // not accumulate: a path at 10 puts its buttons at 110.
  for (const auto& button : _buttons) button->setPriority(priority + BUTTON_PRIORITY_OFFSET, force);
}

void SpaceMapMissionArrows::playProgress(int index) {
  if (auto s = skeleton()) s->setAnimation("completed_" + std::to_string(index), false, 1);
}

void SpaceMapMissionArrows::destroy() {
  if (_destroyed) return;
  _destroyed = true;
  GameObject::destroy();
  _anchors.clear();
  // The list is emptied before the buttons are destroyed, so a call back into the path during
  // their teardown finds no half-destroyed button to loop over.
  auto buttons = std::move(_buttons);
  _buttons.clear();
  for (const auto& button : buttons) button->destroy();
}

}  // namespace korvane
