/*
 * Null-tolerant helpers that read panels, tables and game state, format localised text, and build
 * the list records for shop cards. They keep no state of their own: input comes from the arguments
 * or from the game world, localisation, NUI and Unpacker. An absent panel, table or player gives
 * null, nil or no action.
 */
#pragma once
// Small pieces the shop's card builders share.

#include <memory>
#include <string>

#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/player/TechTree.h"
#include "kelmora/achievements/Achievement.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/ui/nui/NUI.h"
#include "kelmora/ui/nui/panels/Panel.h"
#include "kelmora/ui/nui/visuals/SkeletonAdapter.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/render/system/Unpacker.h"

namespace korvane::shop {

inline std::shared_ptr<kelmora::spine::SpineObject> skeletonOf(const kelmora::nui::PanelPtr& panel) {
  return panel ? kelmora::nui::extendedSkeleton(panel->getSpine()) : nullptr;
}

// Does nothing when the panel has no skeleton or the skeleton lacks this animation, so a caller
// may ask for optional animations without checking first.
inline void play(const kelmora::nui::PanelPtr& panel, const char* animation, bool loop, int track = 1) {
  if (auto s = skeletonOf(panel); s && s->hasAnimation(animation)) s->setAnimation(animation, loop, track);
}

// A value that is not a table counts as having no entries, so f is never called.
template <typename F>
void eachEntry(const kelmora::Value& table, F&& f) {
  if (const auto* t = table.tablePtr()) t->forEach(f);
}

inline std::string text(const char* key, const char* def) { return kelmora::_T(key, def)->get(); }

inline std::string plainText(const kelmora::Value& v) { return v.isNil() ? std::string() : kelmora::textOf(v); }

// A number through a localised template, with a plus sign when positive.
inline std::string signedNumber(const char* key, const char* def, const char* name, double value) {
  auto t = kelmora::_T(key, def);
  // Zero gets no plus, and a negative value carries only the sign that formatNumber gives it.
  const std::string number = (value > 0 ? "+" : "") + kelmora::formatNumber(value);
  t->format(kelmora::Value::record({{name, number}}));
  return t->get();
}

// First means first in forEach order. The callback cannot end the walk, so the nil test makes it
// ignore later keys. An empty table or a non-table gives nil.
inline kelmora::Value firstKey(const kelmora::Value& table) {
  kelmora::Value first;
  eachEntry(table, [&](const kelmora::Value& k, const kelmora::Value&) {
    if (first.isNil()) first = k;
  });
  return first;
}

// The pointer is borrowed, not owned: use it at once and don't store it.
inline const TechTree* techTree() {
  if (!GameWorld::exists()) return nullptr;
  const auto& player = GameWorld::instance().getPlayer();
  return player ? player->getTechTree().get() : nullptr;
}

// A card's price rows flow down from {0, -200}.
inline kelmora::Value verticalList() {
  using kelmora::nui::NUI;
  return kelmora::Value::record({{"id", "vertical_list"},
                                 {"type", "List"},
                                 {"direction", NUI::Direction::Vertical},
                                 {"flow", NUI::Flow::Down},
                                 {"pos", kelmora::Value::list({0, -200})}});
}

inline kelmora::Value horizontalList(const std::string& id) {
  using kelmora::nui::NUI;
  return kelmora::Value::record({{"id", id},
                                 {"type", "List"},
                                 {"priority", 24},
                                 {"direction", NUI::Direction::Horizontal},
                                 {"flow", NUI::Flow::Right}});
}

// The screen in "ui" units.
inline std::pair<double, double> screenInUi() {
  const double m = kelmora::Unpacker::instance().multiplier(kelmora::Value("ui"));
  const auto screen = kelmora::nui::NUI::ScreenSize();
  // A multiplier of zero or less counts as 1, which keeps the division valid. With a multiplier of
  // 2, a 2048 by 1536 screen becomes 1024 by 768.
  const double k = m > 0 ? m : 1;
  return {screen[1].asNumber(0) / k, screen[2].asNumber(0) / k};
}

}  // namespace korvane::shop
