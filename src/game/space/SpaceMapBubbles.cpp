/*
 * Builds the space map's bubble buttons from config and handles their taps. The three kinds differ
 * only in a constant table of looks and in their tap action; building, labelling and placement are
 * shared. build() has to succeed before a button joins the bubble loop, and from then on its
 * position is read from config at each update.
 */
#include "game/space/SpaceMapBubbles.h"

#include <cmath>

#include "game/core/GameWorld.h"
#include "game/core/SpaceScreens.h"
#include "game/space/SpaceMap.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/localization/LocalizedString.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/render/spine/SpineObject.h"

namespace korvane {

using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.spacemap.SpaceMapBubble");
}

const SpaceMapBubble::Looks ReturnHomeButton::LOOKS = {
    "return_home", "RETURN_HOME", "RETURN_HOME", "Return Home", 50, "return_home_button_position", 0, -200};
const SpaceMapBubble::Looks ManageShipButton::LOOKS = {
    "manage_ship", "MANAGE_SHIP", "MANAGE_SHIP", "Manage Ship", 100, "manage_ship_button_position", -200, 50};
const SpaceMapBubble::Looks ManageSpaceStationButton::LOOKS = {
    "manage_space_station", "MANAGE_STATION", "MANAGE_SPACE_STATION", "Manage Spacestation", 100,
    "manage_space_station_button_position", 200, 150};

void SpaceMapBubble::build() {
  const Value look = kelmora::config()["space_map"]["spines"][_looks.id];
  if (!look.isTable() || !getLayer()) {
    log->warn("No look for the map button", _looks.id);
    return;
  }
  // Reached only with a look and a layer. On the early return above, create() still hands back the
  // button, but it has no look and is not in the loop.
  initialize(nullptr, Value(_looks.id), look);
  for (const auto& child : getChildren()) {
    if (!child.animated) continue;
    if (auto skeleton = child.animated->spineObject()) skeleton->setString(_looks.textSlot, Value(kelmora::_T(_looks.textKey, _looks.textDefault)));
  }
  setPriority(_looks.priority);
  addToBubbleLoop();
  // Places the button at once instead of leaving it unplaced until the first frame.
  update(0);
}

kelmora::MapPair SpaceMapBubble::getPosition() const {
  const Value at = kelmora::config()["space_map"][_looks.positionKey];
  const Value x = at[1], y = at[2];
  // Both coordinates must be finite numbers or the whole pair is dropped: a return-home position
  // of 120 with no second number gives (0, -200), not (120, -200).
  if (x.isNumber() && y.isNumber() && std::isfinite(x.asNumber()) && std::isfinite(y.asNumber())) return {x.asNumber(), y.asNumber()};
  return {_looks.defaultX, _looks.defaultY};
}

void SpaceMapBubble::update(double) { _scaleBubbleSize(std::nullopt, std::nullopt, getPosition()); }

void ReturnHomeButton::onTouch() {
  if (!GameWorld::exists()) return;
  auto& world = GameWorld::instance();
  // The root's switch closes a showing space map.
  if (world.getSpaceMap() && world.getSpaceMap()->isShowing()) world.toggleSpaceMap();
}

void ManageShipButton::onTouch() {
  if (auto* screens = GameWorld::exists() ? GameWorld::instance().getSpaceScreens() : nullptr) screens->showShipDesigner(false, Value());
}

}  // namespace korvane
