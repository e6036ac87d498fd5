/*
 * Shows a wonder's stages and rewards and lets the player claim a finished stage. The popup keeps
 * its own copy of the stage number, and a refresh that finds the wonder on another stage rebuilds
 * the input widgets, the texts and the animation. One animation track carries both the appear
 * sequence and the stage animation, so refreshes are held back until the appear sequence has
 * handed over. Claiming pays the reward and advances the wonder, and leaves the redrawing of the
 * next stage to the following refresh.
 */
#include "game/ui/hud/buildings/PopupWonder.h"

#include <algorithm>
#include <cstdio>

#include "game/colony/buildings/Wonder.h"
#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/player/TechTree.h"
#include "game/ui/hud/UIHelper.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/touches/Touch.h"
#include "kelmora/foundation/tools/ToolHelpers.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/ui/nui/NUI.h"

namespace korvane {

using kelmora::Value;
using kelmora::nui::NUI;
using kelmora::nui::PanelPtr;

namespace {

kelmora::LoggerHandle log("korvane.ui.hud.buildings.PopupWonder");

// Pads to two digits as the animation names need: 7 gives "07" and 12 gives "12". Negative numbers
// are raised to 0 and give "00".
std::string twoDigits(int n) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d", std::max(0, n));
  return buffer;
}

}  // namespace

std::shared_ptr<colony::Wonder> PopupWonder::wonder() const { return buildingAs<colony::Wonder>(); }

// A completed wonder uses its stage count rather than the current stage, so one with 10 stages
// gives "stage_10_complete". Otherwise stage 3 gives "stage_03_claim" once checkState() is true
// and "stage_03_progress" before that. Without a wonder the first stage's progress animation
// serves as a fallback.
std::string PopupWonder::_getStageAnim() const {
  auto w = wonder();
  if (!w) return "stage_01_progress";
  if (w->isCompleted()) return "stage_" + twoDigits(w->getStageCount()) + "_complete";
  return "stage_" + twoDigits(_currentStage) + (w->checkState() ? "_claim" : "_progress");
}

PanelPtr PopupWonder::_createLayout() {
  Value tags = Value::record({{"TITLE", tag(_buildingName())},
                              {"CURRENT_STAGE", tag()},
                              {"TOTAL_PROGRESS", tag(format("WONDER_PROGRESS", "Total progress"))},
                              {"REQUIREMENTS", tag(format("WONDER_REQUIREMENTS", "Requirements"))},
                              {"REWARDS", tag(format("WONDER_REWARDS", "Rewards"))},
                              {"CLAIM", tag(format("WONDER_CLAIM", "Claim"))}});
  // The skeleton has numbered tags for MAX_STAGES stages, so all of them are registered here;
  // _setupLayout fills those the wonder has and blanks the others.
  for (int i = 1; i <= MAX_STAGES; ++i) {
    tags.set("STAGE_" + std::to_string(i), tag());
    tags.set("REWARD_NUMBER_" + std::to_string(i), tag());
  }
  Value main = Value::record(
      {{"id", "main_popup"},
       {"size", NUI::ScreenSize()},
       {"spine", Value::record({{"file", SKELETON},
                                {"flags", int(kelmora::spine::SpineObject::DefaultHide)},
                                {"animations", Value::record({{"show", "appear"},
                                                              {"hide", "disappear"},
                                                              {"idle", _getStageAnim()}})},
                                {"tags", tags},
                                {"touch", Value::record({{"cancel_click", region("cancel_click", {"cancel_click"})},
                                                         {"claim_click", region("claim_click", {"claim_click"})}})}})}});
  Value list = Value::record({{"id", "requirements_list"},
                              {"type", "List"},
                              {"size", Value::list({900, 200})},
                              {"pos", Value::list({120, -250})},
                              {"priority", 10},
                              // The list's box passes touches on to the claim button; its widgets
                              // still take theirs.
                              {"touchable", false},
                              {"direction", NUI::Direction::Horizontal},
                              {"flow", NUI::Flow::Right}});
  return NUI::create(Value::record({{"scaler", NUI::Scaler::Popups},
                                    {"size", NUI::ScreenSize()},
                                    {"children", Value::list({main, list, UIHelper::underlayer()})}}));
}

void PopupWonder::_setupLayout() {
  auto w = wonder();
  // Must be read before the layout is created, because _createLayout picks the idle animation from
  // this number.
  if (w) _currentStage = w->getStage();
  _view = _createLayout();
  auto main = getMainPanel();
  auto s = main ? main->getSpine() : nullptr;
  if (!s) return;
  // The touch handlers are stored in the skeleton, which belongs to this popup's own view. A
  // strong pointer in them would form a cycle and the popup would never be freed.
  std::weak_ptr<PopupWonder> weak = std::static_pointer_cast<PopupWonder>(kelmora::sharedFrom(static_cast<InfoPopup*>(this)));
  s->onTouch("cancel_click", Value(), Value(), [weak](const kelmora::TouchPtr&) {
    auto self = weak.lock();
    if (self && self->_onCancelCallback) {
      // The callback may drop the last outside reference to the popup; the shared pointer held
      // here keeps it alive until the call returns.
      auto keep = self;
      keep->_onCancelCallback();
    }
    return Value(true);
  });
  s->onTouch("claim_click", Value(), Value(), [weak](const kelmora::TouchPtr&) {
    if (auto self = weak.lock()) self->claim();
    return Value(true);
  });
  if (w) {
    const Value stages = w->getConfig()["stages"];
    // Limited to the tags the skeleton offers: 12 configured stages fill 10 places, while 6 leave
    // places 7 to 10 for the loop that blanks them. Stages are numbered from 1 here, as in
    // claim().
    const int count = std::min<int>(static_cast<int>(stages.len()), MAX_STAGES);
    for (int i = 1; i <= count; ++i) {
      const Value rewards = stages[i]["rewards"];
      const Value description = rewards["description"];
      // The configured description wins; without one the number of pages in the reward's content
      // is shown instead.
      const std::string reward = !description.isNil() ? description.toString()
                                                      : std::to_string(rewards["content"]["pages"].len());
      _setText("REWARD_NUMBER_" + std::to_string(i), reward);
      _setText("STAGE_" + std::to_string(i), format("STAGE_NUMBER", "Stage ${n}", Value::record({{"n", i}})));
    }
    // Stages the catalogue does not have show nothing rather than their tag names.
    for (int i = count + 1; i <= MAX_STAGES; ++i) {
      _setText("REWARD_NUMBER_" + std::to_string(i), "");
      _setText("STAGE_" + std::to_string(i), "");
    }
  }
  _setStageText();
  _setupInput();
}

// Reads _currentStage, so after a stage change the member has to be updated before this is called.
// A completed wonder has no further requirements, so that heading is emptied.
void PopupWonder::_setStageText() {
  auto w = wonder();
  if (w && w->isCompleted()) {
    _setText("CURRENT_STAGE", format("WONDER_CURRENT_DONE", "Wonder completed!"));
    _setText("REQUIREMENTS", "");
    return;
  }
  _setText("CURRENT_STAGE",
           format("WONDER_CURRENT_STAGE", "Current stage: ${stage}", Value::record({{"stage", _currentStage}})));
  _setText("REQUIREMENTS", format("WONDER_REQUIREMENTS", "Requirements"));
}

// Only fills the list and removes no widgets from it; use _resetInput when some are already there.
// A completed wonder gets no entries at all.
void PopupWonder::_setupInput() {
  _inputItems.clear();
  auto w = wonder();
  if (!w || w->isCompleted() || !_view) return;
  auto list = _view->find(Value("requirements_list")).first;
  for (const auto& [type, slot] : w->getInput()) {
    auto needed = w->getInputTypes().find(type);
    // A type without a required amount gets a limit of 0 and so adds nothing to the total that
    // getTotalProgress divides by.
    const double max = needed == w->getInputTypes().end() ? 0 : needed->second;
    auto item = _createProgressResourceItem(type, slot ? slot->getNumExistingContent() : 0, 1, max);
    if (list) list->add(item);
    _inputItems.push_back({item, max, type});
  }
}

// Replaces the widgets after a stage change. Each old one is taken out of the list before it is
// destroyed, so the list is not left holding a dead panel, and the entries are cleared before the
// new stage's input is read.
void PopupWonder::_resetInput() {
  auto list = _view ? _view->find(Value("requirements_list")).first : nullptr;
  for (auto& entry : _inputItems) {
    if (!entry.item) continue;
    if (list) list->remove(entry.item);
    entry.item->destroy();
  }
  _inputItems.clear();
  _setupInput();
  // Widgets made while the popup shows come in at once.
  if (_viewShowing()) {
    std::weak_ptr<PopupWonder> weak = std::static_pointer_cast<PopupWonder>(kelmora::sharedFrom(static_cast<InfoPopup*>(this)));
    _showProgressItems(_inputItems, [weak] {
      if (auto self = weak.lock()) self->_updateData();
    });
  }
}

// Sums over all types instead of averaging their shares: 30 of 40 and 10 of 60 give 40 / 100 =
// 0.4. A missing slot adds no content but its limit still counts.
double PopupWonder::getTotalProgress() const {
  auto w = wonder();
  if (!w) return 0;
  double content = 0, max = 0;
  for (const auto& entry : _inputItems) {
    auto slot = w->getInput().find(entry.itemType);
    if (slot != w->getInput().end() && slot->second) content += slot->second->getNumExistingContent();
    max += entry.max;
  }
  // The divisor is at least 1, so an empty input gives 0 instead of a division by zero, and a
  // surplus is capped at 1.
  return std::min(content / std::max(max, 1.0), 1.0);
}

void PopupWonder::_playStage() {
  if (auto s = getMainSkeleton()) s->setAnimation(_getStageAnim(), true, STAGE_TRACK);
}

// While "appear" or "disappear" runs on the track, a refresh would replace it or force its time to
// the progress fraction. A missing skeleton counts as busy too, so the refresh is skipped.
bool PopupWonder::_stageAnimationBusy() {
  auto s = getMainSkeleton();
  if (!s) return true;
  const std::string current = s->getCurrentAnimation(STAGE_TRACK);
  return current == "appear" || current == "disappear";
}

void PopupWonder::show(const kelmora::platform::gfx::LayerPtr& layer, const Value& args) {
  InfoPopup::show(layer, args);
  if (!getBuilding()) return;
  std::weak_ptr<PopupWonder> weak = std::static_pointer_cast<PopupWonder>(kelmora::sharedFrom(static_cast<InfoPopup*>(this)));
  _showProgressItems(_inputItems, [weak] {
    if (auto self = weak.lock()) self->_updateData();
  });
  auto s = getMainSkeleton();
  if (!s) return;
  // The callback hands the track over from "appear" to the stage animation. The order inside
  // matters: _updateData returns early as long as "appear" is the current animation, so _playStage
  // has to run first.
  s->setAnimation("appear", kelmora::spine::SpineObject::SequenceCallback([weak](kelmora::spine::SpineObject&, int, int) {
    if (auto self = weak.lock()) {
      self->_playStage();
      self->_updateData();
    }
    return false;
  }), STAGE_TRACK);
}

void PopupWonder::_updateData() {
  if (!_viewShowing() || _stageAnimationBusy()) return;
  auto w = wonder();
  auto s = getMainSkeleton();
  if (!w || !s) return;
  // The stage number does not change when the last delivery arrives, so this check is what
  // switches the animation from "_progress" to "_claim" while the popup is open.
  if (!w->isCompleted() && w->checkState()) _playStage();
  if (w->getStage() != _currentStage) {
    // Stored first, because the animation name and the stage text are both built from it. The
    // input is rebuilt before the progress below is computed, so the fraction and the bars belong
    // to the new stage.
    _currentStage = w->getStage();
    _playStage();
    _resetInput();
    _setStageText();
  }
  // The stage animation doubles as the stage's progress bar.
  s->setForcedTime(STAGE_TRACK, getTotalProgress(), true);
  _updateProgressItems(_inputItems, w->getInput());
}

// Does nothing without a wonder or a player, or while the wonder cannot confirm the upgrade, so a
// press on the claim control before the stage is ready pays nothing.
void PopupWonder::claim() {
  auto w = wonder();
  const auto& player = GameWorld::exists() ? GameWorld::instance().getPlayer() : nullptr;
  if (!w || !player || !w->canConfirmUpgrade()) return;
  // Looked up while the wonder is still on the finished stage; after nextStage() the same
  // expression would give another stage's reward.
  const Value reward = w->getConfig()["stages"][w->getStage()]["rewards"];
  const Value id = reward["id"];
  const double count = reward["count"].asNumber(0);
  if (id == Value("scraps")) {
    player->addScraps(count);
  } else if (id == Value("credits")) {
    player->addCredits(count);
  } else if (id == Value("ship_box") || id == Value("resource_box")) {
    // Both box kinds open the same way and differ only in the kind passed along; the skin comes
    // from the collectables entry for the reward's type.
    const Value kind = id == Value("ship_box") ? Value("wonder_item_reward") : Value("wonder_resource_reward");
    player->openCollectableBox(reward["content"], count, kind, kelmora::config()["collectables"][reward["type"]]["skin"]);
  } else if (id == Value("permanent")) {
    if (const auto& tree = player->getTechTree()) tree->unlockFromReward(reward["tech"].asString(""));
  } else {
    log->warn("The stage's reward", id, "is of no known kind; nothing is paid");
  }
  // Comes after the payment and is reached for an unknown reward id as well, so such a stage is
  // logged and still left behind.
  w->nextStage();
  // The completed text shows at once; the next stage's number, animation and input with the
  // next refresh.
  if (w->isCompleted()) _setStageText();
}

}  // namespace korvane
