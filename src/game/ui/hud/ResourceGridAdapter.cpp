/*
 * Builds or reuses a grid cell for a list position and binds it to the item found there. Both
 * paths through getPanel end in updateItem, which sets the id, the touch handlers, the icon, the
 * glow colour and the count. The item list is shared with the owner, so the position is looked up
 * afresh at each bind. updateCount is static, so a visible cell's number can be renewed without
 * rebinding it.
 */
#include "game/ui/hud/ResourceGridAdapter.h"

#include <cmath>

#include "game/core/EconomyData.h"
#include "game/core/items/Item.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/ui/nui/NUI.h"
#include "kelmora/ui/nui/visuals/SkeletonAdapter.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/render/system/Unpacker.h"

namespace korvane {

namespace {

using kelmora::Value;
using kelmora::nui::NUI;
using kelmora::nui::PanelPtr;

kelmora::LoggerHandle rlog("korvane.ui.hud.ResourceGridAdapter");

std::shared_ptr<kelmora::spine::SpineObject> skeleton(const PanelPtr& cell) {
  return cell ? kelmora::nui::extendedSkeleton(cell->getSpine()) : nullptr;
}

}  // namespace

// The record in getPanel gives the plain size plus a scaler, whereas this answer is already
// multiplied: with a factor of 2 a cell counts as 300 by 340.
std::pair<double, double> ResourceGridAdapter::getSize(const Value&) {
  const double ui = kelmora::Unpacker::instance().multiplier(Value(NUI::Scaler::UI));
  return {WIDTH * ui, HEIGHT * ui};
}

PanelPtr ResourceGridAdapter::getPanel(int index, const PanelPtr& panel) {
  PanelPtr cell = panel;
  if (!cell) {
    // Positions start at 1, so index 1 reads element 0, and 0 or an index above the count yields
    // no new cell.
    if (index < 1 || index > getCount()) return nullptr;
    const std::string& item = (*_list)[static_cast<std::size_t>(index - 1)];
    cell = NUI::create(Value::record(
        {{"id", item},
         {"size", Value::list({WIDTH, HEIGHT})},
         {"scaler", NUI::Scaler::UI},
         {"spine", Value::record({{"file", SKELETON},
                                  {"skin", "background_off"},
                                  {"tags", Value::record({{"NUMBER", Value::record({{"string", ""}})}})}})}}));
  }
  updateItem(cell, index);
  return cell;
}

void ResourceGridAdapter::updateItem(const PanelPtr& cell, int index) {
  if (!cell || index < 1 || index > getCount()) return;
  const std::string item = (*_list)[static_cast<std::size_t>(index - 1)];
  cell->setId(Value(item));
  auto spine = cell->getSpine();
  if (!spine) {
    rlog->warn("A stock cell without its skeleton for", item);
    return;
  }
  // A recycled cell still has the handlers of its former item; left in place, they would go on
  // reporting that item.
  spine->clearTouch("resource_icon", Value(), Value());
  std::weak_ptr<Owner> owner = _popup;
  // The cell's spine holds these handlers, so a strong pointer to the cell in them would keep the
  // cell alive through itself.
  std::weak_ptr<kelmora::nui::Panel> weakCell = cell;
  auto bind = [&](int type, void (Owner::*call)(const kelmora::TouchPtr&, const std::string&, const PanelPtr&)) {
    spine->onTouch("resource_icon", Value(), Value(type), [owner, weakCell, item, call](const kelmora::TouchPtr& touch) {
      auto o = owner.lock();
      auto c = weakCell.lock();
      if (o && c) ((*o).*call)(touch, item, c);
      return Value(true);
    });
  };
  bind(kelmora::Touch::TYPE::Down, &Owner::onDown);
  bind(kelmora::Touch::TYPE::Up, &Owner::onUp);
  bind(kelmora::Touch::TYPE::Cancel, &Owner::onCancel);

  if (auto s = skeleton(cell)) {
    const Value texture = Item::record(item)["texture"];
    if (texture.isString()) {
      s->setAttachment("resource_icon", texture);
      s->setAttachment("resource_icon_shadow", texture);
    }
    // getFloatColor answers white for an item without a colour.
    const auto rgb = Item::getFloatColor(item);
    kelmora::spine::NativeSkeleton::ActionTransform tint;
    tint.color = {float(rgb[0]), float(rgb[1]), float(rgb[2]), 1};
    s->setSlotActionTransform("resource_glow_layer", tint);
  }
  updateCount(cell, EconomyData::current() ? std::optional<double>(EconomyData::current()->getNumItems(item)) : std::nullopt);
}

void ResourceGridAdapter::updateCount(const PanelPtr& cell, std::optional<double> count) {
  if (auto s = skeleton(cell)) {
    // A missing or non-finite count becomes 0 and a fraction is rounded down, so 12.7 shows as 12.
    // The finite check has to come before the integer cast, which is undefined for infinity and
    // NaN.
    const double n = count && std::isfinite(*count) ? *count : 0;
    s->setString("NUMBER", Value(static_cast<long long>(std::floor(n))));
  }
}

}  // namespace korvane
