/*
 * Runs a story dialog page: a speech box on the left or right with a speaker, spooled text, a
 * voice and a way to continue. createDialog() builds a new view from a config record, while
 * updateText() swaps the page inside the present view. Touches go through next() or pressButton()
 * and end in onClose(), which hands the page to the owner's callback; the box does not close
 * itself. Text and voice are started from animation callbacks, and _serial guards these: each
 * callback keeps the number it was made with and does nothing once the member has moved on.
 */
#include "game/ui/hud/DialogBox.h"

#include <algorithm>
#include <cctype>

#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "kelmora/achievements/AchievementFactories.h"
#include "kelmora/achievements/AchievementService.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/ui/nui/NUI.h"
#include "kelmora/ui/nui/visuals/SkeletonAdapter.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/foundation/system/AudioService.h"
#include "platform/core/Assert.h"

namespace korvane {

using kelmora::Value;
using kelmora::nui::NUI;
using kelmora::spine::SpineObject;

namespace {

kelmora::Logger& log() {
  // Made on first use, so it does not depend on the order in which static objects of different
  // files are set up.
  static kelmora::LoggerHandle handle{"korvane.ui.hud.DialogBox"};
  return *handle;
}

std::string lower(std::string s) {
  // The parameter is unsigned char because std::tolower is undefined for negative values, which a
  // plain char can hold.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::shared_ptr<SpineObject> skeletonOf(const kelmora::nui::PanelPtr& panel) {
  return panel ? kelmora::nui::extendedSkeleton(panel->getSpine()) : nullptr;
}

// The extra entries are written last, so one named "file" or "animations" would replace the value
// given before it. A nil extra adds nothing.
Value spineRecord(const char* file, Value animations, Value extra = Value()) {
  Value spine = Value::record({{"file", file}, {"animations", std::move(animations)}});
  if (auto t = extra.tablePtr()) t->forEach([&](const Value& k, const Value& v) { spine.set(k, v); });
  return spine;
}

// The side is carried by a suffix on the animation names: "appear" becomes "appear_se" on the
// right and "appear_sw" on the left. The button list sits in its own container, 100 up from the
// bottom, and stays empty unless the page has buttons.
Value sideDescription(bool right) {
  const char* sfx = right ? "se" : "sw";
  auto anim = [&](const char* name) { return Value(std::string(name) + "_" + sfx); };
  Value box = Value::record(
      {{"id", "dialog_box"},
       {"size", NUI::ScreenSize()},
       {"flags", NUI::Flags::GlobalIndex},
       {"align", right ? NUI::Align::BottomRight : NUI::Align::BottomLeft},
       {"spine", spineRecord("ui/storyline/storyline_speech.json",
                             Value::record({{"hide", anim("disappear")}, {"idle", anim("idle")}, {"show", anim("appear")}}))}});
  Value list = Value::record({{"id", "button_list"},
                              {"type", "List"},
                              {"direction", NUI::Direction::Horizontal},
                              {"flow", NUI::Flow::Right},
                              {"children", Value::table()}});
  Value container = Value::record({{"id", "list_container"},
                                   {"align", NUI::Align::Bottom},
                                   {"pos", Value::list({0, 100})},
                                   {"children", Value::list({list})}});
  return Value::record({{"id", "ftue_parent"},
                        {"size", NUI::ScreenSize()},
                        {"scaler", NUI::Scaler::UI},
                        {"children", Value::list({box, container})}});
}

}  // namespace

// A speaker has either a figure, which is a skeleton file of its own, or a picture, which is a
// skin of the speech box. "Barbarian1" has neither, so the box keeps the skin it was loaded with.
// The table is static, so the pointers from findActor() stay valid and may be held.
const std::vector<DialogBox::Actor>& DialogBox::Actors() {
  static const std::vector<Actor> actors = {
      {"Captain", "captain.json", nullptr, "cpt_voice", "CAPTAIN", "Captain Jack"},
      {"Cook", "cook.json", nullptr, "cook_voice", "COOK_MALE", "Cook Billy"},
      {"Scientist", "scientist_male.json", nullptr, "scientist_m_voice", "SCIENTIST_MALE", "Scientist Robert"},
      {"Engineer", "engineer_male.json", nullptr, "eng_m_voice", "ENGINEER_MALE", "Engineer Zen"},
      {"Engineer2", "engineer_female.json", nullptr, "eng_f_voice", "ENGINEER_FEMALE", "Engineer Zoey"},
      {"Worker", "worker_female.json", nullptr, "worker_f_voice", "WORKER_FEMALE", "Suzy"},
      {"Worker2", "worker_male.json", nullptr, "worker_m_voice", "WORKER_MALE", "Nick"},
      {"Merchant", "merchant.json", nullptr, "worker_m_voice", "MERCHANT_NAME", "Merchant"},
      {"Info", "info_robot.json", nullptr, "ai_voice", "AI", "AI"},
      {"RogueAI", nullptr, "robot", "ai_voice", "ROGUE_AI", "Rogue AI"},
      {"Bully", nullptr, "bully", "cpt_voice", "BULLY", "Bully"},
      {"Barbarian", nullptr, "barbarian_a", "cook_voice", "BARBARIAN", "Barbarian"},
      {"Barbarian1", nullptr, nullptr, "eng_m_voice", "BARBARIAN_1", "Barbarian"},
      {"Barbarian2", nullptr, "barbarian_b", "cook_voice", "BARBARIAN_2", "Barbarian"},
      {"Barbarian3", nullptr, "barbarian_c", "scientist_m_voice", "BARBARIAN_3", "Barbarian"},
      {"Barbarian4", nullptr, "barbarian_d", "cpt_voice", "BARBARIAN_4", "Barbarian"},
      {"Pirate", nullptr, "pirate_a", "cpt_voice", "PIRATE", "Pirate"},
      {"PirateLieutenant", nullptr, "pirate_b", "cook_voice", "PIRATE_LIEUTENANT", "Pirate Lieutenant"},
      {"BlackBeard", nullptr, "pirate_c", "cook_voice", "BLACKBEARD", "Black Beard"},
  };
  return actors;
}

// The match is exact, upper and lower case included; an unknown key gives null.
const DialogBox::Actor* DialogBox::findActor(const std::string& key) {
  for (const auto& a : Actors()) {
    if (key == a.key) return &a;
  }
  return nullptr;
}

Value DialogBox::SPINES() { return Value::record({{"left", sideDescription(false)}, {"right", sideDescription(true)}}); }

// Returns the members to an empty page but lets go of the view without destroying it, which is
// what hide() does. _serial is not set back.
void DialogBox::initialize() {
  _view.reset();
  _box.reset();
  _config = Value();
  _buttons = Value();
  _confirm = false;
  _idleAnimation.clear();
  _revealed = false;
}

// Only the exact value "right" counts. A page without a side is on the left, in line with the
// default in createDialog().
bool DialogBox::isRight() const { return _config["spine"] == Value("right"); }

std::shared_ptr<SpineObject> DialogBox::getBoxSkeleton() const { return skeletonOf(_box); }

kelmora::nui::PanelPtr DialogBox::find(const std::string& id) const {
  return _view ? _view->find(Value(id)).first : nullptr;
}

void DialogBox::createDialog(const Value& config) {
  _config = config;
  _buttons = config["buttons"];
  _confirm = config["confirm"].truthy();
  const std::string side = config["spine"].asString("left");
  const Value description = SPINES()[side];
  // A side other than "left" or "right" finds no record in SPINES() and stops here. This check and
  // the speaker's come before _view is replaced, so a page that fails them builds no new view.
  if (!KEL_ASSERT(description.isTable(), "No dialog side " + side)) return;
  const Actor* actor = findActor(config["actor"].toString());
  if (!actor) {
    // Pages must name a speaker of the table.
    log().error("No such dialog actor", config["actor"].toString());
    return;
  }
  // Makes the callbacks of an earlier page stale: one made with serial 4 compares it with 5 and
  // returns without writing its text over the new page.
  ++_serial;
  _revealed = false;
  _view = NUI::create(description);
  _box = _view->find(Value("dialog_box")).first;
  auto skeleton = getBoxSkeleton();
  if (!skeleton) return;
  const bool right = isRight();
  skeleton->setString(right ? "NAME_AND_TITLE_SE" : "NAME_AND_TITLE_SW", Value(kelmora::_T(actor->nameKey, actor->name)));
  // The skeleton has a name tag for each side, so the unused one is emptied to show the name once.
  skeleton->setString(right ? "NAME_AND_TITLE_SW" : "NAME_AND_TITLE_SE", Value(""));
  const std::string appear = right ? "appear_se" : "appear_sw";
  const std::string idle = right ? "idle_se" : "idle_sw";
  std::weak_ptr<DialogBox> weak = sharedFrom(this);
  const int serial = _serial;
  // Text and voice wait for the entry animation, and the idle loop follows. The content is read
  // from _config when the callback runs, not when it is made. next() does the same work itself
  // when the player taps earlier.
  skeleton->setAnimation(appear, SpineObject::SequenceCallback([weak, serial, idle](SpineObject& s, int, int) {
    auto self = weak.lock();
    if (!self || self->_serial != serial) return false;
    self->_setTextBubble(self->_config["content"]);
    self->playVoice();
    s.setAnimation(idle, true);
    return false;
  }));
  // A figure is drawn by its own panel, so the box gets the "empty" skin and does not draw a
  // second speaker.
  if (actor->figure) {
    skeleton->setSkin("empty");
    _createAnimatedCharacter(*actor);
  } else if (actor->picture) {
    skeleton->setSkin(actor->picture);
  }
  // Confirm comes before buttons, and buttons before the tap. Even an empty button table counts as
  // buttons, so a page that should continue by a tap has to leave the entry out. The list is read
  // from index 1.
  if (_confirm) {
    _addConfirm();
  } else if (_buttons.isTable()) {
    for (std::size_t i = 1; i <= _buttons.len(); ++i) _createButton(_buttons[static_cast<int>(i)]);
  } else {
    _addTap();
  }
}

// The figure's animations end in "left" or "right", unlike the box's "sw" and "se". It is added to
// the box rather than the view, so it goes with the box. The file is filled in after the record is
// made: "cook.json" becomes "ui/storyline/cook.json".
void DialogBox::_createAnimatedCharacter(const Actor& actor) {
  const bool right = isRight();
  const std::string sfx = right ? "right" : "left";
  Value figure = Value::record(
      {{"id", "animated_character"},
       {"size", Value::list({600, 600})},
       {"align", right ? NUI::Align::BottomRight : NUI::Align::BottomLeft},
       {"spine", spineRecord("", Value::record({{"show", "appear_" + sfx}, {"hide", "disappear_" + sfx}, {"idle", "idle_" + sfx}}),
                             Value::record({{"flags", int(SpineObject::DefaultShowHide)}}))}});
  figure["spine"].set("file", std::string("ui/storyline/") + actor.figure);
  if (_box) _box->add(NUI::create(figure));
}

// Nil empties the bubble without spooling, which updateText() uses between two pages. Otherwise
// the string has to be set before spool(), which lets the letters of that tag appear at
// LETTERS_PER_SECOND.
void DialogBox::_setTextBubble(const Value& content) {
  auto skeleton = getBoxSkeleton();
  if (!skeleton) return;
  if (content.isNil()) {
    skeleton->setString(TEXT_TAG, Value(""));
    return;
  }
  skeleton->setString(TEXT_TAG, content);
  skeleton->spool(TEXT_TAG, LETTERS_PER_SECOND);
}

// Looks the speaker up in the current _config, so after updateText() it is the new page's voice.
// An unknown speaker stays silent.
void DialogBox::playVoice() const {
  if (const Actor* actor = findActor(_config["actor"].toString())) kelmora::AudioService::instance().playSound(actor->voice);
}

void DialogBox::_addTap() {
  _createCancelArea();
  _createTapText();
}

void DialogBox::_addConfirm() { _createConfirmButton(); }

// A screen-sized panel without a skeleton that takes the tap for the whole page. Its priority of
// 20 is below the tap text's 25 and the confirm button's 30. The handler holds the dialog weakly
// and returns true even when the dialog is gone.
void DialogBox::_createCancelArea() {
  if (!_view) return;
  auto area = NUI::create(Value::record({{"id", "cancel_area"},
                                         {"size", NUI::ScreenSize()},
                                         {"priority", 20},
                                         {"flags", NUI::Flags::GlobalIndex}}));
  std::weak_ptr<DialogBox> weak = sharedFrom(this);
  area->onTouch([weak](const kelmora::TouchPtr&) {
    auto self = weak.lock();
    if (!self) return Value(true);
    if (auto s = self->getBoxSkeleton()) self->next(*s, self->_idleAnimation);
    return Value(true);
  });
  _view->add(area);
}

// This is the hint alone; the touch itself is taken by the cancel area, so the two are created
// together by _addTap().
void DialogBox::_createTapText() {
  if (!_view) return;
  const bool right = isRight();
  auto tap = NUI::create(Value::record(
      {{"id", "tap"},
       {"size", Value::list({600, 100})},
       // Over the speaker's figure.
       {"priority", 25},
       {"align", right ? NUI::Align::BottomRight : NUI::Align::BottomLeft},
       {"spine", spineRecord("ui/storyline/storyline_tap_anywhere.json",
                             Value::record({{"show", right ? "appear_se" : "appear_sw"}, {"idle", right ? "idle_se" : "idle_sw"}}),
                             Value::record({{"flags", int(SpineObject::DefaultShow)},
                                            {"tags", Value::record({{"TAP_ANYWHERE_TO_CONTINUE",
                                                                     Value::record({{"string", Value(kelmora::_T("DIALOG_BOX_TAP_TO_CONTINUE",
                                                                                                               "Tap to continue"))}})}})}}))}}));
  _view->add(tap);
}

void DialogBox::_createConfirmButton() {
  if (!_view) return;
  const bool right = isRight();
  // Its centre stands 1260 "ui" units in from the edge on the speaker's side, under the speech
  // bubble; added to the view after it was made, it takes no scaler from it, so it names its own.
  Value touch = Value::record({{"confirm_click", Value::record({{"alpha", "confirm_additive"},
                                                                {"sound", "click"},
                                                                {"expand", Value::list({"confirm_graphic", "confirm_additive",
                                                                                        "confirm_glow", "CONFIRM"})}})}});
  // It shares the id "cancel_area" with the full-screen tap area, so updateTap() can remove
  // whichever of the two is there by one id. The width of 2 * 1260 = 2520, aligned to the edge, is
  // what puts the centre at 1260.
  auto button = NUI::create(Value::record(
      {{"id", "cancel_area"},
       {"size", Value::list({2 * 1260, 300})},
       {"scaler", NUI::Scaler::UI},
       {"priority", 30},
       {"align", right ? NUI::Align::BottomRight : NUI::Align::BottomLeft},
       {"spine", spineRecord("ui/storyline/storyline_confirm.json", Value::record({{"idle", "idle"}, {"show", "appear"}}),
                             Value::record({{"tags", Value::record({{"CONFIRM", Value::record({{"string", Value(kelmora::_T(
                                                                                                    "DIALOG_BOX_CONFIRM", "Got it"))}})}})},
                                            {"touch", touch}}))}}));
  std::weak_ptr<DialogBox> weak = sharedFrom(this);
  if (auto spine = button->getSpine()) {
    spine->onTouch("confirm_click", Value(), Value(), [weak](const kelmora::TouchPtr&) {
      auto self = weak.lock();
      if (!self) return Value(true);
      if (auto s = self->getBoxSkeleton()) self->next(*s, self->_idleAnimation);
      return Value(true);
    });
  }
  _view->add(button);
  // Unlike the tap text, this button's record has no show flag, so its entry animation is started
  // by hand.
  if (auto s = skeletonOf(button)) s->setAnimation("appear", false);
}

// Needs the view's button list and a table as record, and does nothing otherwise. The skin name is
// lowered, so "Green" and "green" pick the same one, and green is the default.
void DialogBox::_createButton(const Value& record) {
  auto list = find("button_list");
  if (!list || !record.isTable()) return;
  const std::string skin = lower(record["skin"].asString("green"));
  Value title = Value::record({{"string", record["title"].isNil() ? Value("") : record["title"]}});
  // The title goes into the tags of all three colours, so it is in place whichever skin is chosen.
  Value tags = Value::record({{"BUTTON_SAND", title}, {"BUTTON_GREEN", title}, {"BUTTON_RED", title},
                              {"SMALL_TEXT", Value::record({{"string", record["title2"].isNil() ? Value("") : record["title2"]}})}});
  Value touch = Value::record({{"button", Value::record({{"alpha", "button_additive"}, {"sound", "click"}})}});
  auto button = NUI::create(Value::record(
      {{"id", record["id"].isNil() ? Value("button_") : record["id"]},
       {"size", Value::list({500, 200})},
       {"priority", 5},
       {"spine", spineRecord("ui/popups/popup_general_button.json", Value::record({{"hide", "disappear"}, {"show", "appear"}}),
                             Value::record({{"scale", 0.8},
                                            {"skin", skin},
                                            {"flags", int(SpineObject::DefaultShowHide)},
                                            {"tags", tags},
                                            {"touch", touch}}))}}));
  std::weak_ptr<DialogBox> weak = sharedFrom(this);
  if (auto spine = button->getSpine()) {
    spine->onTouch("button", Value(), Value(), [weak, record](const kelmora::TouchPtr&) {
      if (auto self = weak.lock()) self->pressButton(record);
      return Value(true);
    });
  }
  list->add(button);
  // A missing "lines" counts as 1. From 2 on, the layout with the small second text loops on track
  // 2, so it does not take the place of the animation on track 1.
  if (record["lines"].asNumber(1) > 1) {
    if (auto s = skeletonOf(button)) s->setAnimation("small_text", true, 2);
  }
}

// The effects come before onClose(), because the callback may put up another page or hide the box.
// The order is reward, skipped step, triggers, close. Each part is optional, so a button with an
// empty record just closes.
void DialogBox::pressButton(const Value& record) {
  auto& quests = kelmora::AchievementService::instance();
  if (!record["reward"].isNil()) {
    if (const auto& factory = quests.getRewardFactory()) {
      if (auto reward = factory->createReward(record["reward"])) reward->claim();
    }
  }
  if (record["skip"].truthy()) quests.skipStep();
  if (auto t = record["triggers"].tablePtr()) {
    // Without a world there is no player, and the triggers are passed over while the page still
    // closes. The names are the values of the table, not its keys; values that are not strings are
    // skipped.
    const auto& player = GameWorld::exists() ? GameWorld::instance().getPlayer() : nullptr;
    t->forEach([&](const Value&, const Value& name) {
      if (player && name.isString()) player->setPermanentTrigger(name.asString(), true);
    });
  }
  onClose();
}

// The first tap completes the text and a later one closes the page. _revealed remembers that first
// tap, so the next goes on to onClose() even if the skeleton still reports hidden letters. Nothing
// happens while the view is not showing.
void DialogBox::next(SpineObject& skeleton, const std::string& idleAnimation) {
  if (!_view || !_view->isShowing()) return;
  if (!skeleton.isTextRevealed(TEXT_TAG) && !_revealed) {
    _revealed = true;
    const std::string idle = isRight() ? "idle_se" : "idle_sw";
    // A tap during the entry comes before the callback that writes the text, so the text and the
    // voice are started here. Raising _serial keeps that callback from doing it again: it was made
    // with 5, finds 6 and returns. The text has to be set before revealTextBox() below, or there
    // would be nothing to reveal.
    if (skeleton.getCurrentAnimation(1) != idle) {
      // The entry animation still runs: jump to its end pose and loop the idle one.
      ++_serial;
      _setTextBubble(_config["content"]);
      playVoice();
      skeleton.setForcedTime(1, DefaultAppearTime);
      skeleton.setToSetupPose();
      skeleton.setAnimation(idle, true);
      _idleAnimation = idle;
    }
    skeleton.revealTextBox(TEXT_TAG);
    return;
  }
  (void)idleAnimation;
  onClose();
}

void DialogBox::onClose() {
  // The callback may replace this page or hide the box: it gets its own copy of the page.
  const Value page = _config;
  if (_onClose) {
    // Called through a copy, so the function stays alive while it runs even if it sets another
    // _onClose.
    auto callback = _onClose;
    callback(page);
  }
}

// Repeats until no panel with the id is left, so duplicates go too. The loop ends because removal
// from the parent takes the panel out of the next find(); the id must therefore belong to a panel
// inside the view, not to the view itself.
void DialogBox::removeById(const std::string& id) {
  if (!_view) return;
  while (auto panel = _view->find(Value(id)).first) {
    if (auto parent = panel->getParent()) parent->remove(panel);
    panel->destroy();
  }
}

// Changes the way to continue from the previous page's to the current one's, so _confirm must
// already hold the new value. A confirm page gets a new button even after another confirm page,
// since removing "cancel_area" takes the old one away.
void DialogBox::updateTap(const Value& previous) {
  const bool wasConfirm = previous["confirm"].truthy();
  if (_confirm) {
    removeById("tap");
    removeById("cancel_area");
    _addConfirm();
  } else if (!wasConfirm) {
    if (auto tap = find("tap")) {
      // From tap to tap the hint is kept, and hiding and showing it plays its entry again for the
      // new page.
      tap->hide();
      tap->show();
    } else {
      _createTapText();
    }
    if (!find("cancel_area")) _createCancelArea();
  } else {
    // The confirm button has to go first. It answers to the same id as the tap area, and left in
    // place it would stay above the area with its higher priority.
    removeById("cancel_area");
    _addTap();
  }
}

// Replaces the content, the voice and the way to continue inside the present view. The name, the
// figure and the box's side stay as createDialog() made them, so a page with another speaker or
// side needs createDialog().
void DialogBox::updateText(const Value& config) {
  // Kept before _config is overwritten, because updateTap() has to know whether the last page had
  // a confirm button.
  const Value previous = _config;
  _config = config;
  _buttons = config["buttons"];
  _confirm = config["confirm"].truthy();
  auto skeleton = getBoxSkeleton();
  if (!skeleton) return;
  const bool right = isRight();
  const std::string disappear = right ? "text_disappear_se" : "text_disappear_sw";
  const std::string appear = right ? "text_appear_se" : "text_appear_sw";
  // Stops the old text's spooling, so its letters do not run on while the bubble changes.
  skeleton->clearSpoolActions();
  const int serial = ++_serial;
  std::weak_ptr<DialogBox> weak = sharedFrom(this);
  // Two steps: when the disappear callback runs, the bubble is emptied and the appear animation
  // starts on track 2; its callback then writes the new content and plays the voice. Both compare
  // the serial, so a further updateText() or a hide() in between ends the chain at its next step.
  skeleton->setAnimation(disappear, SpineObject::SequenceCallback([weak, serial, appear](SpineObject& s, int, int) {
    auto self = weak.lock();
    if (!self || self->_serial != serial) return false;
    self->_setTextBubble(Value());
    s.setAnimation(appear, SpineObject::SequenceCallback([weak, serial](SpineObject&, int, int) {
      auto self = weak.lock();
      if (!self || self->_serial != serial) return false;
      self->_setTextBubble(self->_config["content"]);
      self->playVoice();
      return false;
    }), 2);
    return false;
  }));
  updateTap(previous);
}

// Raising _serial first turns pending animation callbacks into no-ops before the view they belong
// to is destroyed. It may be called without a view. _config stays, so the last page can still be
// read after hiding.
void DialogBox::hide() {
  ++_serial;
  if (_view) _view->destroy();
  _view.reset();
  _box.reset();
  _idleAnimation.clear();
}

}  // namespace korvane
