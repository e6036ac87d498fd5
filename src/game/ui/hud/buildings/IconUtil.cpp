/*
 * Builds the small skeleton widgets of building popups (item boxes, chain arrows, specialist
 * icons, a peep's card) and keeps them in step with the building. setupProductionDisplay() fills a
 * display's "production_list" and records the widgets in the display; updateProductionData() later
 * reads those records to move gauges and texts, so setup has to come first. showSpecialists() and
 * updateSpecialists() share the flags in each icon's entry in the same way: the first starts the
 * appearance, the second leaves the state animation alone until that has ended.
 */
#include "game/ui/hud/buildings/IconUtil.h"

#include <cmath>
#include <cstdio>

#include "game/core/items/Item.h"
#include "game/core/items/ProductionBuffer.h"
#include "game/core/items/Slot.h"
#include "game/colony/buildings/Oxygenplant.h"
#include "game/colony/buildings/Powerplant.h"
#include "game/colony/buildings/ProductionBuilding.h"
#include "game/ui/hud/UIHelper.h"
#include "game/workers/items/StaffSlot.h"
#include "game/workers/items/StaffSlots.h"
#include "game/workers/peeps/Peep.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/ui/nui/NUI.h"
#include "kelmora/ui/nui/visuals/SkeletonAdapter.h"
#include "kelmora/render/spine/SpineObject.h"

namespace korvane {

namespace {

using kelmora::Value;
using kelmora::nui::NUI;
using kelmora::nui::PanelPtr;

kelmora::LoggerHandle ilog("korvane.ui.hud.buildings.IconUtil");

// The count texts use a box twice as wide as their slot, moved 40 units to the left.
Value countTag(const std::string& text) {
  return Value::record({{"string", text}, {"scale", Value::list({2, 1})}, {"offset", Value::list({-40, 0})}});
}

Value itemSpine(const char* file, const std::string& itemType, double scale, const std::string& skin, Value animations,
                Value tags) {
  Value spine = Value::record({{"file", file},
                               {"skin", skin},
                               {"scale", scale},
                               {"flags", int(kelmora::spine::SpineObject::DefaultShowHide)},
                               {"animations", std::move(animations)},
                               {"tags", std::move(tags)}});
  // The item's picture replaces the "resource_icon" attachment if the catalogue names a texture;
  // otherwise the skeleton keeps what its skin provides.
  const Value texture = Item::record(itemType)["texture"];
  if (texture.isString()) spine.set("attachments", Value::record({{"resource_icon", texture}}));
  return spine;
}

// Glows in the item's catalogue colour, white for an item without one.
void tintGlow(const PanelPtr& panel, const std::string& itemType) {
  auto s = panel ? kelmora::nui::extendedSkeleton(panel->getSpine()) : nullptr;
  // A panel without an extended skeleton is left untinted.
  if (!s) return;
  const auto rgb = Item::getFloatColor(itemType);
  kelmora::spine::NativeSkeleton::ActionTransform tint;
  tint.color = {float(rgb[0]), float(rgb[1]), float(rgb[2]), 1};
  s->setSlotActionTransform("resource_glow_layer", tint);
}

}  // namespace

std::string IconUtil::countText(double amount) {
  // Infinity and NaN have no count to show and give an empty text.
  if (!std::isfinite(amount)) return "";
  // Whole numbers print without a decimal point, 12 as "12". The bound of 1e15 keeps the cast well
  // inside the range of long long.
  if (amount == std::floor(amount) && std::fabs(amount) < 1e15) return std::to_string(static_cast<long long>(amount));
  char buf[32];
  // Six significant digits: 2.5 gives "2.5", 1234.5678 gives "1234.57", and a whole 2e15 gives
  // "2e+15".
  std::snprintf(buf, sizeof buf, "%g", amount);
  return buf;
}

PanelPtr IconUtil::createProgressResourceItem(const std::string& itemType, std::optional<double> amount, double scale,
                                              std::optional<double> max, const std::string& skin, double width,
                                              double height) {
  // An absent amount or maximum leaves its text blank, which differs from a 0 that is printed as
  // "0".
  Value tags = Value::record({{"RESOURCE_BOX_COUNT", countTag(amount ? countText(*amount) : "")},
                              {"TARGET_NUMBER", countTag(max ? countText(*max) : "")}});
  Value animations = Value::record({{"hide", "disappear"}, {"progress", "progress"}, {"show", "appear"}});
  auto panel = NUI::create(Value::record(
      {{"id", "progress_resource_item"},
       {"size", Value::list({width * scale, height * scale})},
       {"scaler", NUI::Scaler::Popups},
       {"spine", itemSpine(PROGRESS_ITEM_FILE, itemType, scale, skin, std::move(animations), std::move(tags))}}));
  // The tint works on the live skeleton, so it can only follow the panel's creation.
  tintGlow(panel, itemType);
  return panel;
}

PanelPtr IconUtil::createResourceItem(const std::string& itemType, std::optional<double> amount, bool infinity,
                                      double scale, const std::string& skin) {
  // A given amount wins over the infinity flag; with neither, the text is blank.
  const std::string count = amount ? countText(*amount) : infinity ? "\u221e" : "";
  Value tags = Value::record({{"RESOURCE_BOX_COUNT", countTag(count)}});
  Value animations = Value::record({{"hide", "disappear"}, {"idle", "animation"}, {"show", "appear"}});
  auto panel = NUI::create(Value::record(
      {{"id", "resource_item"},
       {"size", Value::list({ITEM_SIZE * scale, ITEM_SIZE * scale})},
       {"scaler", NUI::Scaler::Popups},
       {"spine", itemSpine(STATIC_ITEM_FILE, itemType, scale, skin, std::move(animations), std::move(tags))}}));
  tintGlow(panel, itemType);
  return panel;
}

PanelPtr IconUtil::createResourceArrow(std::optional<double> percentage, double scale, const std::string& skin) {
  // The number is printed as given, not multiplied: 40 becomes "40%", 0.4 would become "0.4%".
  const std::string text = percentage ? countText(*percentage) + "%" : "";
  return NUI::create(Value::record(
      {{"size", Value::list({ARROW_WIDTH * scale, 0})},
       {"scaler", NUI::Scaler::Popups},
       {"spine", Value::record({{"file", ARROW_FILE},
                                {"skin", skin},
                                {"scale", scale},
                                {"flags", int(kelmora::spine::SpineObject::DefaultShowHide)},
                                {"animations", Value::record({{"hide", "disappear"}, {"idle", "animation"}, {"show", "appear"}})},
                                {"tags", Value::record({{"CHAIN_ARROW_PERCENTAGE", Value::record({{"string", text}})}})}})}}));
}

std::string IconUtil::SPECIALIST_LETTERS(const std::string& specialistType) {
  if (specialistType == "worker") return "B";
  if (specialistType == "engineer") return "E";
  if (specialistType == "scientist") return "S";
  // Any other type gets an icon without a letter.
  return "";
}

// The two numbers are ignored. The type serves directly as the skin's name, and "idle" maps to the
// same animation as "active", so an icon nobody has updated looks occupied.
PanelPtr IconUtil::createSpecialistIcon(const std::string& specialistType, int, int) {
  Value animations = Value::record({{"active", "active"},
                                    {"disabled", "disabled"},
                                    {"hide", "disappear"},
                                    {"idle", "active"},
                                    {"inactive", "inactive"},
                                    {"job_starts", "job_starts"},
                                    {"job_stops", "job_stops"},
                                    {"show", "appear"}});
  return NUI::create(Value::record(
      {{"id", "specialist_icon"},
       {"size", Value::list({SPECIALIST_SIZE, SPECIALIST_SIZE})},
       {"scaler", NUI::Scaler::Popups},
       {"spine", Value::record({{"file", SPECIALIST_FILE},
                                {"skin", specialistType},
                                {"animations", std::move(animations)},
                                {"tags", Value::record({{"WORKER_ICON_LETTER",
                                                         Value::record({{"string", SPECIALIST_LETTERS(specialistType)}})}})}})}}));
}

// The card's slots serve two kinds of content, as their names with OR show; here they take the
// peep's half, and the slots that belong to items are blanked.
PanelPtr IconUtil::createIdentityCard(const Peep& peep) {
  auto text = [](Value v) { return Value::record({{"string", std::move(v)}}); };
  Value tags = Value::record({{"NAME", text(peep.getName())},
                              {"MOTTO_OR_DESCRIPTION", text(peep.getMotto())},
                              {"STATUS_OR_PRODUCED", text(Value(kelmora::_T("IDENTITY_CARD_STATUS", "status:")))},
                              {"STATUS_TXT_OR_PRODUCED_NUMBER", text(peep.getStatusText())},
                              {"MOOD_OR_IN_STOCK", text(Value(kelmora::_T("IDENTITY_CARD_MOOD", "mood:")))},
                              {"MOOD_TXT_OR_IN_STOCK_NUMBER", text(peep.getMood())},
                              {"IDENTITY_OR_RESOURCE_TYPE", text(peep.getType())}});
  // Each of these tags is written as an empty text so that no placeholder from the skeleton
  // remains visible on a peep's card.
  for (const char* empty : {"CONSUMPTION", "CONSUMPTION_PER_DAY_NUMBER", "ORIGIN", "PRODUCED_FROM", "PRODUCTION",
                            "PRODUCTION_PER_DAY_NUMBER", "USED_FOR"})
    tags.set(empty, text(""));
  auto card = NUI::create(Value::record(
      {{"id", CARD_ID},
       {"priority", CARD_PRIORITY},
       {"scaler", NUI::Scaler::Popups},
       {"clipping", false},
       {"size", Value::list({UIHelper::CardSize[0], UIHelper::CardSize[1]})},
       {"spine", Value::record({{"file", CARD_FILE},
                                {"scale", 2},
                                {"skin", "peep"},
                                {"flags", int(kelmora::spine::SpineObject::DefaultShowHide)},
                                {"animations", Value::record({{"show", "appear"}, {"hide", "disappear"}})},
                                {"tags", tags}})}}));
  if (auto s = kelmora::nui::extendedSkeleton(card->getSpine())) {
    // A peep without a face leaves the thumbnail slot as the skin has it.
    if (!peep.getFace().empty()) s->setAttachment("peep_thumbnail", Value(peep.getFace()));
    // An empty prop draws nothing in the slot.
    for (const char* list : {"produced_from", "used_for"}) {
      // Covers ten slots, from "produced_from_1_icon" to "used_for_5_icon".
      for (int i = 1; i <= 5; ++i)
        s->setAttachment(std::string(list) + "_" + std::to_string(i) + "_icon",
                         Value(std::make_shared<kelmora::platform::gfx::Prop>()));
    }
  }
  return card;
}

namespace {

std::shared_ptr<Peep> peepAt(const StaffSlots& slots, const std::string& type, int position) {
  auto slot = slots.getSlotOfType(type);
  // Positions count from 1. An unknown type, a position past the occupied content, or content that
  // is not a Peep gives null, which the callers read as an empty place.
  if (!slot || position < 1 || position > static_cast<int>(slot->getContent().size())) return nullptr;
  return std::dynamic_pointer_cast<Peep>(slot->getContent()[position - 1]);
}

std::shared_ptr<kelmora::spine::SpineObject> iconSkeleton(const IconUtil::SpecialistEntryPtr& entry) {
  return entry && entry->spine ? kelmora::nui::extendedSkeleton(entry->spine->getSpine()) : nullptr;
}

// Visits the icons in place order with the icon's peep and whether its place is switched off.
template <typename Visit>
void eachIcon(const IconUtil::SpecialistList& list, const StaffSlots& slots, Visit&& visit) {
  // The switched-off places are the last ones in the overall order. With 6 places of which 2 are
  // disabled this is 4, so places 5 and 6 are reported as disabled.
  const int disabledFrom = slots.getTotalSlotSize() - slots.getNumDisabledSlots();
  int current = 1;
  for (const char* type : IconUtil::SPECIALIST_ORDER) {
    auto found = list.find(type);
    if (found == list.end()) continue;
    // Two counters run here: position restarts for each type and finds the peep within its slot,
    // while current runs on across types and decides about disabling. After three icons of one
    // type, the next type's first icon has position 1 and current 4.
    int position = 1;
    for (const auto& entry : found->second) {
      visit(entry, peepAt(slots, type, position), disabledFrom < current);
      ++position;
      ++current;
    }
  }
}

}  // namespace

void IconUtil::showSpecialists(const SpecialistList& list, const StaffSlots& slots) {
  eachIcon(list, slots, [](const SpecialistEntryPtr& entry, const std::shared_ptr<Peep>& peep, bool disabled) {
    auto s = iconSkeleton(entry);
    if (!s) return;
    std::string state = "inactive";
    // A peep takes precedence over a disabled place here, so an occupied icon appears as active;
    // updateSpecialists() tests the two the other way round.
    if (peep) {
      state = "active";
      entry->working = true;
      if (!peep->getFace().empty()) s->setAttachment("peep_icon", Value(peep->getFace()));
    } else if (disabled) {
      state = "disabled";
    }
    if (!entry->spine->isShowing()) entry->spine->show();
    // The state goes on track 1 beneath the "show" animation on track 2, so the icon already has
    // its proper look while it appears.
    s->setAnimation(state, false, 1);
    // Counts running appearances. While it is above zero, updateSpecialists() changes nothing but
    // the face, so the two do not compete for track 1.
    ++entry->appearing;
    std::weak_ptr<SpecialistEntry> weak = entry;
    // When the appearance ends, the state chosen at the start is applied again and the count goes
    // down. The weak pointer lets the entry be freed in the meantime, and the floor of 0 keeps the
    // count from turning negative.
    s->setAnimation("show", [weak, state](kelmora::spine::SpineObject& o, int, int) {
      o.setAnimation(state, false, 1);
      if (auto e = weak.lock()) e->appearing = std::max(0, e->appearing - 1);
      return false;
    }, 2);
  });
}

void IconUtil::updateSpecialists(const SpecialistList& list, const StaffSlots& slots) {
  eachIcon(list, slots, [](const SpecialistEntryPtr& entry, const std::shared_ptr<Peep>& peep, bool disabled) {
    auto s = iconSkeleton(entry);
    if (!s) return;
    // The face is refreshed ahead of the appearance check, so a new peep's picture does not wait
    // for the animation.
    if (peep && !peep->getFace().empty()) s->setAttachment("peep_icon", Value(peep->getFace()));
    if (entry->appearing > 0) return;
    // Clearing the flag makes a peep still in this place play "job_starts" again once the place is
    // enabled.
    if (disabled) {
      s->setAnimation("disabled", false, 1);
      entry->working = false;
    } else if (peep && !entry->working) {
      s->setAnimation("job_starts", kelmora::spine::SpineObject::SequenceCallback([](kelmora::spine::SpineObject& o, int, int) {
        o.setAnimation("active", false, 1);
        return false;
      }), 1);
      entry->working = true;
    } else if (!peep && entry->working) {
      s->setAnimation("job_stops", kelmora::spine::SpineObject::SequenceCallback([](kelmora::spine::SpineObject& o, int, int) {
        o.setAnimation("inactive", false, 1);
        return false;
      }), 1);
      entry->working = false;
    } else if (!peep) {
      s->setAnimation("inactive", false, 1);
    }
  });
}

void IconUtil::showProgressItems(const std::vector<ItemEntry>& list, std::function<void()> update) {
  if (list.empty()) return;
  // Shared because the animation callbacks below outlive this call; an empty update becomes a
  // function that does nothing, so it can be called without a test.
  auto run = std::make_shared<std::function<void()>>(update ? std::move(update) : [] {});
  bool anyHidden = false;
  for (const auto& entry : list) {
    if (entry.item && !entry.item->isShowing()) {
      entry.item->show();
      anyHidden = true;
    }
  }
  // Newly shown widgets get their values at once, before their animation has played.
  if (anyHidden) (*run)();
  // The last widget's show ending runs the update once more.
  auto left = std::make_shared<int>(0);
  // The skeletons are collected first so that the counter holds its full value before the first
  // callback can run. Counting while starting the animations could reach zero too early.
  std::vector<std::shared_ptr<kelmora::spine::SpineObject>> skeletons;
  for (const auto& entry : list) {
    if (auto s = entry.item ? kelmora::nui::extendedSkeleton(entry.item->getSpine()) : nullptr) skeletons.push_back(s);
  }
  *left = static_cast<int>(skeletons.size());
  for (const auto& s : skeletons) {
    // Widgets that were already showing replay their appearance too. With three skeletons the
    // counter goes 3, 2, 1, 0 and the update runs at the third ending, whichever widget that is.
    s->setAnimation("show", [left, run](kelmora::spine::SpineObject& o, int, int) {
      o.setAnimation("idle");
      if (--*left == 0) (*run)();
      return false;
    }, s->bestTrack("show"));
  }
}

namespace {

void holdProgress(const PanelPtr& panel, double fill) {
  auto s = panel ? kelmora::nui::extendedSkeleton(panel->getSpine()) : nullptr;
  if (!s) return;
  // Uses the "progress" animation as a gauge: track 2 is pinned at the point given by fill instead
  // of playing on.
  s->setAnimation("progress", true, 2);
  s->setForcedTime(2, fill, true);
}

void setText(const PanelPtr& panel, const char* tag, const std::string& text) {
  if (auto s = panel ? kelmora::nui::extendedSkeleton(panel->getSpine()) : nullptr) s->setString(tag, Value(text));
}

// Sun, arrow, and what the plant gives.
void setupPlant(IconUtil::ProductionDisplay& display, const PanelPtr& list, const char* product, double amount,
                double scale, const std::string& skin) {
  // The sun is an unlimited source, so it shows the infinity sign; the product beside it shows the
  // plant's amount.
  list->add(display._createResourceItem("sun", std::nullopt, true, scale, skin));
  list->add(IconUtil::createResourceArrow(std::nullopt, scale, skin));
  list->add(display._createResourceItem(product, amount, false, scale, skin));
}

}  // namespace

void IconUtil::setupProductionDisplay(ProductionDisplay& display, const kelmora::ObjectPtr& building, double scale,
                                      bool skipPopupSetups, bool brightSkin) {
  const std::string skin = brightSkin ? BRIGHT_SKIN : STANDARD_SKIN;
  auto view = display.getView();
  auto list = view ? view->find(Value("production_list")).first : nullptr;
  // The two plant types are tested ahead of the general production building, so an object that is
  // both gets the simple sun, arrow and product row.
  auto* power = dynamic_cast<colony::Powerplant*>(building.get());
  auto* oxygen = dynamic_cast<colony::Oxygenplant*>(building.get());
  auto* production = dynamic_cast<colony::ProductionBuilding*>(building.get());
  // Other buildings are left before the display is touched, so neither its data nor its staff part
  // is set up for them.
  if (!power && !oxygen && !production) return;
  if (!list) {
    ilog->warn("A production display without its production_list");
    return;
  }
  // The data is recalculated before the widgets are made, and the staff part follows after them;
  // skipPopupSetups leaves out both.
  if (!skipPopupSetups) display._recalculateData();
  if (power) {
    setupPlant(display, list, "energy", power->getEnergy(), scale, skin);
  } else if (oxygen) {
    setupPlant(display, list, "oxygen", oxygen->getTotalOxygen(), scale, skin);
    // The view cannot be null here, since the list was found in it.
    if (auto main = view->find(Value("main_popup")).first) setText(main, "STATUs_0_TITLE", "");
  } else if (!production->getBuffers().empty()) {
    const auto& buffer = production->getBuffers().front();
    // Drops the records of an earlier setup, so updateProductionData() does not go on writing to
    // its widgets.
    display._inputItems.clear();
    if (!buffer->getInput().empty()) {
      for (const auto& [type, amount] : buffer->getInput()) {
        // The maximum comes from the building's input types, not from the buffer's amount. A type
        // without a number gives 0, and its gauge then stays empty.
        const double max = production->getInputTypes()[type].asNumber(0);
        auto item = display._createProgressResourceItem(type, std::nullopt, scale, max, skin);
        list->add(item);
        display._inputItems.push_back({item, max, type});
      }
    } else {
      // A building without inputs shows what it draws on instead, the sun unless the catalogue
      // names another icon. This widget is not recorded, so updates leave its infinity sign alone.
      const Value icon = kelmora::config()["buildings"][production->getId()]["input_icon"];
      list->add(display._createResourceItem(icon.isString() ? icon.asString() : "sun", std::nullopt, true, scale, skin));
    }
    auto arrow = createResourceArrow(std::nullopt, scale, skin);
    list->add(arrow);
    // Handed to the display so that updateProductionData() can write the buffer's progress on it.
    display.setBufferArrow(arrow);
    display._outputItems.clear();
    for (const auto& [type, amount] : buffer->getOutput()) {
      auto item = display._createProgressResourceItem(type, std::nullopt, scale, std::nullopt, skin);
      list->add(item);
      // The maximum stays 0 because outputs are measured against the building's whole output size,
      // not one per item.
      display._outputItems.push_back({item, 0, type});
    }
  }
  if (!skipPopupSetups) display._setupStaff();
}

void IconUtil::ProductionDisplay::setOutputIcons(const std::string& countText, double fraction) {
  for (const auto& entry : _outputItems) {
    // A gauge moves on a widget that is showing, whereas the text is written in either case. The
    // fraction is passed on unclamped, so the caller keeps it in range.
    if (entry.item && entry.item->isShowing()) holdProgress(entry.item, fraction);
    setText(entry.item, "RESOURCE_BOX_COUNT", countText);
  }
}

void IconUtil::updateProductionData(ProductionDisplay& display) {
  auto object = display.getBuilding();
  auto building = std::dynamic_pointer_cast<colony::ProductionBuilding>(object);
  if (!building) return;
  for (const auto& entry : display._inputItems) {
    // Hidden inputs are skipped entirely and catch up on the first update after they are shown.
    if (!entry.item || !entry.item->isShowing()) continue;
    auto slot = building->getInput().find(entry.itemType);
    const double n = slot == building->getInput().end() || !slot->second ? 0 : slot->second->getNumExistingContent();
    // With 3 items present and a maximum of 12 the gauge stands at 0.25 and the text reads "3". A
    // missing slot counts as 0, the test on max avoids dividing by zero, and an overfull slot
    // stops at MAX_FILL.
    holdProgress(entry.item, entry.max > 0 ? std::min(n / entry.max, MAX_FILL) : 0);
    setText(entry.item, "RESOURCE_BOX_COUNT", countText(n));
  }
  if (display._bufferArrow && !building->getBuffers().empty()) {
    const double progress = building->getBuffers().front()->getProgress();
    // The fraction is cut, not rounded, so 0.999 shows "99%" and "100%" appears only when the
    // progress really reaches 1.
    setText(display._bufferArrow, "CHAIN_ARROW_PERCENTAGE", std::to_string(static_cast<int>(progress * 100)) + "%");
  }
  // An override takes over the output widgets alone; inputs and arrow have been updated by now.
  if (auto override = building->getOutputUpdateOverrideFunction()) {
    // The display is an interface, so its object is found by a cast. The override receives null as
    // host when the display is not a kelmora::Object.
    auto* host = dynamic_cast<kelmora::Object*>(&display);
    override(building, host ? sharedFrom(host) : nullptr);
    return;
  }
  const double size = building->getOutputSize();
  // The stock is what the free places leave over: a size of 20 with 15 free gives 5 used and a
  // gauge at 0.25. Each output widget shows this same total, and a building without output places
  // gets an empty gauge.
  const double used = size - building->getFreeOutputPlaces();
  const double fill = size > 0 ? std::min(used / size, MAX_FILL) : 0;
  for (const auto& entry : display._outputItems) {
    if (entry.item && entry.item->isShowing()) holdProgress(entry.item, fill);
    setText(entry.item, "RESOURCE_BOX_COUNT", countText(used));
  }
}

}  // namespace korvane
