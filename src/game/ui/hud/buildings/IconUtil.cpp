#include "game/ui/hud/buildings/IconUtil.h"

#include <cmath>
#include <cstdio>

#include "game/core/items/Item.h"
#include "game/core/items/ProductionBuffer.h"
#include "game/core/items/Slot.h"
#include "game/colony/buildings/Oxygenplant.h"
#include "game/colony/buildings/Powerplant.h"
#include "game/colony/buildings/ProductionBuilding.h"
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
  const Value texture = Item::record(itemType)["texture"];
  if (texture.isString()) spine.set("attachments", Value::record({{"resource_icon", texture}}));
  return spine;
}

// Glows in the item's catalogue colour, white for an item without one.
void tintGlow(const PanelPtr& panel, const std::string& itemType) {
  auto s = panel ? kelmora::nui::extendedSkeleton(panel->getSpine()) : nullptr;
  if (!s) return;
  const auto rgb = Item::getFloatColor(itemType);
  kelmora::spine::NativeSkeleton::ActionTransform tint;
  tint.color = {float(rgb[0]), float(rgb[1]), float(rgb[2]), 1};
  s->setSlotActionTransform("resource_glow_layer", tint);
}

}  // namespace

std::string IconUtil::countText(double amount) {
  if (!std::isfinite(amount)) return "";
  if (amount == std::floor(amount) && std::fabs(amount) < 1e15) return std::to_string(static_cast<long long>(amount));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", amount);
  return buf;
}

PanelPtr IconUtil::createProgressResourceItem(const std::string& itemType, std::optional<double> amount, double scale,
                                              std::optional<double> max, const std::string& skin, double width,
                                              double height) {
  Value tags = Value::record({{"RESOURCE_BOX_COUNT", countTag(amount ? countText(*amount) : "")},
                              {"TARGET_NUMBER", countTag(max ? countText(*max) : "")}});
  Value animations = Value::record({{"hide", "disappear"}, {"progress", "progress"}, {"show", "appear"}});
  auto panel = NUI::create(Value::record(
      {{"id", "progress_resource_item"},
       {"size", Value::list({width * scale, height * scale})},
       {"scaler", NUI::Scaler::Popups},
       {"spine", itemSpine(PROGRESS_ITEM_FILE, itemType, scale, skin, std::move(animations), std::move(tags))}}));
  tintGlow(panel, itemType);
  return panel;
}

PanelPtr IconUtil::createResourceItem(const std::string& itemType, std::optional<double> amount, bool infinity,
                                      double scale, const std::string& skin) {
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

void IconUtil::showProgressItems(const std::vector<ItemEntry>& list, std::function<void()> update) {
  if (list.empty()) return;
  auto run = std::make_shared<std::function<void()>>(update ? std::move(update) : [] {});
  bool anyHidden = false;
  for (const auto& entry : list) {
    if (entry.item && !entry.item->isShowing()) {
      entry.item->show();
      anyHidden = true;
    }
  }
  if (anyHidden) (*run)();
  // The last widget's show ending runs the update once more.
  auto left = std::make_shared<int>(0);
  std::vector<std::shared_ptr<kelmora::spine::SpineObject>> skeletons;
  for (const auto& entry : list) {
    if (auto s = entry.item ? kelmora::nui::extendedSkeleton(entry.item->getSpine()) : nullptr) skeletons.push_back(s);
  }
  *left = static_cast<int>(skeletons.size());
  for (const auto& s : skeletons) {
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
  s->setAnimation("progress", true, 2);
  s->setForcedTime(2, fill, true);
}

void setText(const PanelPtr& panel, const char* tag, const std::string& text) {
  if (auto s = panel ? kelmora::nui::extendedSkeleton(panel->getSpine()) : nullptr) s->setString(tag, Value(text));
}

// Sun, arrow, and what the plant gives.
void setupPlant(IconUtil::ProductionDisplay& display, const PanelPtr& list, const char* product, double amount,
                double scale, const std::string& skin) {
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
  auto* power = dynamic_cast<colony::Powerplant*>(building.get());
  auto* oxygen = dynamic_cast<colony::Oxygenplant*>(building.get());
  auto* production = dynamic_cast<colony::ProductionBuilding*>(building.get());
  if (!power && !oxygen && !production) return;
  if (!list) {
    ilog->warn("A production display without its production_list");
    return;
  }
  if (!skipPopupSetups) display._recalculateData();
  if (power) {
    setupPlant(display, list, "energy", power->getEnergy(), scale, skin);
  } else if (oxygen) {
    setupPlant(display, list, "oxygen", oxygen->getTotalOxygen(), scale, skin);
    if (auto main = view->find(Value("main_popup")).first) setText(main, "STATUs_0_TITLE", "");
  } else if (!production->getBuffers().empty()) {
    const auto& buffer = production->getBuffers().front();
    display._inputItems.clear();
    if (!buffer->getInput().empty()) {
      for (const auto& [type, amount] : buffer->getInput()) {
        const double max = production->getInputTypes()[type].asNumber(0);
        auto item = display._createProgressResourceItem(type, std::nullopt, scale, max, skin);
        list->add(item);
        display._inputItems.push_back({item, max, type});
      }
    } else {
      const Value icon = kelmora::config()["buildings"][production->getId()]["input_icon"];
      list->add(display._createResourceItem(icon.isString() ? icon.asString() : "sun", std::nullopt, true, scale, skin));
    }
    auto arrow = createResourceArrow(std::nullopt, scale, skin);
    list->add(arrow);
    display.setBufferArrow(arrow);
    display._outputItems.clear();
    for (const auto& [type, amount] : buffer->getOutput()) {
      auto item = display._createProgressResourceItem(type, std::nullopt, scale, std::nullopt, skin);
      list->add(item);
      display._outputItems.push_back({item, 0, type});
    }
  }
  if (!skipPopupSetups) display._setupStaff();
}

void IconUtil::ProductionDisplay::setOutputIcons(const std::string& countText, double fraction) {
  for (const auto& entry : _outputItems) {
    if (entry.item && entry.item->isShowing()) holdProgress(entry.item, fraction);
    setText(entry.item, "RESOURCE_BOX_COUNT", countText);
  }
}

void IconUtil::updateProductionData(ProductionDisplay& display) {
  auto object = display.getBuilding();
  auto building = std::dynamic_pointer_cast<colony::ProductionBuilding>(object);
  if (!building) return;
  for (const auto& entry : display._inputItems) {
    if (!entry.item || !entry.item->isShowing()) continue;
    auto slot = building->getInput().find(entry.itemType);
    const double n = slot == building->getInput().end() || !slot->second ? 0 : slot->second->getNumExistingContent();
    holdProgress(entry.item, entry.max > 0 ? std::min(n / entry.max, MAX_FILL) : 0);
    setText(entry.item, "RESOURCE_BOX_COUNT", countText(n));
  }
  if (display._bufferArrow && !building->getBuffers().empty()) {
    const double progress = building->getBuffers().front()->getProgress();
    setText(display._bufferArrow, "CHAIN_ARROW_PERCENTAGE", std::to_string(static_cast<int>(progress * 100)) + "%");
  }
  if (auto override = building->getOutputUpdateOverrideFunction()) {
    auto* host = dynamic_cast<kelmora::Object*>(&display);
    override(building, host ? sharedFrom(host) : nullptr);
    return;
  }
  const double size = building->getOutputSize();
  const double used = size - building->getFreeOutputPlaces();
  const double fill = size > 0 ? std::min(used / size, MAX_FILL) : 0;
  for (const auto& entry : display._outputItems) {
    if (entry.item && entry.item->isShowing()) holdProgress(entry.item, fill);
    setText(entry.item, "RESOURCE_BOX_COUNT", countText(used));
  }
}

}  // namespace korvane
