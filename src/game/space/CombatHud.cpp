/*
 * Builds the battle overlay's panel tree once, on first use, then keeps feeding it text,
 * animations and stars and turns its button presses into calls on the current battle. Text goes
 * from setTitle, setTime and setPvp through setText into the top skeleton's tags, while events
 * reach updateStars through handleEvent. The battle is held weakly and looked up at each press, so
 * setCombat can swap it under the same buttons. setCombat has to come before show(), which picks
 * the PvP or PvE look from it. For a replay, setPvp has to come after show(), which hides the
 * replay controls and may bring the pause button back.
 */
#include "game/space/CombatHud.h"

#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/space/CampaignMissionController.h"
#include "game/space/CombatController.h"
#include "kelmora/achievements/AchievementService.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/system/Analytics.h"
#include "kelmora/foundation/system/AudioService.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/render/system/RenderService.h"
#include "kelmora/ui/nui/NUI.h"
#include "kelmora/ui/nui/visuals/SkeletonAdapter.h"

namespace korvane {

using kelmora::Value;
using kelmora::nui::NUI;

namespace {
kelmora::LoggerHandle log("korvane.ui.hud.CombatHud");

// Touch regions (region, its highlight), each clicking when pressed.
Value press(const std::vector<std::pair<const char*, const char*>>& regions) {
  // The pair {"pause", "pause_additive"} becomes a "pause" entry whose alpha names the highlight
  // and whose expand list holds both names.
  Value touch = Value::table();
  for (const auto& [region, highlight] : regions) {
    touch.set(region, Value::record({{"alpha", highlight}, {"expand", Value::list({region, highlight})}, {"sound", "click"}}));
  }
  return touch;
}

// Null for a missing panel, so callers test the result instead of the panel.
std::shared_ptr<kelmora::spine::SpineObject> skeleton(const kelmora::nui::PanelPtr& panel) {
  return panel ? kelmora::nui::extendedSkeleton(panel->getSpine()) : nullptr;
}

// A missing panel, skeleton or animation is skipped silently, so callers name clips without
// checking the art first.
void play(const kelmora::nui::PanelPtr& panel, const std::string& animation, bool loop, int track) {
  if (auto s = skeleton(panel); s && s->hasAnimation(animation)) s->setAnimation(animation, loop, track);
}

// With no player loaded this is false, so show() treats the battle as the first one: skip button
// added, pause hidden.
bool hasFirstFight() {
  const auto& player = GameWorld::instance().getPlayer();
  return player && player->getPermanentTrigger(CombatHud::TRIGGER_FIRST_FIGHT).truthy();
}

Value localized(const char* key, const char* fallback) { return Value(kelmora::_T(key, fallback)->toString()); }
}  // namespace

CombatHud::CombatHud() : _layer(kelmora::RenderService::instance().createLayer("HUD")) {}

// The event service is given this object's own pointer to remove, so a HUD destroyed while still
// showing has to unregister here.
CombatHud::~CombatHud() {
  if (_registered) kelmora::Events::instance().removeEventHandler(this);
}

std::string CombatHud::plainText(const std::string& text) {
  // The text box reads "<...>" of plain ASCII as markup; a zero-width space after each "<" keeps
  // the tag from being one and shows nothing of its own.
  std::string out;
  // The input's size is only the least needed: each "<" adds three bytes, so "<b>" grows from 3
  // bytes to 6.
  out.reserve(text.size());
  for (char c : text) {
    out.push_back(c);
    // Going byte by byte can't split a character, because in UTF-8 the byte of "<" never occurs
    // inside a longer sequence.
    if (c == '<') out += "\xE2\x80\x8B";
  }
  return out;
}

// Runs once, from show() or from whichever setter comes first. The HUD must already be owned by a
// shared_ptr, since wire() calls shared_from_this().
void CombatHud::build() {
  // These are the tags setTitle, setTime and setPvp write through setText; a name changed here
  // must change there too. They start blank.
  const Value tags = Value::record(
      {{"TITLE", ""}, {"TIME", ""}, {"ENEMY_NAME", ""}, {"ENEMY_LEVEL", ""}, {"LEADERBOARD_RANKING", ""}});
  // The ids are looked up again below to fill the panel members. skip_container starts empty and
  // has the size of the button addSkipButton puts in it.
  const Value children = Value::list({
      Value::record({{"id", "skip_container"}, {"align", NUI::Align::BottomLeft}, {"size", Value::list({500, 200})}}),
      Value::record({{"id", "pause"},
                     {"align", NUI::Align::TopLeft},
                     {"size", Value::list({300, 300})},
                     {"spine", Value::record({{"file", "ui/main_screen/pause.json"}, {"touch", press({{"pause", "pause_additive"}})}})}}),
      Value::record({{"id", "top_hud"},
                     {"align", NUI::Align::Top},
                     {"size", Value::list({300, 300})},
                     {"spine", Value::record({{"file", "ui/multiplayer/combat.json"}, {"tags", tags}})}}),
      Value::record({{"id", "replay_controls"},
                     {"align", NUI::Align::Right},
                     {"size", Value::list({300, 800})},
                     {"spine", Value::record({{"file", "ui/multiplayer/replay_controls.json"},
                                              {"touch", press({{"close_button", "close_additive"},
                                                                        {"1x_click", "1x_additive"},
                                                                        {"2x_click", "2x_additive"},
                                                                        {"4x_click", "4x_additive"}})}})}}),
  });
  _panel = NUI::create(Value::record({{"size", NUI::ScreenSize()}, {"scaler", NUI::Scaler::UI}, {"children", children}}));
  _skipContainer = _panel->find(Value("skip_container")).first;
  _pause = _panel->find(Value("pause")).first;
  _topHud = _panel->find(Value("top_hud")).first;
  _replayControls = _panel->find(Value("replay_controls")).first;
  wire();
}

void CombatHud::wire() {
  // The HUD owns the panels and the panels' spines keep these callbacks; a shared pointer captured
  // in them would close a cycle and keep the HUD alive for good.
  std::weak_ptr<CombatHud> weak = std::static_pointer_cast<CombatHud>(shared_from_this());
  if (_pause && _pause->getSpine()) {
    _pause->getSpine()->onTouch("pause", Value(), Value(), [weak](const kelmora::TouchPtr&) {
      if (auto self = weak.lock(); self && self->combat()) self->combat()->pause();
      return Value(true);
    });
  }
  // The pause button is wired before this return, so it works even when the replay controls failed
  // to load.
  if (!_replayControls || !_replayControls->getSpine()) return;
  _replayControls->getSpine()->onTouch("close_button", Value(), Value(), [weak](const kelmora::TouchPtr&) {
    if (auto self = weak.lock(); self && self->combat()) self->combat()->finishCombat();
    return Value(true);
  });
  // Speed 2 gives "2x", hence the region "2x_click" and the animation "pressed_2x". The regions
  // listed in build() have to follow the same pattern.
  for (int speed : {1, 2, 4}) {
    const std::string n = std::to_string(speed) + "x";
    _replayControls->getSpine()->onTouch(n + "_click", Value(), Value(), [weak, speed, n](const kelmora::TouchPtr&) {
      auto self = weak.lock();
      if (!self) return Value(true);
      if (auto c = self->combat()) c->setReplaySpeed(speed);
      // Track 2 leaves the "appear" clip that setPvp starts on track 1 undisturbed.
      play(self->_replayControls, "pressed_" + n, false, 2);
      return Value(true);
    });
  }
}

void CombatHud::show() {
  if (!_panel) build();
  _panel->show(_layer);
  // Set before addSkipButton runs, because that reads it to decide whether to show the new button.
  _showing = true;
  play(_topHud, "appear", false, 1);
  auto c = combat();
  // No battle, or one already gone, gets the PvE look.
  if (c && c->isPVP()) {
    play(_topHud, "state_pvp", false, 2);
  } else {
    // The state sits on track 2 and the stars start on track 3, where awarded_1 later takes the
    // place of star_0.
    play(_topHud, "state_pve", false, 2);
    play(_topHud, "star_0", false, 3);
  }
  // The tree outlives the battle, so an unpressed button from the last one may still be here; left
  // in place, it would share the id "button" with the new one.
  if (auto old = getSkipButton()) {
    _skipContainer->remove(old);
    old->destroy();
  }
  if (!hasFirstFight()) addSkipButton();
  // updateStars only counts upwards, so without this reset a battle would award nothing until it
  // beat the previous battle's rating.
  _numStars = 0;
  updateStars();
  if (_pause) {
    if (hasFirstFight()) _pause->show(_layer);
    else _pause->hide();
  }
  if (_replayControls) _replayControls->hide();
  // The flag keeps a second show() without a hide() between from registering the handler twice.
  if (!_registered) _registered = kelmora::Events::instance().addEventHandler(
                        std::dynamic_pointer_cast<kelmora::EventHandler>(shared_from_this()));
}

// The tree and the star count stay as they are; only the event handler goes, so no star is awarded
// on a hidden HUD.
void CombatHud::hide() {
  if (_panel) _panel->hide();
  _showing = false;
  if (_registered) kelmora::Events::instance().removeEventHandler(this);
  _registered = false;
}

// Null before the tree is built and whenever no skip button has been added.
kelmora::nui::PanelPtr CombatHud::getSkipButton() const {
  return _skipContainer ? _skipContainer->find(Value("button")).first : nullptr;
}

void CombatHud::addSkipButton() {
  // The same text goes into all three colour tags below, so the label doesn't depend on the skin
  // chosen.
  const Value title = localized("SKIP_AUTOCOMPLETE", "Autocomplete");
  auto button = NUI::create(Value::record(
      {{"id", "button"},
       {"size", Value::list({500, 200})},
       {"scaler", NUI::Scaler::VerticalUI},
       {"priority", 5},
       {"spine", Value::record({{"file", "ui/popups/popup_general_button.json"},
                                {"scale", 0.8},
                                {"skin", "green"},
                                {"flags", int(kelmora::spine::SpineObject::DefaultShowHide)},
                                {"animations", Value::record({{"show", "appear"}, {"hide", "disappear"}})},
                                {"tags", Value::record({{"SMALL_TEXT", ""},
                                                        {"BUTTON_SAND", title},
                                                        {"BUTTON_GREEN", title},
                                                        {"BUTTON_RED", title}})},
                                {"touch", Value::record({{"button", Value::record({{"alpha", "button_additive"},
                                                                                   {"expand", Value::list({"button", "button_additive"})},
                                                                                   {"sound", "click"}})}})}})}}));
  _skipContainer->add(button);
  // The panel's own show() has already run when show() adds the button, so the button gets a call
  // of its own.
  if (_showing) button->show(_layer);
  std::weak_ptr<CombatHud> weak = std::static_pointer_cast<CombatHud>(shared_from_this());
  if (button->getSpine()) {
    button->getSpine()->onTouch("button", Value(), Value(), [weak](const kelmora::TouchPtr&) {
      if (auto self = weak.lock()) self->onSkip();
      return Value(true);
    });
  }
}

void CombatHud::onSkip() {
  if (auto button = getSkipButton()) {
    // Out of the tree at once, so getSkipButton finds nothing from here on; the copy in the lambda
    // keeps the button alive until it is destroyed.
    _skipContainer->remove(button);
    // The touch that pressed it is still being handled: the panel goes after it.
    kelmora::Engine::get().after(0, [button] { button->destroy(); });
  }
  // The tutorial step and the analytics event go through even if the battle has already ended;
  // only the retreat needs one.
  kelmora::AchievementService::instance().skipStep();
  kelmora::Analytics::instance().sendByConfig(kelmora::config()["misc"]["analytics"]["skipped_first_battle"]);
  if (auto c = combat()) c->retreat(true);
}

// Does nothing when the top panel has no skeleton, so the text is dropped and not kept for later.
void CombatHud::setText(const char* tag, const Value& text) {
  if (auto s = skeleton(_topHud)) s->setString(tag, text);
}

// Builds the tree if need be, so a title set before the first show() isn't lost.
void CombatHud::setTitle(const Value& text) {
  if (!_panel) build();
  setText("TITLE", text);
}

void CombatHud::setTime(const Value& text) {
  if (!_panel) build();
  setText("TIME", text);
}

void CombatHud::setPvp(const Value& record) {
  if (!_panel) build();
  const bool replay = !record["replay"].isNil();
  const Value who = replay ? record["attacker"] : record["defender"];
  // Missing or mistyped fields are written as empty text, which clears what the previous opponent
  // left in the tags.
  setText("ENEMY_NAME", Value(who["name"].isString() ? plainText(who["name"].asString()) : std::string()));
  setText("ENEMY_LEVEL", who["level"].isNumber() ? Value(who["level"].toString()) : Value(""));
  const Value rank = who["leaderboard"];
  // Rank 0 reads "Unranked", rank 12 reads "12", and a missing rank leaves the tag blank.
  if (rank.isNumber() && rank.asNumber() == 0) setText("LEADERBOARD_RANKING", localized("UNRANKED", "Unranked"));
  else setText("LEADERBOARD_RANKING", rank.isNumber() ? Value(rank.toString()) : Value(""));
  // Outside a replay the pause button and the controls stay as show() left them.
  if (replay) {
    if (_replayControls) {
      _replayControls->show(_layer);
      play(_replayControls, "appear", false, 1);
    }
    if (_pause) _pause->hide();
  }
}

void CombatHud::updateStars() {
  const auto& campaign = GameWorld::instance().getCampaignMissionController();
  if (!campaign || !campaign->isDoingMission()) return;
  // The art has three stars, so a rating of 5 counts as 3 and a negative one as 0.
  const int rating = std::clamp(campaign->getMissionRating(), 0, 3);
  if (rating <= _numStars) return;
  // Going from 1 star to 3 plays awarded_2 on track 4 and awarded_3 on track 5, with a sound for
  // each. Separate tracks let the stars stay up together.
  for (int i = _numStars + 1; i <= rating; ++i) {
    play(_topHud, "awarded_" + std::to_string(i), false, i + 2);
    kelmora::AudioService::instance().playSound("hud_star_appear");
  }
  _numStars = rating;
}

// Any event prompts a fresh look at the rating, whatever its name; updateStars returns early when
// nothing has risen.
void CombatHud::handleEvent(const std::string&, const kelmora::Args&) { updateStars(); }

// A hidden HUD declines touches, leaving them to whatever else handles input.
bool CombatHud::handleTouch(const kelmora::TouchPtr& touch) { return _panel && _showing && _panel->handleTouch(touch); }

}  // namespace korvane
