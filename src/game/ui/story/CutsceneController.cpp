/*
 * Runs a cutscene as a small state machine over a list of stage records. setCutsceneData() covers
 * the screen, startCutscene() shows the first stage, and advanceCutscene() moves on until
 * endCutscene() fades out, removes the view and clears the state. Animation ends, delays and taps
 * arrive later through callbacks, so each carries the stage serial it was made under and does
 * nothing once that has changed. A weak reference to _alive likewise stops callbacks that outlive
 * the controller.
 */
#include "game/ui/story/CutsceneController.h"

#include "game/core/GameWorld.h"
#include "game/ui/story/TutorialWrapper.h"
#include "game/core/SpaceScreens.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/ui/nui/NUI.h"
#include "kelmora/ui/nui/panels/Panel.h"
#include "kelmora/ui/nui/visuals/SkeletonAdapter.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/foundation/tools/ToolHelpers.h"
#include "kelmora/foundation/touches/TouchInputService.h"
#include "platform/core/Switches.h"
#include "game/ui/WindowController.h"

namespace korvane {

using kelmora::Value;
using kelmora::nui::NUI;
using kelmora::spine::SpineObject;

namespace {

kelmora::LoggerHandle log_{"korvane.game.CutsceneController"};

// The table is created on first use, so a callback may be registered during static initialisation
// in any other source file.
std::map<std::string, CutsceneController::AnimationCallback>& callbacks() {
  static std::map<std::string, CutsceneController::AnimationCallback> table;
  return table;
}

// Null while no game root exists; callers test it, so the controller can run or be torn down
// without a world.
GameWorld* game() { return GameWorld::exists() ? &GameWorld::instance() : nullptr; }

void touches(bool on) { kelmora::TouchInputService::instance().setHandleTouches(on); }

void worldRendering(bool on) {
  if (auto* g = game()) g->setWorldRendering(on);
}

const std::shared_ptr<WindowController>* windowStack() {
  auto* g = game();
  if (!g || !g->getWindowController()) return nullptr;
  return &g->getWindowController();
}

}  // namespace

void CutsceneController::registerAnimationCallback(const std::string& name, AnimationCallback callback) {
  callbacks()[name] = std::move(callback);
}

// The pointer leads into a std::map node, so later registrations under other names leave it valid.
// Registering the same name again replaces the function behind it.
const CutsceneController::AnimationCallback* CutsceneController::findAnimationCallback(const std::string& name) {
  auto it = callbacks().find(name);
  return it == callbacks().end() ? nullptr : &it->second;
}

CutsceneController::~CutsceneController() {
  cancelPendingFade();
  if (_advanceTimer) _advanceTimer->cancel();
  if (_listening) kelmora::Events::instance().removeEventHandler(this);
}

Value CutsceneController::stagesOf(const std::string& name) {
  const Value stages = kelmora::config()["cutscenes"][name];
  if (!stages.isTable()) {
    log_->error("No such cutscene", name);
    return Value();
  }
  return stages;
}

std::shared_ptr<SpineObject> CutsceneController::getSkeleton() const {
  return _view ? kelmora::nui::extendedSkeleton(_view->getSpine()) : nullptr;
}

// Repeated calls with the same value do nothing, so starting one cutscene over another does not
// register the handler twice.
void CutsceneController::listen(bool on) {
  if (on == _listening) return;
  _listening = on;
  auto& events = kelmora::Events::instance();
  if (on) {
    // Needs the controller to be owned by a shared_ptr already.
    events.addEventHandler(std::static_pointer_cast<kelmora::EventHandler>(sharedFrom(this)));
  } else {
    events.removeEventHandler(this);
  }
}

void CutsceneController::setCutsceneData(const Value& stages) {
  if (!stages.isTable() || stages.len() == 0) return;
  // Dialogues are set aside before the first stage can add its own conversation to the same
  // wrapper.
  if (auto* g = game(); g && g->getTutorialWrapper()) g->getTutorialWrapper()->stashDialogs();
  _stages = stages;
  // Set before the fade, so isPlaying() is already true while the screen darkens. From idle,
  // _advanceEvent is still empty then, and handleEvent() ignores what arrives before the first
  // stage is shown.
  _index = 1;
  listen(true);
  if (stages[1]["not_fade_in"].truthy()) {
    startCutscene();
  } else {
    std::weak_ptr<bool> alive = _alive;
    fadeThen(1, [this, alive] {
      // The cutscene may have been cleared during the fade; without a stage list there is nothing
      // to start.
      if (alive.lock() && isPlaying()) startCutscene();
    });
  }
}

void CutsceneController::startCutscene() {
  // The world stops drawing only now, after the fade has covered it, unless the first stage asked
  // for no fade.
  worldRendering(false);
  displayCutscene();
  kelmora::Events::instance().fire(EVENTS::CUTSCENE_STARTED);
  fadeIn();
}

void CutsceneController::displayCutscene() {
  if (!_stages.isTable()) return;
  _stage = _stages[_index];
  ++_stageSerial;
  // A delay of the stage that was left must not advance this one.
  if (_advanceTimer) _advanceTimer->cancel();
  _advanceTimer.reset();
  _advanceEvent = _stage["required_event"].asString(TutorialWrapper::SPEECH_POPUP_TASK_COMPLETE);
  // Off first, then on again below for a conversation or a tap region. A stage that moves on by
  // animation or delay alone keeps touches off.
  touches(false);
  const Value view = _stage["view"];
  // A stage with no view, or with the description already shown, keeps the current panel and its
  // skeleton.
  if (view.isTable() && view != _viewDescription) _setupView(view);

  const int serial = _stageSerial;
  std::weak_ptr<bool> alive = _alive;
  const Value animation = _stage["animation"];
  if (animation.isTable()) {
    SpineObject::SequenceCallback end;
    // A named callback takes precedence over advance_on_animation_end: the stage then needs an
    // event, delay or tap to move on. An unknown name leaves `end` empty, so the animation loops.
    if (animation["callback"].isString()) {
      const std::string name = animation["callback"].asString();
      if (const auto* fn = findAnimationCallback(name)) {
        auto call = *fn;
        end = [call](SpineObject&, int, int) {
          call();
          return false;
        };
      } else {
        log_->error("No such cutscene animation callback", name);
      }
    } else if (_stage["advance_on_animation_end"].truthy()) {
      end = [this, alive, serial](SpineObject&, int, int) {
        if (alive.lock() && serial == _stageSerial) advanceCutscene();
        return false;
      };
    }
    const int track = animation["track"].asInt(1);
    if (auto skeleton = getSkeleton()) {
      const std::string name = animation["name"].asString("");
      // An animation with neither loop nor end callback loops.
      if (animation["loop"].truthy() || !end) {
        skeleton->setAnimation(name, true, track);
      } else {
        skeleton->setAnimation(name, end, track);
      }
    }
  }
  // A delay may run beside the other triggers, and the first to fire wins. If the animation end
  // and the delay both hold serial 5, the one that comes first raises it to 6 and the other fails
  // its check.
  if (_stage["animation_advance_time"].isNumber()) {
    _advanceTimer = kelmora::_::performAfterDelay(_stage["animation_advance_time"].asNumber(), [this, alive, serial] {
      if (alive.lock() && serial == _stageSerial) advanceCutscene();
    });
  }
  if (auto* g = game()) g->performHapticFeedback(2);
  const Value conversation = _stage["conversation"];
  if (conversation.isTable()) {
    if (auto* g = game(); g && g->getTutorialWrapper()) {
      g->getTutorialWrapper()->addDialog(conversation, Value(1));
      g->getTutorialWrapper()->setTimer(0);
    }
    touches(true);
  }
  if (_stage["advance_on_click"].isString()) {
    if (auto spine = _view ? _view->getSpine() : nullptr) {
      // Nothing here takes the handler off again, so when the next stage keeps this view, the
      // serial check is what stops an old region from advancing it.
      spine->onTouch(_stage["advance_on_click"].asString(), Value(), Value(), [this, alive, serial](const kelmora::TouchPtr&) {
        if (alive.lock() && serial == _stageSerial) advanceCutscene();
        return Value(true);
      });
    }
    touches(true);
  }
}

void CutsceneController::advanceCutscene() {
  if (!_stages.isTable()) return;
  ++_index;
  // The index is 1-based: with three stages, advancing from 3 gives 4 and ends the cutscene. The
  // debug switch ends it at the first advance, so the first stage is still displayed.
  if (_index > static_cast<int>(_stages.len()) ||
      (kelmora::Switches::debug() && kelmora::Switches::isSet("_SKIP_CUTSCENES"))) {
    endCutscene();
  } else {
    displayCutscene();
  }
  // Sent after the new stage is up, and also after the last one, where CUTSCENE_ENDED has already
  // gone out.
  kelmora::Events::instance().fire(EVENTS::CUTSCENE_ADVANCED);
}

void CutsceneController::endCutscene() {
  // Makes the last stage's callbacks stale during the closing fade, while its view is still on
  // screen.
  ++_stageSerial;
  if (_advanceTimer) _advanceTimer->cancel();
  _advanceTimer.reset();
  // Listeners hear this before the fade, with the view and stage list still in place.
  kelmora::Events::instance().fire(EVENTS::CUTSCENE_ENDED);
  listen(false);
  std::weak_ptr<bool> alive = _alive;
  auto stages = _stages;
  fadeThen(1, [this, alive, stages] {
    if (!alive.lock()) return;
    // A cutscene started meanwhile owns the view now.
    if (_stages != stages) return;
    if (const auto* windows = windowStack(); windows && _view) (*windows)->remove(_view);
    if (_view) _view->destroy();
    worldRendering(true);
    fadeIn();
    // Cleared before the stashed dialogues return, so isPlaying() is already false when they do.
    _clear();
    if (auto* g = game(); g && g->getTutorialWrapper()) g->getTutorialWrapper()->unstashDialogs();
  });
}

void CutsceneController::kill() {
  if (!_view) return;
  listen(false);
  // A waiting fade is dropped too, or its continuation could still run after the view is gone.
  cancelPendingFade();
  if (_advanceTimer) _advanceTimer->cancel();
  _advanceTimer.reset();
  if (const auto* windows = windowStack()) (*windows)->remove(_view);
  _view->destroy();
  worldRendering(true);
  _clear();
}

void CutsceneController::handleEvent(const std::string& event, const kelmora::Args&) {
  if (_stages.isTable() && !_advanceEvent.empty() && event == _advanceEvent) advanceCutscene();
}

// Expects the caller to have cancelled the timer and destroyed the view. Emptying _stages is what
// turns isPlaying() false.
void CutsceneController::_clear() {
  ++_stageSerial;
  _view.reset();
  _stages = Value();
  _index = 0;
  _stage = Value();
  _advanceEvent.clear();
  _viewDescription = Value();
}

std::shared_ptr<kelmora::nui::Panel> CutsceneController::_createLayout(const Value& description) {
  Value d = description;
  // Data files cannot name the screen-size record; a view without a size fills the screen.
  if (d["size"].isNil()) {
    // A one-level copy, so the size is not written into the configuration's own table.
    d = Value::table();
    description.tablePtr()->forEach([&](const Value& k, const Value& v) { d.set(k, v); });
    d.set("size", NUI::ScreenSize());
  }
  return NUI::create(d);
}

void CutsceneController::_setupView(const Value& description) {
  const auto* windows = windowStack();
  if (_view) {
    if (windows) (*windows)->remove(_view);
    _view->destroy();
  }
  // Keeps the description as the stage gave it, not the copy with a size added, because
  // displayCutscene() compares the next stage's view with it.
  _viewDescription = description;
  _view = _createLayout(description);
  if (windows && _view) (*windows)->push(_view);
}

// Only one fade can be waiting: a new request replaces it and drops its continuation. With no
// overlay, `then` runs before this returns, so callers must have their state ready first.
void CutsceneController::fadeThen(double alpha, std::function<void()> then) {
  cancelPendingFade();
  auto* g = game();
  auto* space = g ? g->getSpaceScreens() : nullptr;
  if (!space) {
    if (then) then();
    return;
  }
  if (space->setTargetAlpha(alpha, then)) return;
  // The overlay is busy with an earlier fade: ask again each frame until it takes this one.
  std::weak_ptr<bool> alive = _alive;
  _fadeRetry = kelmora::Engine::get().addFrameCallback([this, alive, alpha, then](double) {
    if (!alive.lock()) return;
    auto* g = game();
    auto* space = g ? g->getSpaceScreens() : nullptr;
    // If the overlay has disappeared meanwhile, the wait ends and `then` runs without a fade, so
    // the cutscene does not hang.
    if (!space || space->setTargetAlpha(alpha, then)) {
      cancelPendingFade();
      if (!space && then) then();
    }
  });
}

void CutsceneController::fadeIn() { fadeThen(0, {}); }

void CutsceneController::cancelPendingFade() {
  if (_fadeRetry) kelmora::Engine::get().removeFrameCallback(_fadeRetry);
  _fadeRetry = 0;
}

}  // namespace korvane
