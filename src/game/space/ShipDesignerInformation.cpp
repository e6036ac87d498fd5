// The designer's two read-outs: the information panel "ship_information" (the hull with its
// upgrade cost, repair countdown or blueprint message; the selected part with its statistics,
// upgrade cost and scrap value; or a description) and the statistics tooltip "ship_tooltip" (the
// hull's four summary points and how a dragged part would change them). Both are skeletons: the
// panel's state is the animation on its first track, and the art decides which text tags and
// attachment slots each state shows.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "game/core/EconomyData.h"
#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/ShipInfoHolder.h"
#include "game/core/config/ShipCatalogue.h"
#include "game/core/items/Item.h"
#include "game/core/space/ShipInfoHelper.h"
#include "game/space/ShipDesigner.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/localization/TextTemplates.h"
#include "kelmora/foundation/tools/FormatHelpers.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/ui/nui/visuals/SkeletonAdapter.h"

namespace korvane {

namespace {

using kelmora::Value;
using kelmora::nui::PanelPtr;

constexpr const char* SCRAP_PICTURE = "ui/resources/resource_scrap.png";
// The order fixes which statistic lands in rows 1 to 4 of both the panel and the tooltip. The
// loops that read it run to 4, so its length and theirs must change together.
constexpr const char* HULL_STATS[4] = {ShipInfoHelper::MainStatTypes::Damage, ShipInfoHelper::MainStatTypes::Toughness,
                                       ShipInfoHelper::MainStatTypes::Maneuverability,
                                       ShipInfoHelper::MainStatTypes::Mass};

// Null when there is no world or no player yet, so callers test the result before using it. The
// pointer is borrowed, not owned, and is meant for use within one refresh.
Player* owner() {
  if (!GameWorld::exists()) return nullptr;
  return GameWorld::instance().getPlayer().get();
}

std::shared_ptr<kelmora::spine::SpineObject> skeletonOf(const PanelPtr& panel) {
  return panel ? kelmora::nui::extendedSkeleton(panel->getSpine()) : nullptr;
}

// A catalogue text: plain, live, or still in its {"_T": [key, default]} form.
std::string textOf(const Value& v) {
  if (v.isString()) return v.asString();
  if (auto live = v.as<kelmora::LocalizedString>()) return live->get();
  // The pair is indexed from 1: the key first, then the default text. Other kinds of value fall
  // through to an empty string, which callers take as the signal to try their next fallback.
  if (v["_T"].isTable()) return kelmora::_T(v["_T"][1].asString(""), v["_T"][2].asString(""))->get();
  return {};
}

std::string tr(const char* key, const char* english) { return kelmora::_T(key, english)->get(); }

std::string number(double value) {
  // Whole values print without decimals, so 3.0 becomes "3", while 2.5 goes through the generic
  // formatting. The size limit keeps the cast within range and also sends infinities to the
  // generic path; NaN fails the equality test.
  if (std::floor(value) == value && std::abs(value) < 1e15) return std::to_string(static_cast<long long>(value));
  return Value(value).toString();
}

std::string levelText(double level) {
  return kelmora::fillTemplate(tr("STAT_LEVEL", "Level ${level}"), Value::record({{"level", number(level)}}));
}

// The plural name of a material, else its singular one, else its item type.
std::string materialName(const std::string& type) {
  const Value record = Item::record(type);
  if (std::string plural = textOf(record["plural"]); !plural.empty()) return plural;
  if (std::string singular = textOf(record["singular"]); !singular.empty()) return singular;
  return type;
}

// Falls back to the item's general name, unlike materialName, which ends with the raw type.
std::string singularName(const std::string& type) {
  const std::string singular = textOf(Item::record(type)["singular"]);
  return singular.empty() ? Item::getName(type) : singular;
}

// The first material that the ship's upgrade to that level needs, if any.
std::optional<std::pair<std::string, double>> levelMaterial(int target) {
  // Indexed by the level being upgraded to, not the current one. A level with no table of needs
  // gives an empty result.
  const Value needs = kelmora::config()["ships"]["ship_upgrade_resources"][target];
  std::optional<std::pair<std::string, double>> found;
  if (const auto* t = needs.tablePtr()) {
    t->forEach([&](const Value& type, const Value& amount) {
      // The callback cannot stop the iteration, so this test keeps the first entry and ignores the
      // rest.
      if (!found) found = std::make_pair(type.toString(), amount.asNumber(0));
    });
  }
  return found;
}

}  // namespace

// Null until the view exists; the callers pass that on as a null skeleton and return early.
PanelPtr ShipDesigner::getInformationPanel() const {
  return _view ? _view->find(Value("ship_information")).first : nullptr;
}

PanelPtr ShipDesigner::getTooltip() const { return _view ? _view->find(Value("ship_tooltip")).first : nullptr; }

void ShipDesigner::_bindInformationTouches() {
  auto panel = getInformationPanel();
  auto s = panel ? panel->getSpine() : nullptr;
  if (!s) return;
  // The handlers live on the skeleton and hold the designer weakly. They read the selection at the
  // moment of the touch, so one binding serves both the hull and whatever part is selected later.
  auto self = weak();
  s->onTouch("upgrade_click", Value(), Value(), [self](const kelmora::TouchPtr&) {
    if (auto d = self.lock()) {
      if (d->_selectedItem.isTable()) {
        d->_upgradeItem(d->_selectedItem);
      } else {
        d->_upgradeShip();
      }
    }
    return Value(true);
  });
  s->onTouch("scrap_finish_click", Value(), Value(), [self](const kelmora::TouchPtr&) {
    if (auto d = self.lock()) {
      // One button has two jobs: with a part selected it scraps that part, otherwise it finishes
      // the repair of a damaged hull. With no part selected and health at 1, or with no health
      // recorded, it does nothing.
      if (d->_selectedItem.isTable()) {
        d->_scrap(d->_selectedItem);
      } else if (d->_shipConfig["health"].asNumber(1) < 1) {
        d->_repair();
      }
    }
    return Value(true);
  });
  s->onTouch("info_click", Value(), Value(), [self](const kelmora::TouchPtr&) {
    if (auto d = self.lock()) {
      d->_descriptionToggle = !d->_descriptionToggle;
      d->_updateInfo();
    }
    return Value(true);
  });
}

void ShipDesigner::_updateInfo() {
  // The description toggle wins over the selection, so a refresh keeps showing the description
  // until the toggle is switched back.
  if (_descriptionToggle) {
    _updateDescription();
  } else if (!_selectedItem.isTable()) {
    _updateShipInfo();
  } else {
    _updateItemInfo();
  }
}

// Picks one of four states in order of precedence: repair, upgrade limit reached, level cap
// reached, upgrade offered. The texts after the branches are shared by all of them, and rows that
// the part view may have filled are blanked.
void ShipDesigner::_updateShipInfo() {
  auto s = skeletonOf(getInformationPanel());
  if (!s) return;
  Player* p = owner();
  const Value entry = shipcatalogue::entry(_shipConfig["shipId"]);
  const double health = _shipConfig["health"].asNumber(1);
  const double level = hullLevel();
  const double maxLevel = kelmora::config()["max_ship_level"].asNumber(50);
  const bool ship = _currentShip == TYPE::Ship;
  auto set = [&](const std::string& tag, const std::string& text) { s->setString(tag, Value(text)); };
  // Releases the first track, which _fillRepairTexts may have left held at the health fraction;
  // otherwise the next state would stay frozen at that point. It must come before the repair
  // branch, which sets the hold again.
  s->setForcedTime(1, std::nullopt);
  if (health < 1) {
    s->setAnimation("ship_information_repair", false, 1);
    _fillRepairTexts();
  } else if (getMaximumUpgradeLevel() <= level && level < maxLevel) {
    // The hull has reached its present upgrade limit but not the overall cap. With a limit of 20
    // and a cap of 50, a level 20 hull lands here, while a level 50 hull fails the second test and
    // gets the maximum message.
    s->setAnimation("ship_information_blueprints", false, 1);
    set("NEED_BLUEPRINTS", tr("PROGRESS_THROUGH_CAMPAIGN", "Play through campaign to upgrade further"));
  } else if (level >= maxLevel) {
    s->setAnimation("ship_information_blueprints", false, 1);
    set("NEED_BLUEPRINTS", tr("MAX_SHIP_LEVEL", "Maximum ship level reached"));
  } else {
    // Costs are listed under the level to be reached, so a level 7 hull reads entry 8. A missing
    // entry counts as a cost of 0.
    const int target = static_cast<int>(level) + 1;
    const double cost =
        kelmora::config()["ships"][ship ? "ship_upgrade_cost" : "space_station_upgrade_cost"][target].asNumber(0);
    // An affordable cost goes into both the green and the grey tag, because a missing material can
    // still turn the whole state grey. An unaffordable one goes into the red tag alone, and the
    // unused tags are blanked.
    const bool scrapHeld = p && p->hasScraps(cost);
    set("UPGRADE_COST_SHIP_SCRAP_GREEN", scrapHeld ? number(cost) : "");
    set("UPGRADE_COST_SHIP_SCRAP_GREY", scrapHeld ? number(cost) : "");
    set("UPGRADE_COST_SHIP_SCRAP_RED", scrapHeld ? "" : number(cost));
    // A station's upgrade takes no material, so materialHeld stays true and scrap alone decides.
    const auto material = ship ? levelMaterial(target) : std::nullopt;
    bool materialHeld = true;
    if (material) {
      s->setAttachment("icon_cost_ship_titanium", Item::record(material->first)["texture"]);
      EconomyData* economy = p ? p->getEconomy().get() : nullptr;
      // Without a player or economy the material counts as not held, so the upgrade shows as
      // unaffordable.
      materialHeld = economy && economy->getItemCount(material->first) >= material->second;
      set("UPGRADE_COST_SHIP_TITANIUM_GREEN", materialHeld ? number(material->second) : "");
      set("UPGRADE_COST_SHIP_TITANIUM_GREY", materialHeld ? number(material->second) : "");
      set("UPGRADE_COST_SHIP_TITANIUM_RED", materialHeld ? "" : number(material->second));
    } else {
      s->setAttachment("icon_cost_ship_scrap", Value(SCRAP_PICTURE));
    }
    std::string state = material ? "ship_upgrade_titanium" : "ship_upgrade_scrap";
    // Either shortage greys the state: with enough scrap but too little material, the result is
    // "ship_upgrade_titanium_grey".
    if (!scrapHeld || !materialHeld) state += "_grey";
    s->setAnimation(state, false, 1);
  }
  // The part view plays its quality animation on this track, so it is replaced when the hull is
  // shown again.
  s->setAnimation("icon_empty", false, 2);
  set("RARITY", "");
  set("UPGRADE_RESOURSE_NAME_", "");
  set("UPGRADE_SHIP", tr("SHIP_DESIGNER_UPGRADE", "Upgrade"));
  const std::string catalogueName = textOf(entry["name"]);
  // The ship's own name wins and the catalogue name stands in when it is empty; the tier line
  // shows the catalogue name in both cases.
  std::string name = textOf(_shipConfig["name"]);
  if (name.empty()) name = catalogueName;
  set("SHIP_NAME", name);
  set("TITLE", name);
  set("SHIP_TIER", catalogueName);
  set("LEVEL", levelText(level));
  set("UPGRADE_SHIP_FOR_MORE_SLOTS", ship ? tr("UPGRADE_SHIP_FOR_MORE_SLOTS", "Upgrade ship for more slots")
                                          : tr("UPGRADE_STATION_FOR_MORE_SLOTS", "Upgrade spacestation for more slots"));
  // Row i reads entry i - 1 of the statistics. The upgrade column is blanked because the hull view
  // has no preview, and the part view may have left one there.
  for (int i = 1; i <= 4; ++i) {
    const auto stat = ShipInfoHelper::calculateShipStat(_shipConfig, _items(), HULL_STATS[i - 1]);
    const std::string k = "STATISTIC_" + std::to_string(i);
    set(k, textOf(stat.name));
    set(k + "_VALUE", stat.value ? number(*stat.value) : "");
    set(k + "_VALUE_UPGRADE", "");
  }
  // Clears the material rows of the part view, since the skeleton keeps a tag's text and a slot's
  // picture until they are set again.
  for (int i = 1; i <= 3; ++i) {
    const std::string k = "UPGRADE_COST_" + std::to_string(i);
    for (const char* colour : {"_GREY", "_RED", "_GREEN"}) set(k + colour, "");
    s->setAttachment("icon_cost_" + std::to_string(i), Value(""));
  }
}

void ShipDesigner::_updateItemInfo() {
  auto s = skeletonOf(getInformationPanel());
  if (!s || !_selectedItem.isTable()) return;
  Player* p = owner();
  EconomyData* economy = p ? p->getEconomy().get() : nullptr;
  const Value part = _selectedItem;
  const Value record = kelmora::config()["space_items"][part["id"]];
  const double level = part["level"].asNumber(1);
  const Value quality = part["quality"].isString() ? part["quality"] : Value("common");
  const double hull = hullLevel();
  const bool ship = _currentShip == TYPE::Ship;
  auto set = [&](const std::string& tag, const std::string& text) { s->setString(tag, Value(text)); };

  // Starts from a new table so that no material of the previously shown part remains. The filled
  // table decides below whether the upgrade is affordable and supplies the cost rows.
  _costs = Value::table();
  ShipInfoHelper::getUpgradeCost(part["id"], level, quality, _costs);
  // A part may rise as far as the hull's level and no further: on a level 10 hull, a level 9 part
  // can be upgraded and a level 10 part cannot.
  const bool canUpgrade = level < hull;
  // True when nothing in the cost table is missing. Without an economy it is false, so the panel
  // shows the disabled state.
  const bool held = canUpgrade && economy && !economy->getMissingMaterials(_costs).second;

  std::string message;
  if (!canUpgrade) {
    // The cap is tested first, since a capped part has no upgrade left whatever the hull's level.
    // Below it, a level 12 part on a level 10 hull gets the equip message, and a level 10 part
    // gets the upgrade message.
    if (level >= kelmora::config()["max_ship_level"].asNumber(50)) {
      message = tr("MAX_LEVEL_ITEM", "Max level reached");
    } else if (ship) {
      message = level > hull ? tr("SHIP_ITEM_LEVEL_IS_TOO_HIGH_TO_ADD", "Your ship level is not high enough to equip this item!")
                             : tr("SHIP_ITEM_LEVEL_IS_TOO_HIGH_TO_UPGRADE",
                                  "Your ship level is not high enough to upgrade this item!");
    } else {
      message = level > hull ? tr("STATION_ITEM_LEVEL_IS_TOO_HIGH_TO_ADD",
                                  "Your spacestation level is not high enough to equip this item!")
                             : tr("STATION_ITEM_LEVEL_IS_TOO_HIGH_TO_UPGRADE",
                                  "Your spacestation level is not high enough to upgrade this item!");
    }
  }
  set("LEVEL_ISNT_HIGH_ENOUGH_OR_SHIP_REPAIR", message);

  const auto& order = ShipInfoHelper::itemStatsOrder(part["id"].asString(""));
  // The lock outranks affordability, and the suffix picks the layout for five or more statistics:
  // a locked part with five gives "item_information_locked_5_stats".
  std::string state = !canUpgrade ? "item_information_locked" : held ? "item_information" : "item_information_upgrade_disabled";
  if (order.size() >= 5) state += "_5_stats";
  // The repair state may have left the first track held at a fixed point, so it is released before
  // the part's state is set.
  s->setForcedTime(1, std::nullopt);
  s->setAnimation(state, false, 1);
  s->setAnimation(qualityAnimation(part), true, 2);
  if (record["icon_anim"].isString()) s->setAnimation(record["icon_anim"].asString(), true, 3);
  const Value images = record["ui_images"];
  // The configured names carry no extension, and this panel's slots are given one, whereas the
  // grid cells pass the names on unchanged.
  if (images[1].isString()) s->setAttachment("icon", Value(images[1].asString() + ".png"));
  if (images[2].isString()) s->setAttachment("icon_colour", Value(images[2].asString() + ".png"));

  const std::string name = textOf(record["name"]);
  set("SHIP_NAME", name);
  set("TITLE", name);
  set("SHIP_TIER", textOf(shipcatalogue::entry(_shipConfig["shipId"])["name"]));
  set("RARITY", textOf(kelmora::config()["space_qualities"][quality]["name"]));
  set("LEVEL", levelText(level));
  set("UPGRADE_SHIP", tr("SHIP_DESIGNER_UPGRADE", "Upgrade"));

  // At the level cap there is no next level to preview, so the upgrade column stays blank.
  const bool top = level >= kelmora::config()["max_ship_level"].asNumber(50);
  for (int i = 1; i <= 5; ++i) {
    const std::string k = "STATISTIC_" + std::to_string(i);
    // The tags of rows past the part's last statistic are blanked, or they would keep an earlier
    // part's texts. With three statistics, rows 4 and 5 end up empty.
    if (i > static_cast<int>(order.size())) {
      set(k, "");
      set(k + "_VALUE", "");
      set(k + "_VALUE_UPGRADE", "");
      continue;
    }
    const std::string& stat = order[static_cast<std::size_t>(i - 1)];
    const auto value = ShipInfoHelper::getItemStat(record, stat, level, quality);
    set(k, textOf(value.name));
    set(k + "_VALUE", value.value ? number(*value.value) : "");
    set(k + "_VALUE_UPGRADE", " " + (top ? std::string() : ShipInfoHelper::getUpgradeStat(record, stat, level, quality, true)));
  }

  // Every colour of every row is cleared first, because the fill below writes one colour per row
  // and a previous colour would otherwise show beside it. A part that cannot be upgraded keeps
  // these blanks.
  for (int j = 1; j <= 3; ++j) {
    const std::string n = std::to_string(j);
    for (const char* colour : {"_GREY", "_RED", "_GREEN"}) {
      set("UPGRADE_COST_" + n + colour, "");
      set("UPGRADE_TEXT_" + n + colour, "");
    }
    s->setAttachment("icon_cost_" + n, Value(""));
  }
  if (canUpgrade) {
    int j = 0;
    _costs.tablePtr()->forEach([&](const Value& type, const Value& amount) {
      // The panel has three cost rows, so a fourth material and later ones are not shown, though
      // they still count in the affordability check above.
      if (++j > 3) return;
      const std::string n = std::to_string(j);
      const std::string material = type.toString();
      const double need = amount.asNumber(0);
      // Green is used when the whole cost is covered. Otherwise each material is judged alone:
      // needing 30 with 40 held gives grey, and needing 10 with 4 held gives red. Without an
      // economy, each row is red.
      const char* colour = held ? "_GREEN" : economy && economy->getItemCount(material) >= need ? "_GREY" : "_RED";
      set("UPGRADE_COST_" + n + colour, number(need));
      set("UPGRADE_TEXT_" + n + colour, materialName(material));
      s->setAttachment("icon_cost_" + n, Item::record(material)["texture"]);
    });
  }
  set("SCRAP_PART", "Scrap part");
  set("SCRAP_REWARD_FINISH_COST", number(ShipInfoHelper::calculateScrapForItem(part).value_or(0)));
  // Passing no preview list resets the tooltip to the current fit, and the same call refreshes the
  // cost labels on this panel.
  _updateShipTooltip();
}

// Shows the selected part's name and text, or the hull's when no part is selected. The hull's
// title falls back from its own name to the catalogue name and then to a default, so it does not
// end up blank for want of a name.
void ShipDesigner::_updateDescription() {
  auto s = skeletonOf(getInformationPanel());
  if (!s) return;
  const Value entry = shipcatalogue::entry(_shipConfig["shipId"]);
  std::string title, text;
  if (_selectedItem.isTable()) {
    const Value record = kelmora::config()["space_items"][_selectedItem["id"]];
    title = textOf(record["name"]);
    text = textOf(record["description"]);
  } else {
    title = textOf(_shipConfig["name"]);
    if (title.empty()) title = textOf(entry["name"]);
    if (title.empty()) title = tr("DEFAULT_SPACECRACT", "Spacecraft");
    text = textOf(entry["description"]);
    if (text.empty()) text = tr("DEFAULT_SPACECRACT_DESCRIPTION", "Simpliest ship ever");
  }
  // Lets the description state play normally if the repair bar had been holding the first track.
  s->setForcedTime(1, std::nullopt);
  s->setAnimation("item_description", false, 1);
  s->setString("SHIP_NAME", Value(title));
  s->setString("TITLE", Value(title));
  s->setString("SHIP_TIER", Value(textOf(entry["name"])));
  s->setString("ITEM_DESCRIPTION", Value(text));
  // The part view writes the rarity here and the description does not use it, so it is blanked.
  s->setString("RARITY", Value(""));
}

// Keeps the repair read-out current across repeated calls. The finished flag makes the end of a
// repair refresh the panel once: the first call that finds no time left clears and redraws, and
// later ones return without touching it. Passing true re-arms the flag, which forces that redraw
// even if no repair was running.
void ShipDesigner::_updateRepairText(bool requiresRepair) {
  if (requiresRepair) _repairFinished = false;
  auto holder = _getCurrentShipInfoHolder();
  // No holder counts as no time left, which leads into the finished branch.
  const double time = holder ? holder->getShipRepairTime() : 0;
  if (time <= 0) {
    if (!_repairFinished) {
      _clear();
      _updateShipInfo();
    }
    _repairFinished = true;
    return;
  }
  // A repair under way: its end refreshes the panel again, however many repairs came before.
  _repairFinished = false;
  // A selected part keeps the panel, so the countdown is not drawn over it. The flag is already
  // reset by then, so the end of the repair is still noticed.
  if (_selectedItem.isTable()) return;
  auto s = skeletonOf(getInformationPanel());
  if (!s) return;
  // The state goes on the track before _fillRepairTexts holds that same track at the health
  // fraction.
  s->setAnimation("ship_information_repair", false, 1);
  _fillRepairTexts();
}

// Expects the repair state to be on the first track already; both callers set it just before.
// Health, cost and remaining time come from the holder, not from the ship's configuration.
void ShipDesigner::_fillRepairTexts() {
  auto s = skeletonOf(getInformationPanel());
  auto holder = _getCurrentShipInfoHolder();
  if (!s || !holder) return;
  const double health = holder->getShipHealth();
  // The health bar is the repair state's first track held at the health fraction.
  s->setForcedTime(1, std::clamp(health, 0.0, 1.0), true);
  s->setString("SCRAP_REWARD_FINISH_COST", Value(number(holder->getShipRepairCost())));
  const std::string clock = kelmora::_::simpleTime(holder->getShipRepairTime(), 3);
  s->setString("LEVEL_ISNT_HIGH_ENOUGH_OR_SHIP_REPAIR",
               Value(kelmora::fillTemplate(tr("REPAIR_TIME_TEXT", "<c:bab9b9>Repair finishes in:</>\n<c:ffffff>${timeText}</>"),
                                           Value::record({{"timeText", clock}}))));
  s->setString("HEALTH", Value(tr("SHIP_DESIGNER_HEALTH", "Health:")));
  // Flooring keeps a nearly full hull from reading 100%. The small addition makes up for binary
  // rounding: 0.29 * 100 comes out just under 29 and would otherwise show as 28%.
  s->setString("HEALTH_PERCENTAGE", Value(number(std::floor(health * 100 + 1e-9)) + "%"));
}

// Compares the current fit with a preview list of items. With nil the preview is the current fit,
// so both sides match and the change column stays blank.
void ShipDesigner::_updateShipTooltip(const Value& items) {
  auto s = skeletonOf(getTooltip());
  if (s) {
    s->setAnimation("tooltip_visible", false, 1);
    const Value current = _items();
    const Value preview = items.isNil() ? current : items;
    for (int i = 1; i <= 4; ++i) {
      const char* stat = HULL_STATS[i - 1];
      const auto now = ShipInfoHelper::calculateShipStat(_shipConfig, current, stat);
      const auto then = ShipInfoHelper::calculateShipStat(_shipConfig, preview, stat);
      // A statistic without a value counts as 0 in the comparison, though its value column is left
      // blank. Going from 40 to 46 passes a difference of 6 on for formatting, while equal values
      // show no change.
      const double a = now.value.value_or(0), b = then.value.value_or(0);
      const std::string k = "TOOLTIP_STATISTIC_" + std::to_string(i);
      s->setString(k, Value(textOf(now.name)));
      s->setString(k + "_VALUE", Value(now.value ? number(a) : ""));
      s->setString(k + "_UPGRADED", Value(" " + (a == b ? std::string() : ShipInfoHelper::getStatValueColor(b - a, stat, true))));
    }
  }
  // Placed outside the skeleton test because these labels belong to the information panel and must
  // be set even when the tooltip is absent.
  _setShipCostLabels();
}

// Gives each colour variant of a label the same text, so the name is there whichever variant the
// current state shows.
void ShipDesigner::_setShipCostLabels() {
  auto s = skeletonOf(getInformationPanel());
  if (!s) return;
  const std::string scrap = tr("SCRAP", "Scrap");
  for (const char* colour : {"_GREEN", "_GREY", "_RED"}) s->setString(std::string("UPGRADE_TEXT_SHIP_SCRAP") + colour, Value(scrap));
  // Looks one level ahead, as the cost shown by _updateShipInfo does, so the name and the amount
  // refer to the same upgrade. A station has no material.
  const auto material = _currentShip == TYPE::Ship ? levelMaterial(static_cast<int>(hullLevel()) + 1) : std::nullopt;
  // When no material is needed the label still gets a name, so the tag is not left with an earlier
  // material's text.
  const std::string name = singularName(material ? material->first : "titanium");
  for (const char* colour : {"_RED", "_GREEN", "_GREY"}) {
    s->setString(std::string("UPGRADE_TEXT_SHIP_TITANIUM") + colour, Value(name));
  }
}

}  // namespace korvane
