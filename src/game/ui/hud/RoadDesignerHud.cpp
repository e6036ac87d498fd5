/*
 * Puts the road designer's controls on the screen: a button row, a statistics panel and a tooltip,
 * all inside one container. The constructor builds the container without showing it; show hands it
 * to the HUD's bottom stack, or shows it on the layer when the HUD is gone, and hide takes it away
 * again. The setters write texts and icons into the skeletons of the two panels and skip a missing
 * skeleton. Texts are read back from the skeletons, icons from a record kept here.
 */
#include "game/ui/hud/RoadDesignerHud.h"

#include "kelmora/foundation/localization/LocalizedString.h"
#include "kelmora/ui/nui/NUI.h"
#include "kelmora/ui/nui/visuals/SkeletonAdapter.h"
#include "kelmora/render/spine/SpineObject.h"
#include "platform/gfx/Prop.h"
#include "game/ui/hud/HudController.h"

namespace korvane {

namespace {

using kelmora::Value;
using kelmora::nui::NUI;

constexpr int MATERIAL_ROWS = 3;

std::shared_ptr<kelmora::spine::SpineObject> skeletonOf(const kelmora::nui::PanelPtr& panel) {
  return panel ? kelmora::nui::extendedSkeleton(panel->getSpine()) : nullptr;
}

std::string textOf(const Value& value) {
  // A localized text is resolved at the moment it is read, and nil becomes an empty string.
  if (auto localized = value.as<kelmora::LocalizedString>()) return localized->get();
  return value.isNil() ? std::string() : value.toString();
}

// Every text slot starts empty, so no slot shows its own tag before it is given a text.
Value statsTags() {
  // One shared slot and two slots for each of the three rows make seven tags. The row numbers
  // start at 1, as in MATERIAL_REQUIRED_1.
  Value tags = Value::record({{"MATERIALS_NEEDED_FOR_X_TILES", Value::record({{"string", ""}})}});
  for (int i = 1; i <= MATERIAL_ROWS; ++i) {
    const std::string n = std::to_string(i);
    tags.set("MATERIAL_REQUIRED_" + n, Value::record({{"string", ""}}));
    tags.set("YOUR_MATERIALS_" + n, Value::record({{"string", ""}, {"scale", Value::list({1.2, 1})}}));
  }
  return tags;
}

}  // namespace

RoadDesignerHud::RoadDesignerHud(kelmora::platform::gfx::LayerPtr layer, const std::shared_ptr<HudController>& hud)
    : _layer(std::move(layer)), _hud(hud), _row(std::make_shared<BottomLayout>(_layer)) {
  Value stats = Value::record(
      {{"id", "stats"},
       {"align", NUI::Align::BottomLeft},
       {"size", Value::list({420, 240})},
       {"spine", Value::record({{"file", STATS_SKELETON}, {"tags", statsTags()}})}});
  Value tooltip = Value::record(
      {{"id", "tooltip"},
       {"align", NUI::Align::BottomRight},
       {"size", Value::list({440, 180})},
       {"spine", Value::record({{"file", TOOLTIP_SKELETON},
                                {"tags", Value::record({{TOOLTIP_TEXT, Value::record({{"string", ""}})}})}})}});
  _container = NUI::create(Value::record({{"id", "container"},
                                          {"scaler", NUI::Scaler::UI},
                                          {"size", NUI::ScreenSize()},
                                          {"children", Value::list({stats, tooltip})}}));
  _stats = _container->find(Value("stats")).first;
  _tooltip = _container->find(Value("tooltip")).first;
  // The row's bar lies beneath the two panels at the corners.
  if (_row->getView()) _container->insert(_row->getView(), 1);
}

void RoadDesignerHud::show() {
  // The flag keeps a repeated show from pushing the container twice.
  if (_pushed) return;
  _pushed = true;
  if (auto hud = _hud.lock()) {
    hud->pushBottomHud(_container);
  } else if (_layer) {
    _container->show(_layer);
  }
}

void RoadDesignerHud::hide() {
  // Cleared before the flag is tested, so the buttons go even when the container was not shown.
  _row->clear();
  if (!_pushed) return;
  _pushed = false;
  // Only the designer's own entry comes off the stack.
  auto hud = _hud.lock();
  // back() needs an entry, so the empty test comes first. When another entry is on top, the
  // container is hidden without a pop, since a pop would take that other one.
  if (hud && !hud->getBottomHuds().empty() && hud->getBottomHuds().back() == _container) {
    hud->popBottomHud();
  } else {
    _container->hide();
  }
}

// Each call replaces the whole row. A button without a title shows its id, and the id passed last
// is the one setButtonSkin looks it up by.
void RoadDesignerHud::setButtons(const std::vector<Button>& buttons) {
  _row->clear();
  for (const Button& b : buttons) {
    _row->addButton(BUTTON_DEPTH, b.title ? b.title->get() : b.id, b.skin, b.callback, b.id);
  }
  // The row's view sits in the container: showing it on the layer plays its appear animation.
  _row->show(_layer);
}

void RoadDesignerHud::setButtonSkin(const std::string& id, const std::string& skin) {
  if (auto button = _row->getButtonById(id)) button->setSkin(skin);
}

void RoadDesignerHud::setTooltip(const kelmora::LocalizedStringPtr& text) {
  // A null text writes an empty string, which wipes the former tooltip.
  if (auto s = skeletonOf(_tooltip)) s->setString(TOOLTIP_TEXT, text ? Value(text) : Value(""));
}

void RoadDesignerHud::showStats(bool shown) {
  if (!_stats) return;
  if (shown) {
    _stats->show(_layer);
  } else {
    _stats->hide();
  }
}

void RoadDesignerHud::setStatsText(const std::string& slot, const Value& text) {
  if (auto s = skeletonOf(_stats)) s->setString(slot, text);
}

void RoadDesignerHud::setStatsIcon(const std::string& attachment, const std::string& texture) {
  // Recorded before the skeleton is looked up, so getStatsIcon returns the chosen name, or an
  // empty string for a cleared icon, even without a skeleton.
  _icons.set(attachment, texture);
  auto s = skeletonOf(_stats);
  if (!s) return;
  if (!texture.empty()) {
    s->setAttachment(attachment, Value(texture));
    return;
  }
  // No material on the row: an empty prop in place of the icon.
  auto none = std::make_shared<kelmora::platform::gfx::Prop>();
  none->setVisible(false);
  s->setAttachment(attachment, Value(std::static_pointer_cast<kelmora::Object>(none)));
}

std::string RoadDesignerHud::getStatsText(const std::string& slot) const {
  auto s = skeletonOf(_stats);
  // A missing skeleton or text box reads as an empty text, the same as a slot that was not yet
  // filled.
  auto box = s ? s->getTextbox(slot) : nullptr;
  return box ? textOf(box->getString()) : std::string();
}

std::string RoadDesignerHud::getTooltipText() const {
  auto s = skeletonOf(_tooltip);
  auto box = s ? s->getTextbox(TOOLTIP_TEXT) : nullptr;
  return box ? textOf(box->getString()) : std::string();
}

std::string RoadDesignerHud::getStatsIcon(const std::string& attachment) const {
  return _icons[attachment].asString("");
}

}  // namespace korvane
