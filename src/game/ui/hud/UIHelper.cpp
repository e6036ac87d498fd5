#include "game/ui/hud/UIHelper.h"

#include <cmath>

#include "game/core/EconomyData.h"
#include "game/core/items/Item.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/ui/nui/NUI.h"
#include "kelmora/ui/nui/visuals/SkeletonAdapter.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/foundation/system/AudioService.h"
#include "kelmora/foundation/system/System.h"
#include "kelmora/render/system/Unpacker.h"

namespace korvane {

namespace {

using kelmora::Value;
using kelmora::nui::NUI;
using kelmora::nui::PanelPtr;
using kelmora::spine::SpineObject;

Value pressAction(const char* region, const char* highlight, Value expand = {}) {
  Value action = Value::record({{"alpha", highlight}, {"sound", "click"}});
  if (!expand.isNil()) action.set("expand", expand);
  return Value::record({{region, action}});
}

Value tag(Value text) { return Value::record({{"string", std::move(text)}}); }

// What the card writes for a per-day figure: none counts as 0, rounded down.
Value formatted(std::string_view key, std::string_view def, double items) {
  auto s = kelmora::_T(key, def);
  s->format(Value::record({{"items", static_cast<long long>(items)}}));
  return Value(s);
}

Value perDay(std::optional<double> n) {
  return formatted("ITEMS_PER_DAY", "${items}/day", n && std::isfinite(*n) ? std::floor(*n) : 0);
}

Value produced(double n) {
  if (!std::isfinite(n)) n = 0;
  if (n > 999) {
    return formatted("PRODUCED_ITEMS_IN_THOUSANDS", "${items}K", std::floor(n / 1000));
  }
  return Value(static_cast<long long>(std::floor(n)));
}

}  // namespace

std::shared_ptr<SpineObject> UIHelper::skeletonOf(const PanelPtr& panel) {
  return panel ? kelmora::nui::extendedSkeleton(panel->getSpine()) : nullptr;
}

Value UIHelper::underlayer() {
  return Value::record({{"id", "underlayer"},
                        {"priority", -10},
                        {"size", NUI::ScreenSize()},
                        {"layershader", NUI::tables()["Shaders"]["Layer"]["Blur"]}});
}

// ---- the slide switch ----

void UIHelper::flip(const PanelPtr& toggle, const PanelPtr& knob, bool slide) {
  Value state = toggle->fields();
  const bool wasOn = state["enabled"].truthy();
  const bool now = slide ? state["enabled"].truthy() : !wasOn;
  if (!slide) {
    // The knob goes to the other end at once; the picture follows.
    auto target = toggle->find(Value(wasOn ? "leftPlaceholder" : "rightPlaceholder")).first;
    if (target && knob && knob->getParent() != target) {
      if (auto parent = knob->getParent()) parent->remove(knob, true);
      target->add(knob);
    }
  }
  // A tap flip holds off further taps until its animation ends; a slide was let go already.
  if (!slide) state.set("switching", true);
  auto onPressed = state["onPressed"];
  if (onPressed.isFunction()) onPressed.call({now});
  kelmora::AudioService::instance().playSound("click");
  std::weak_ptr<kelmora::nui::Panel> weak = toggle;
  auto finish = [weak, now](SpineObject&, int, int) {
    auto t = weak.lock();
    if (!t) return false;
    Value s = t->fields();
    s.set("enabled", now);
    s.set("switching", false);
    auto onFinished = s["onFinished"];
    if (onFinished.isFunction()) onFinished.call({now});
    return false;
  };
  // A slide flip was set on already; a tap flip tells the old state.
  const bool animateOff = slide ? !now : wasOn;
  if (auto s = skeletonOf(toggle)) {
    s->setAnimation(animateOff ? "switched_off" : "switched_on", finish, 1);
  } else {
    SpineObject none;
    finish(none, 1, 1);
  }
}

PanelPtr UIHelper::createSwitch(const PanelPtr& container, bool enable, std::array<double, 2> offset,
                                SwitchFn onPressed, SwitchFn onFinished, const std::string& id) {
  using Flags = NUI::Flags;
  auto placeholder = [](const char* name, int align) {
    return Value::record({{"id", name},
                          {"align", align},
                          {"size", Value::list({95, 136})},
                          {"priority", -2},
                          {"draglimit", 2},
                          {"flags", Flags::DragTarget}});
  };
  Value knobDescription = Value::record(
      {{"id", id + "Button"},
       {"size", Value::list({136, 136})},
       {"priority", 4},
       {"flags", Flags::Draggable},
       {"dragdirection", NUI::Direction::Horizontal},
       {"spine", Value::record({{"file", SWITCH_BUTTON_SKELETON},
                                {"touch", pressAction("button_switcher", "button_switcher_additive",
                                                      Value::list({"button_switcher", "button_switcher_additive"}))}})}});
  Value toggleDescription = Value::record(
      {{"id", id},
       {"size", Value::list({190, 136})},
       {"priority", 10},
       {"flags", Flags::AbsolutePriority},
       {"pos", Value::list({offset[0], offset[1]})},
       {"scaler", NUI::Scaler::Popups},
       {"spine", Value::record({{"file", SWITCH_SKELETON},
                                {"flags", int(SpineObject::DefaultShowHide)},
                                {"animations", Value::record({{"show", "appear"}, {"hide", "disappear"}})},
                                {"touch", pressAction("status", "status_additive")}})},
       {"children", Value::list({placeholder("leftPlaceholder", NUI::Align::Left),
                                 placeholder("rightPlaceholder", NUI::Align::Right)})}});
  auto toggle = NUI::create(toggleDescription);
  knobDescription.set("scaler", NUI::Scaler::Popups);
  auto knob = NUI::create(knobDescription);
  auto left = toggle->find(Value("leftPlaceholder")).first;
  auto right = toggle->find(Value("rightPlaceholder")).first;
  (enable ? right : left)->add(knob);
  knob->setDragBound(toggle);

  Value state = toggle->fields();
  state.set("enabled", enable);
  state.set("switching", false);
  state.set("moved", false);
  // The callbacks live on the panel, so they last as long as the switch does.
  if (onPressed) state.set("onPressed", Value::function([onPressed](const kelmora::Args& a) {
      onPressed(!a.empty() && a[0].truthy());
      return Value();
    }, "onPressed"));
  if (onFinished) state.set("onFinished", Value::function([onFinished](const kelmora::Args& a) {
      onFinished(!a.empty() && a[0].truthy());
      return Value();
    }, "onFinished"));

  if (auto s = skeletonOf(toggle)) s->setAnimation("appear", true, 1);
  if (auto s = skeletonOf(knob)) s->setAnimation("idle", true, 2);

  std::weak_ptr<kelmora::nui::Panel> weakToggle = toggle, weakKnob = knob;
  if (auto spine = toggle->getSpine()) {
    spine->onTouch("status", Value(), Value(), [weakToggle, weakKnob](const kelmora::TouchPtr&) {
      auto t = weakToggle.lock();
      if (!t || t->fields()["switching"].truthy()) return Value(true);
      flip(t, weakKnob.lock(), false);
      return Value(true);
    });
  }
  knob->onDragPick([weakToggle](const kelmora::TouchPtr&) {
    if (auto t = weakToggle.lock()) t->fields().set("switching", true);
  });
  for (const auto& target : {left, right}) {
    target->onDraggableEnter([weakToggle](const kelmora::TouchPtr&) {
      if (auto t = weakToggle.lock()) t->fields().set("moved", true);
    });
  }
  // `on` is what a drop into the target means: the right end is on.
  auto accept = [weakToggle, weakKnob](bool on) {
    return [weakToggle, weakKnob, on](const PanelPtr&, const PanelPtr&, const kelmora::TouchPtr&) {
      auto t = weakToggle.lock();
      if (!t) return;
      Value s = t->fields();
      s.set("switching", false);
      if (!s["moved"].truthy()) {
        flip(t, weakKnob.lock(), false);
      } else if (s["enabled"].truthy() != on) {
        s.set("enabled", on);
        flip(t, weakKnob.lock(), true);
      }
    };
  };
  right->onDraggableAccept(accept(true));
  left->onDraggableAccept(accept(false));
  knob->onDragDrop([weakToggle](const PanelPtr&, const PanelPtr&, const PanelPtr&, const kelmora::TouchPtr&) {
    kelmora::AudioService::instance().playSound("click");
    if (auto t = weakToggle.lock()) t->fields().set("moved", false);
  });

  if (container) container->add(toggle);
  return knob;
}

// ---- statistic rows ----

PanelPtr UIHelper::addStat(const std::string& stat, const Value& name, const PanelPtr& list, Value stats) {
  const std::size_t index = list ? list->getChildren().size() + 1 : 1;
  auto row = NUI::create(Value::record(
      {{"id", "stat_item"},
       {"size", Value::list({173, 60})},
       {"scaler", NUI::Scaler::Popups},
       {"spine", Value::record({{"file", STAT_SKELETON},
                                {"skin", index % 2 == 1 ? "odd" : "even_left"},
                                {"tags", Value::record({{"POPUP_SHIP_STAT", tag(name)},
                                                        {"POPUP_SHIP_STAT_VALUE_NUMBER", tag("")}})}})}}));
  if (list) list->add(row);
  if (stats.isTable()) stats.set(stat, Value(row));
  return row;
}

// ---- the item card ----

std::array<double, 2> UIHelper::cardPosition(std::array<double, 2> offset, std::optional<kelmora::TouchPoint> position) {
  if (!position) return offset;
  const double m = kelmora::Unpacker::instance().multiplier(Value(NUI::Scaler::UI));
  if (m == 0) return offset;
  const auto& screen = kelmora::System::instance().getScreenSize();
  double ox = offset[0] * m, oy = offset[1] * m;
  const double cw = CardSize[0] * m, ch = CardSize[1] * m;
  // Near the right edge the card opens to the other side of the finger.
  if (position->x + cw - ox > screen.width) ox = -cw;
  if (position->y + ch - oy > screen.height) oy = position->y + ch - screen.height - oy;
  return {ox / m, oy / m};
}

PanelPtr UIHelper::createItemCard(const std::string& item, std::array<double, 2> offset, const Value& connectionInfo,
                                  std::optional<kelmora::TouchPoint> position) {
  const Value record = Item::record(item);
  const std::string category = record["category"].asString("");
  const bool collectable = category == Item::COLLECTABLE_TYPE;
  const bool special = category == "special";
  const bool global = category == "global";
  const bool producible = !collectable && !special && !global;

  auto* economy = EconomyData::current();
  const std::optional<double> producedPerDay = economy ? economy->getProducedPerDay(item) : std::nullopt;
  const std::optional<double> consumedPerDay = economy ? economy->getConsumptionPerDay(item) : std::nullopt;
  const double stock = economy ? economy->getNumItems(item) : 0;
  const double everProduced = economy ? economy->getNumProducedItems(item) : 0;

  auto text = [](Value v) { return tag(std::move(v)); };
  Value tags = Value::record(
      {{"NAME", text(Item::getName(item))},
       {"MOTTO_OR_DESCRIPTION", text(Item::getDescription(item))},
       {"IDENTITY_OR_RESOURCE_TYPE",
        text(collectable ? Value(kelmora::_T("COLLECTIBLE_ITEM", "collectible item")) : Value(Item::getGroup(item)))},
       {"PRODUCTION", text(producible ? Value(kelmora::_T("PRODUCTION", "Production")) : Value(""))},
       {"PRODUCTION_PER_DAY_NUMBER", text(producible ? perDay(producedPerDay) : Value(""))},
       {"CONSUMPTION", text(producible ? Value(kelmora::_T("CONSUMPTION", "Consumption")) : Value(""))},
       {"CONSUMPTION_PER_DAY_NUMBER", text(producible ? perDay(consumedPerDay) : Value(""))},
       {"STATUS_OR_PRODUCED", text(producible ? Value(kelmora::_T("PRODUCED", "Produced")) : Value(""))},
       {"STATUS_TXT_OR_PRODUCED_NUMBER", text(producible ? produced(everProduced) : Value(""))},
       {"MOOD_OR_IN_STOCK", text(global ? Value("") : Value(kelmora::_T("ITEM_IN_STOCK", "In Stock")))},
       {"MOOD_TXT_OR_IN_STOCK_NUMBER",
        text(global ? Value("") : Value(static_cast<long long>(std::isfinite(stock) ? std::floor(stock) : 0)))},
       {"PRODUCED_FROM", text("")},
       {"USED_FOR", text("")}});
  if (collectable) {
    tags.set("ORIGIN", Value::record({{"string", kelmora::_T("COLLECTABLE_IS_FOUND_IN_EXPEDITIONS",
                                                             "It can be found in expeditions, resource crates, by "
                                                             "defeating aliens or getting 3 stars in space battles")},
                                      {"scale", Value::list({1, 3})},
                                      {"offset", Value::list({0, -22})}}));
  } else {
    tags.set("ORIGIN", text(""));
  }

  const auto at = cardPosition(offset, position);
  auto card = NUI::create(Value::record({{"id", CARD_ID},
                                         {"priority", 100},
                                         {"scaler", NUI::Scaler::UI},
                                         {"align", NUI::Align::BottomLeft},
                                         {"clipping", false},
                                         {"size", Value::list({CardSize[0], CardSize[1]})},
                                         {"pos", Value::list({at[0], at[1]})},
                                         {"spine", Value::record({{"file", CARD_SKELETON},
                                                                  {"scale", 2},
                                                                  {"skin", "product"},
                                                                  {"flags", int(SpineObject::DefaultShowHide)},
                                                                  {"animations", Value::record({{"show", "appear"},
                                                                                                {"hide", "disappear"}})},
                                                                  {"tags", tags}})}}));
  auto s = skeletonOf(card);
  if (!s) return card;
  const Value texture = record["texture"];
  if (texture.isString()) s->setAttachment("peep_thumbnail", texture);
  for (const char* list : {"produced_from", "used_for"}) {
    // An empty prop draws nothing in the slot.
    for (int i = 1; i <= 5; ++i)
      s->setAttachment(std::string(list) + "_" + std::to_string(i) + "_icon", Value(std::make_shared<kelmora::platform::gfx::Prop>()));
  }
  if (!connectionInfo.isTable()) return card;
  struct Heading {
    const char* list;
    const char* tag;
    const char* key;
    const char* text;
  };
  for (const Heading& h : {Heading{"produced_from", "PRODUCED_FROM", "PRODUCED_FROM", "Produced from"},
                           Heading{"used_for", "USED_FOR", "USED_FOR", "Used for"}}) {
    const Value items = connectionInfo[h.list];
    const std::size_t n = items.isTable() ? items.len() : 0;
    if (n == 0) continue;
    s->setString(h.tag, Value(kelmora::_T(h.key, h.text)));
    // Five icons a list; the rest are dropped.
    for (std::size_t i = 1; i <= std::min<std::size_t>(n, 5); ++i) {
      const Value icon = Item::record(items[int(i)].asString(""))["texture"];
      if (icon.isString()) s->setAttachment(std::string(h.list) + "_" + std::to_string(i) + "_icon", icon);
    }
  }
  return card;
}

// ---- text helpers ----

std::string UIHelper::basen(double n, std::optional<int> base) {
  const double whole = std::isfinite(n) ? std::floor(n) : 0;
  const int b = base.value_or(10);
  if (b == 10 || b < 2 || b > 36) return std::to_string(static_cast<long long>(whole));
  static constexpr char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  long long v = static_cast<long long>(whole);
  const bool negative = v < 0;
  unsigned long long u = negative ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  std::string out;
  do {
    out.insert(out.begin(), digits[u % static_cast<unsigned>(b)]);
    u /= static_cast<unsigned>(b);
  } while (u > 0);
  return negative ? "-" + out : out;
}

std::string UIHelper::byteColorToHexTag(const Value& color) {
  std::string out = "<c:";
  if (color.isTable()) {
    for (std::size_t i = 1; i <= color.len(); ++i) out += basen(color[int(i)].asNumber(0), 16);
  }
  return out + ">";
}

}  // namespace korvane
