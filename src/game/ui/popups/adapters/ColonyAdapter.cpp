/*
 * Makes and refreshes the leaderboard rows of one column. createItemPanel() builds a panel with
 * blank texts, and _updateItem() writes the name and goods and sets the state again, so a panel
 * can be refilled with another row. The panel builder is static, so the same look can be had
 * without an adapter.
 */
#include "game/ui/popups/adapters/ColonyAdapter.h"

#include "game/ui/popup/ColonyLeaderboardsPopup.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/render/system/Unpacker.h"
#include "kelmora/ui/nui/NUI.h"
#include "kelmora/ui/nui/visuals/SkeletonAdapter.h"

namespace korvane {

using kelmora::Value;
using kelmora::nui::NUI;
using kelmora::nui::PanelPtr;

// Scales by the same scaler the panels are created with, so the list's spacing matches what is
// drawn: a multiplier of 0.5 gives 150 x 50.
std::pair<double, double> ColonyAdapter::getSize(const Value&) {
  const double m = kelmora::Unpacker::instance().multiplier(Value(NUI::Scaler::Popups));
  return {WIDTH * m, HEIGHT * m};
}

// Rank 3 and colony "Nova" make "3. Nova" before shortening. A rank that is no number counts as 0,
// and a fraction is cut off; with neither name a string, only the rank and its dot remain.
std::string ColonyAdapter::rowText(const Value& row) {
  const Value name = row["colony_name"].isString() ? row["colony_name"] : row["name"];
  const long long rank = row["rank"].isNumber() ? static_cast<long long>(row["rank"].asNumber()) : 0;
  return ColonyLeaderboardsPopup::shorten(std::to_string(rank) + ". " + (name.isString() ? name.asString() : ""));
}

PanelPtr ColonyAdapter::createItemPanel(const std::string& id, const char* state, bool showHide, int align) {
  Value spine = Value::record(
      {{"file", ITEM_SKELETON},
       {"tags", Value::record({{"USERNAME", Value::record({{"string", ""}, {"word_break", "char"}})},
                               {"AMOUNT", Value::record({{"string", ""}})}})}});
  // Without showHide the panel gets neither the show and hide flag nor the "appear" and
  // "disappear" animations.
  if (showHide) {
    spine.set("flags", int(kelmora::spine::SpineObject::DefaultShowHide));
    spine.set("animations", Value::record({{"show", "appear"}, {"hide", "disappear"}}));
  }
  auto panel = NUI::create(Value::record(
      {{"id", id}, {"align", align}, {"size", Value::list({WIDTH, HEIGHT})}, {"scaler", NUI::Scaler::Popups}, {"spine", spine}}));
  if (auto s = kelmora::nui::extendedSkeleton(panel->getSpine())) {
    s->setAnimation("idle", true, 1);
    // The state has a track of its own, so _updateItem() can switch it without disturbing "idle"
    // on track 1.
    s->setAnimation(state, true, 2);
  }
  return panel;
}

PanelPtr ColonyAdapter::_createItem(const Value& row, int) {
  return createItemPanel("item", row["me"].truthy() ? "state_player" : "state_other", true);
}

void ColonyAdapter::_updateItem(const PanelPtr& panel, const Value& row, const std::string& kind) {
  auto s = panel ? kelmora::nui::extendedSkeleton(panel->getSpine()) : nullptr;
  if (!s) return;
  // Here the state follows the kind passed in, whereas _createItem() reads the row's "me" entry.
  s->setAnimation(kind == TYPES::MY_ITEM ? "state_player" : "state_other", true, 2);
  s->setString("USERNAME", Value(plainText(rowText(row))));
  s->setString("AMOUNT", figure(row["goods"]));
}

}  // namespace korvane
