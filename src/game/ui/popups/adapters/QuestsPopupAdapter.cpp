/*
 * Builds, fills and animates the rows of a list of quests and achievements. A text entry is a
 * header; a table entry names a quest or achievement, which is looked up in AchievementService
 * whenever it is needed. getPanel builds a missing row and fills it, updateItem refreshes only the
 * button, and showItem plays the entrance. They share a map from button address to the state last
 * animated, which keeps a refresh from replaying it. A touch claims an achievement at once but a
 * quest only after the button has turned, and then refreshes the popup.
 */
#include "game/ui/popups/adapters/QuestsPopupAdapter.h"

#include <cmath>

#include "game/core/GameWorld.h"
#include "game/core/items/Item.h"
#include "game/ui/hud/UIHelper.h"
#include "game/ui/popups/QuestsPopup.h"
#include "kelmora/achievements/AchievementService.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/render/system/Unpacker.h"
#include "kelmora/ui/nui/NUI.h"

namespace korvane {

using kelmora::Value;
using kelmora::nui::NUI;
using kelmora::nui::PanelPtr;
using kelmora::spine::SpineObject;

namespace {

// The reward kinds are the quests' own classes, known here by their class-name strings.
constexpr const char* TECH_REWARD = "korvane.achievements.rewards.TechReward";
constexpr const char* RESOURCE_REWARD = "korvane.achievements.rewards.ResourceReward";
constexpr const char* CREDITS_REWARD = "korvane.achievements.rewards.CreditsReward";
constexpr const char* ITEM_BOX_REWARD = "korvane.achievements.rewards.ItemBoxReward";

// The states double as animation names: refreshButton and showItem hand them straight to
// setAnimation.
constexpr const char* CLAIM = "claim";
constexpr const char* UNCLICKABLE = "unclickable";

// A null localized string gives an empty text.
std::string text(kelmora::LocalizedStringPtr s) { return s ? s->get() : std::string(); }

// Rounds down, so 2.9 reads "2". Infinity and NaN read "0" and are caught before the cast, which
// is undefined for them.
std::string number(double n) {
  if (!std::isfinite(n)) return "0";
  return std::to_string(static_cast<long long>(std::floor(n)));
}

Value tag() { return Value::record({{"string", ""}}); }


// A table entry that fails this test is treated as an achievement.
bool isQuestEntry(const Value& entry) { return entry.isTable() && entry["quest"].isString(); }

// Does nothing without a skeleton or when the slot has no action.
void setAlpha(const std::shared_ptr<SpineObject>& s, const char* slot, double a) {
  if (auto action = s ? s->getSlotAction(slot) : nullptr) action->setColor(1, 1, 1, a);
}

// The kept missions popup, else the one the adapter serves.
std::shared_ptr<QuestsPopup> popupToRefresh(const std::weak_ptr<QuestsPopup>& own) {
  // The cast gives null when the world keeps no popup or one of another class, and the own one is
  // tried. That may be gone too, so callers test the result.
  if (GameWorld::exists()) {
    if (auto kept = std::dynamic_pointer_cast<QuestsPopup>(GameWorld::instance().getQuestsPopup())) return kept;
  }
  return own.lock();
}

}  // namespace

// Headers are matched by value first; whatever is neither header nor quest counts as an
// achievement.
Value QuestsPopupAdapter::getType(int index) {
  if (index < 1 || index > getCount()) return Value();
  const Value& entry = (*_rows)[static_cast<std::size_t>(index - 1)];
  if (entry == Value(TYPES::StorylineHeader)) return Value(TYPES::StorylineHeader);
  if (entry == Value(TYPES::AchievementsHeader)) return Value(TYPES::AchievementsHeader);
  return Value(isQuestEntry(entry) ? TYPES::StoryItem : TYPES::AchievementItem);
}

// The heights must match those build gives its panels, or rows would overlap or leave gaps.
std::pair<double, double> QuestsPopupAdapter::getSize(const Value& type) {
  const double m = kelmora::Unpacker::instance().multiplier(Value(NUI::Scaler::Popups));
  const bool header = type == Value(TYPES::StorylineHeader) || type == Value(TYPES::AchievementsHeader);
  return {WIDTH * m, (header ? HEADER_HEIGHT : ROW_HEIGHT) * m};
}

// Callbacks keep the entry and come back here, so they work on what the service holds at that
// moment. An entry with neither key gives null.
kelmora::AchievementPtr QuestsPopupAdapter::achievementOf(const Value& entry) {
  if (!entry.isTable()) return nullptr;
  auto& service = kelmora::AchievementService::instance();
  if (entry["quest"].isString()) return service.getQuest(entry["quest"].asString());
  if (entry["achievement"].isString()) return service.getAchievement(entry["achievement"].asString());
  return nullptr;
}

// Picks the icon and count by the reward's class name. A group is shown by its first member alone;
// no reward, an empty group or an unknown class gives an empty look, for which fill hides the
// icon.
QuestsPopupAdapter::RewardLook QuestsPopupAdapter::rewardLook(const kelmora::AchievementRewardPtr& given) {
  kelmora::AchievementRewardPtr reward = given;
  if (auto group = std::dynamic_pointer_cast<kelmora::GroupAchievementReward>(reward)) {
    reward = group->getMembers().empty() ? nullptr : group->getMembers().front();
  }
  if (!reward) return {};
  const std::string kind = reward->className();
  // A tech reward without credits matches none of the later cases and ends with the empty look.
  if (kind == TECH_REWARD && reward->getCredits() > 0) return {Value(CREDITS_ICON), "x" + number(reward->getCredits())};
  if (kind == RESOURCE_REWARD) {
    RewardLook look;
    if (const auto* items = reward->getRewards().tablePtr()) {
      // forEach visits every pair, so the flag makes later ones do nothing: only the first
      // resource with a text key is shown. An amount of 250.7 reads "x250".
      bool first = true;
      items->forEach([&](const Value& type, const Value& amount) {
        if (!first || !type.isString()) return;
        first = false;
        look.icon = Item::record(type.asString())["texture"];
        look.count = "x" + number(amount.asNumber(0));
      });
    }
    return look;
  }
  if (kind == CREDITS_REWARD) return {Value(CREDITS_ICON), "x" + number(reward->getRewards().asNumber(0))};
  if (kind == ITEM_BOX_REWARD) {
    const Value pack = kelmora::config()["collectables"][reward->getRewards()];
    const Value texture = pack["object"]["rotations"][1]["layers"][1]["texture"];
    // A box without a texture still shows its count, only without an icon.
    if (!texture.isString()) return {Value(), "x1"};
    return {Value::record({{"texture", texture}, {"size", Value::list({100, 100})}}), "x1"};
  }
  return {};
}

// The first number of the level progress is one more than the stars earned: 1 lights none, 2
// lights one. A 0 would give -1 and is raised to 0. A finished achievement has all three.
int QuestsPopupAdapter::litStars(const kelmora::Achievement& achievement) {
  if (achievement.isDone()) return 3;
  return std::max(0, achievement.getLevelProgress().first - 1);
}

// A header row carries the wanted id itself, while an item sits inside its row, so the row is
// tested before its children.
std::shared_ptr<SpineObject> QuestsPopupAdapter::skeletonIn(const PanelPtr& row, const char* id) {
  if (!row) return nullptr;
  if (row->getId() == Value(id)) return UIHelper::skeletonOf(row);
  return UIHelper::skeletonOf(row->find(Value(id)).first);
}

// Looks up without inserting, so asking leaves the map unchanged. Empty means no button, or one
// that has not been animated yet.
std::string QuestsPopupAdapter::shownState(const PanelPtr& row) const {
  auto button = row ? row->find(Value("button")).first : nullptr;
  auto it = button ? _states.find(button.get()) : _states.end();
  return it == _states.end() ? std::string() : it->second;
}

// A header is one panel; the other types are a container holding an item and a button. Texts start
// empty and are written by fill.
PanelPtr QuestsPopupAdapter::build(const Value& type) const {
  if (type == Value(TYPES::StorylineHeader) || type == Value(TYPES::AchievementsHeader)) {
    return NUI::create(Value::record({{"id", "header"},
                                      {"flags", NUI::Flags::AbsolutePriority},
                                      {"priority", ROW_PRIORITY},
                                      {"size", Value::list({WIDTH, HEADER_HEIGHT})},
                                      {"scaler", NUI::Scaler::Popups},
                                      {"spine", Value::record({{"file", HEADER_SKELETON},
                                                               {"animations", Value::record({{"hide", "disappear"}})},
                                                               {"tags", Value::record({{"HEADER_TITLE", tag()}})}})}}));
  }
  Value item = Value::record({{"id", "item"},
                              {"size", Value::list({WIDTH, ROW_HEIGHT})},
                              {"priority", 1},
                              {"spine", Value::record({{"file", ITEM_SKELETON},
                                                       {"animations", Value::record({{"hide", "disappear"}})},
                                                       {"tags", Value::record({{"POPUP_MISSION_TITLE", tag()},
                                                                               {"POPUP_ACHIEVEMENT_TITLE", tag()},
                                                                               {"POPUP_MISSION_DESCRIPTION", tag()},
                                                                               {"REWARD_NUMBER", tag()}})}})}});
  // The id "button" and the touch name "claim" are what refreshButton searches for and attaches
  // its handler to, so they must change together.
  Value button = Value::record({{"id", "button"},
                                {"size", Value::list({200, 90})},
                                {"pos", Value::list({245, -50})},
                                {"priority", 2},
                                {"spine", Value::record({{"file", BUTTON_SKELETON},
                                                         {"animations", Value::record({{"hide", "disappear"}})},
                                                         {"tags", Value::record({{"BUTTON_CLAIM", tag()}, {"BUTTON_UNCLICKABLE", tag()}})},
                                                         {"touch", Value::record({{"claim", Value::record({{"expand", Value::list({"claim", "green_button"})}, {"sound", "click"}})}})}})}});
  return NUI::create(Value::record({{"size", Value::list({WIDTH, ROW_HEIGHT})},
                                    {"flags", NUI::Flags::AbsolutePriority},
                                    {"priority", ROW_PRIORITY},
                                    {"scaler", NUI::Scaler::Popups},
                                    {"children", Value::list({item, button})}}));
}

// New and reused rows both go through fill, so a reused one takes on the texts of its new entry.
PanelPtr QuestsPopupAdapter::getPanel(int index, const PanelPtr& panel) {
  if (index < 1 || index > getCount()) return nullptr;
  PanelPtr row = panel;
  if (!row) {
    row = build(getType(index));
    // A new button has shown no state yet, whatever a gone one at its address showed.
    if (auto button = row ? row->find(Value("button")).first : nullptr) _states.erase(button.get());
  }
  fill(row, index);
  return row;
}

// Does no range check of its own: the index must lie in the list, as getPanel makes sure.
void QuestsPopupAdapter::fill(const PanelPtr& row, int index) {
  const Value& entry = (*_rows)[static_cast<std::size_t>(index - 1)];
  // Of the text entries, only the storyline header gets its title; any other reads as
  // achievements. Headers have no button, so the work ends here.
  if (entry.isString()) {
    const bool story = entry == Value(TYPES::StorylineHeader);
    if (auto s = skeletonIn(row, "header")) {
      s->setString("HEADER_TITLE", Value(story ? text(kelmora::_T("MISSIONS_MAIN_MISSION_HEADER", "Storyline missions"))
                                               : text(kelmora::_T("MISSIONS_ACHIEVEMENTS_HEADER", "Achievements"))));
    }
    return;
  }
  const bool quest = isQuestEntry(entry);
  auto a = achievementOf(entry);
  auto s = skeletonIn(row, "item");
  // An entry with no known achievement skips the texts but still reaches refreshButton, which
  // locks its button.
  if (s && a) {
    s->setSkin(quest ? "mission" : "achievement_star_0");
    // One title tag is filled and the other blanked, so a row reused for the other type does not
    // show both.
    s->setString("POPUP_MISSION_TITLE", Value(quest ? a->getTitle() : std::string()));
    s->setString("POPUP_ACHIEVEMENT_TITLE", Value(quest ? std::string() : a->getTitle()));
    s->setString("POPUP_MISSION_DESCRIPTION", Value(kelmora::textOf(a->getDescription())));
    const RewardLook look = rewardLook(a->getReward());
    if (!look.icon.isNil()) s->setAttachment("reward_icon", look.icon);
    // Without an icon the slot is made transparent, which hides the picture of an earlier use; the
    // 1 brings the slot back for the next reward that has one.
    setAlpha(s, "reward_icon", look.icon.isNil() ? 0 : 1);
    s->setString("REWARD_NUMBER", Value(look.count));
    const Value icon = a->getIcon();
    s->setAttachment("mission_icon", icon.isString() && !icon.asString().empty() ? icon : Value(NO_ICON));
    const int lit = litStars(*a);
    // Every star is coloured, lit or not, because a reused row keeps its old colours. With two
    // lit, stars 1 and 2 turn yellow and star 3 brown.
    for (int i = 1; i <= 3; ++i) {
      auto action = s->getSlotAction("star_" + std::to_string(i));
      if (!action) continue;
      if (i <= lit) {
        action->setColor(1, 0.894, 0, 1);
      } else {
        action->setColor(0.43, 0.34, 0.26, 1);
      }
    }
  }
  refreshButton(row, entry, quest);
}

// Refreshes the button alone, since that is where progress and claimability show. Headers have
// none and are skipped.
void QuestsPopupAdapter::updateItem(const PanelPtr& panel, int index) {
  if (!panel || index < 1 || index > getCount()) return;
  const Value& entry = (*_rows)[static_cast<std::size_t>(index - 1)];
  if (entry.isString()) return;
  refreshButton(panel, entry, isQuestEntry(entry));
}

// Sets lock, texts, animation and touch handler from the achievement's present state. A button
// that cannot be claimed is locked and shows "Completed" or its progress, such as "3/10", or
// nothing when the achievement is unknown.
void QuestsPopupAdapter::refreshButton(const PanelPtr& row, const Value& entry, bool quest) {
  auto buttonPanel = row ? row->find(Value("button")).first : nullptr;
  auto s = UIHelper::skeletonOf(buttonPanel);
  if (!buttonPanel || !s || !buttonPanel->getSpine()) return;
  auto a = achievementOf(entry);
  const bool claimable = a && a->isClaimable();
  std::string state;
  if (claimable) {
    buttonPanel->getSpine()->lock(false);
    s->setString("BUTTON_CLAIM", Value(text(kelmora::_T("ACHIEVEMENT_BUTTON_CLAIM", "Claim"))));
    s->setString("BUTTON_UNCLICKABLE", Value(""));
    state = CLAIM;
  } else {
    buttonPanel->getSpine()->lock(true);
    s->setString("BUTTON_CLAIM", Value(""));
    std::string shown;
    if (a && a->isDone()) {
      shown = text(kelmora::_T("ACHIEVEMENT_BUTTON_COMPLETED", "Completed"));
    } else if (a) {
      const auto [done, total] = a->getProgress();
      shown = number(done) + "/" + number(total);
    }
    s->setString("BUTTON_UNCLICKABLE", Value(shown));
    state = UNCLICKABLE;
  }
  // A button not seen before gets an empty text here, which differs from both states, so its first
  // animation always plays. Later refreshes with the same state leave the animation alone instead
  // of restarting it.
  std::string& last = _states[buttonPanel.get()];
  if (last != state) {
    last = state;
    s->setAnimation(state, false, 2);
  }

  // The handler is replaced at each refresh, as the row may now stand for another entry.
  buttonPanel->getSpine()->clearTouch("claim", Value(), Value());
  std::weak_ptr<QuestsPopup> popup = _popup;
  // Held weakly because the button owns this handler: a strong pointer would make it keep itself
  // alive.
  std::weak_ptr<kelmora::nui::Panel> weakButton = buttonPanel;
  // A copy, since `entry` refers into the row list, which may have changed by the time of the
  // touch.
  const Value id = entry;
  buttonPanel->getSpine()->onTouch("claim", Value(), Value(), [popup, weakButton, id, quest](const kelmora::TouchPtr&) {
    auto button = weakButton.lock();
    auto a = achievementOf(id);
    if (!button || !a) return Value(true);
    if (!quest) {
      a->claim();
      if (auto p = popupToRefresh(popup)) p->refresh();
      return Value(true);
    }
    // Locked before the animation starts, so a second touch cannot begin another claim while the
    // button turns.
    button->getSpine()->lock(true);
    auto s = UIHelper::skeletonOf(button);
    if (!a->isClaimable() || !s) return Value(true);
    // The claim waits for the button to turn; the quest is looked up again by then.
    s->setAnimation(
        "claim_to_unclickable",
        [popup, weakButton, id](SpineObject&, int, int) {
          // Runs when the animation calls back. Claimability is tested again because it may have
          // changed meanwhile, and the claim comes before the refresh so that the popup shows its
          // result. Button, quest and popup may each be gone by now and are tested one by one.
          if (auto b = weakButton.lock(); b && b->getSpine()) b->getSpine()->lock(false);
          if (auto q = achievementOf(id); q && q->isClaimable()) q->claim();
          if (auto p = popupToRefresh(popup)) p->refresh();
          return false;
        },
        2);
    return Value(true);
  });
}

// Plays the entrance of a row that is already built and filled; it writes no texts.
void QuestsPopupAdapter::showItem(int index, const PanelPtr& panel) {
  if (!panel || index < 1 || index > getCount()) return;
  const Value& entry = (*_rows)[static_cast<std::size_t>(index - 1)];
  if (entry.isString()) {
    if (auto s = skeletonIn(panel, "header")) s->setAnimation("appear", false, 1);
    return;
  }
  if (auto s = skeletonIn(panel, "item")) s->setAnimation("appear", false, 1);
  auto buttonPanel = panel->find(Value("button")).first;
  auto s = UIHelper::skeletonOf(buttonPanel);
  if (!s) return;
  auto a = achievementOf(entry);
  // The same rule as in refreshButton; the two must agree, or the next refresh would switch the
  // animation.
  const std::string state = a && a->isClaimable() ? CLAIM : UNCLICKABLE;
  s->setAnimation("appear", false, 1);
  // Played even if the state is unchanged, as the row is only now appearing.
  s->setAnimation(state, false, 2);
  // Remembered so that a refresh after the entrance does not play the same state again.
  _states[buttonPanel.get()] = state;
}

}  // namespace korvane
