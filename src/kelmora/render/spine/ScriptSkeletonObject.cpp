/*
 * Plays a skeleton through an AnimationState that this object advances itself. _startAnimation()
 * starts a task that calls update() each frame; update() applies the frame and fps limits and
 * hands the time to _update(), which moves the animation, poses the skeleton and deals with the
 * end of an unlooped animation. The skeleton comes from the deck service, built with options that
 * include the owner's touch actions merged with the highlighting defaults. Most methods do nothing
 * until initSkeleton() has produced a skeleton, and deferred callbacks hold the object weakly.
 */
#include "kelmora/render/spine/ScriptSkeletonObject.h"

#include "kelmora/foundation/config/Config.h"
#include "kelmora/render/spine/RuntimeHooks.h"
#include "kelmora/foundation/system/AudioService.h"
#include "kelmora/render/system/DeckService.h"
#include "kelmora/render/system/DeckServiceSkeletons.h"
#include "kelmora/render/system/Unpacker.h"
#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/gfx/TextBox.h"

namespace kelmora::spine {

ScriptSkeletonObject::ScriptSkeletonObject(platform::gfx::LayerPtr layer_, const Value& settings_, Value actions_,
                                           Value animationCallbacks_)
    : SkeletonObject(std::move(layer_), settings_, std::move(actions_), std::move(animationCallbacks_)) {
  Value f = spine()["fps"];
  if (f.isNumber()) fps = f.asNumber();
}

ScriptSkeletonObject::~ScriptSkeletonObject() {
  // The task holds the object only weakly, so it may outlive it; stopping it here ends it without
  // waiting for its next turn.
  if (task_) task_->stop();
}

void ScriptSkeletonObject::initSkeleton() {
  std::string file = spine()["file"].asString("");
  skeleton = DeckService::instance().skeletons().spineSkeleton(file, layer, skeletonOptions());
  // Returning here skips both the animation state and the base's setup, so later calls end at
  // their null checks.
  if (!skeleton) {
    slog_->error("No skeleton for", file, "- the object stays empty");
    return;
  }
  ::spine::Error err;
  animationState = ::spine::AnimationState::create(::spine::AnimationStateData::create(skeleton->data, &err), &err);
  skeleton->updateWorldTransform();
  SkeletonObject::initSkeleton();
}

void ScriptSkeletonObject::setShader(const platform::gfx::ShaderPtr& shader, const std::optional<std::string>& slot) {
  if (!skeleton) {
    slog_->warn("No skeleton loaded, yet trying to apply shader!");
    return;
  }
  // Without a slot the shader goes to the root prop and everything in `props`. With one, a prop
  // wins over a text box of the same name, and an unknown slot is ignored.
  if (!slot) {
    skeleton->prop->setShader(shader);
    for (const auto& p : skeleton->props) p->setShader(shader);
    return;
  }
  if (auto p = getPropBySlot(*slot)) {
    p->setShader(shader);
  } else if (auto tb = getTextBox(*slot)) {
    tb->setShader(shader);
  }
}

void ScriptSkeletonObject::position(double x, double y) {
  if (!skeleton) return;
  auto off = scaledOffset();
  skeleton->prop->setLoc(x + off[0], y + off[1]);
}

platform::gfx::ActionPtr ScriptSkeletonObject::animatePosition(const std::array<double, 2>& pos, double duration,
                                                     platform::gfx::Curve easing) {
  if (!skeleton) return nullptr;
  auto off = scaledOffset();
  return skeleton->prop->seekLoc(pos[0] + off[0], pos[1] + off[1], duration, easing);
}

void ScriptSkeletonObject::setAnimation(const std::string& name, bool loop) {
  slog_->debug("_setAnimation: " + name + " " + (loop ? "loop" : "single"));
  if (!animationState) return;
  ::spine::Error err;
  if (!animationState->setAnimation(name, loop, &err)) {
    slog_->error(err.message);
    return;
  }
  // A zero step poses the skeleton at once, so the new animation does not wait for the next frame
  // to show.
  _update(0);
}

void ScriptSkeletonObject::setStartTime(std::optional<double> time) {
  if (!time || !animationState) return;
  animationState->setStartTime(*time);
}

void ScriptSkeletonObject::setForceTime(std::optional<double> time) {
  SkeletonObject::setForceTime(time);
  if (!time || !animationState) return;
  animationState->setStartTime(*time);
  // update() does nothing while forceTime is set, so the pose for this time is applied directly.
  _update(0);
}

void ScriptSkeletonObject::_start() {
  if (skeleton && skeleton->priority) skeleton->setPriority(*skeleton->priority);
  SkeletonObject::_start();
  if (!skeleton) return;
  // Passes the stored flag back in: a culled object gets no task here, and setCulling(false)
  // starts one later.
  setCulling(_cullingEnabled);
}

void ScriptSkeletonObject::_startAnimation() {
  // active_ admits one start at a time; calls made while it is set are ignored.
  if (active_) return;
  active_ = true;
  std::weak_ptr<ScriptSkeletonObject> weak = std::static_pointer_cast<ScriptSkeletonObject>(shared_from_this());
  task_ = Engine::startTask(
      [weak] {
        while (true) {
          {
            // The strong reference lives in an inner scope so that it is dropped before the yield.
            // Held across it, the sleeping task would keep the object alive.
            auto self = weak.lock();
            if (!self || self->_cullingEnabled || !self->active_) {
              // Culling ends the task rather than pausing it, and clearing the flag lets a later
              // _startAnimation() create a new one.
              if (self) self->active_ = false;
              return;
            }
            self->update(Engine::get().frameDelta());
          }
          Scheduler::yield();
        }
      },
      "ScriptSkeletonObject");
}

std::string ScriptSkeletonObject::getCurrentAnimation() const {
  return animationState && animationState->current ? animationState->current->name : std::string();
}

double ScriptSkeletonObject::getAnimationLength() const {
  return animationState && animationState->current ? animationState->current->duration : 0;
}

void ScriptSkeletonObject::setCulling(bool cull) {
  _cullingEnabled = cull;
  if (!cull) _startAnimation();
}

void ScriptSkeletonObject::update(double dt) {
  if (forceTime || !skeleton) return;
  // One advance per engine frame, whoever asks: the object's own task and an owner's per-frame
  // update must not add up.
  if (dt > 0) {
    std::uint64_t frame = Engine::get().frame();
    if (lastFrame_ && *lastFrame_ == frame) return;
    lastFrame_ = frame;
  }
  // Without a positive fps every step goes straight through, zero steps included.
  if (!fps || *fps <= 0) {
    _update(dt);
    return;
  }
  if (dt <= 0) return;
  timeSinceLastUpdate += Engine::get().frameDelta();
  // Time is saved up until one fps interval is full, then applied as a single step. At 10 fps with
  // frames of 1/60 s, five frames make about 0.083 and wait; the sixth reaches 0.1 and steps by
  // the whole sum. The 1e-9 keeps rounding in that sum from putting the step off by another frame.
  if (timeSinceLastUpdate >= 1.0 / *fps - 1e-9) {
    double step = timeSinceLastUpdate;
    timeSinceLastUpdate = 0;
    _update(step);
  }
}

void ScriptSkeletonObject::_update(double dt) {
  if (!skeleton || !animationState) return;
  // Order matters: time advances first, apply() then poses the skeleton from it, and the world
  // transform is worked out from that pose.
  animationState->update(dt);
  skeleton->update(dt);
  animationState->apply(*skeleton);
  skeleton->updateWorldTransform();
  auto& cur = animationState->current;
  // The end must be strictly passed: a 2 s animation at exactly 2.0 has not finished yet. Looped
  // animations never enter this branch.
  if (cur && !animationState->currentLoop && animationState->currentTime > cur->duration) {
    animationAssigned = false;
    // Moved out and cleared before the call, so that the callback runs once and can install a
    // successor without it being wiped afterwards.
    Callback cb = std::move(finishCallback);
    finishCallback = nullptr;
    if (cb) cb();
    // The callback can run any owner code, including destroy(), so the skeleton is checked again
    // before it is used.
    if (!skeleton) return;
    // animationAssigned was cleared before the callback; if it is set now, an animation was chosen
    // in the meantime and the previous loop must not replace it.
    if (previousLoopedAnimation && !animationAssigned) switchAnimation(*previousLoopedAnimation, true);
  }
  if (animationState && animationState->current) updateTimedAnimationCallbacks();
}

double ScriptSkeletonObject::currentPosition() const {
  if (!animationState || !animationState->current) return 0;
  double d = animationState->current->duration;
  // Folds looped time into one pass: 5.5 s into a 2 s animation gives 1.5. For a zero duration
  // fmod would return NaN, so the raw time is used.
  return d > 0 ? std::fmod(animationState->currentTime, d) : animationState->currentTime;
}

// Only lowers the flag; the task sees it on its next turn and ends itself.
void ScriptSkeletonObject::_stopAnimation() { active_ = false; }

void ScriptSkeletonObject::hide() {
  if (skeleton) skeleton->removeFromLayer();
}

void ScriptSkeletonObject::destroy() {
  hide();
  _stopAnimation();
  if (task_) {
    task_->stop();
    task_ = nullptr;
  }
  SkeletonObject::destroy();
}

bool ScriptSkeletonObject::handleTouch(const Value& touch, const Value& cameFrom) {
  SkeletonObject::handleTouch(touch, cameFrom);
  auto t = touch.as<Touch>();
  if (!skeleton || !t) return false;
  // The wrapper gives the runtime its own view of the touch and lives only for this call.
  RuntimeTouch input(t);
  return skeleton->handleTouch(input, cameFrom);
}

void ScriptSkeletonObject::setToBindPose() {
  if (skeleton) skeleton->setToBindPose();
}

void ScriptSkeletonObject::spool(const std::string& tag, double speed) {
  auto tb = std::dynamic_pointer_cast<platform::gfx::TextBox>(getTextBox(tag));
  if (!tb) return;
  // Kept by tag so that revealTextBox() can stop the spool and isTextRevealed() can ask whether it
  // is done. Spooling the tag again replaces the entry.
  _spoolActions[tag] = tb->spool(speed);
}

void ScriptSkeletonObject::revealTextBox(const std::string& tag) {
  auto tb = std::dynamic_pointer_cast<platform::gfx::TextBox>(getTextBox(tag));
  auto it = _spoolActions.find(tag);
  if (!tb || it == _spoolActions.end() || !it->second) return;
  // Stopped first, so that the spool does not go on changing the visible text after revealAll().
  it->second->stop();
  tb->revealAll();
}

bool ScriptSkeletonObject::isTextRevealed(const std::string& tag) const {
  auto it = _spoolActions.find(tag);
  // A missing text box, or one that was never spooled, counts as revealed, so code polling this
  // does not wait forever.
  if (!getTextBox(tag) || it == _spoolActions.end() || !it->second) return true;
  return it->second->isDone();
}

// Stores a new table in the spine settings when there is none, so that entries written by
// setAttachment() are found again by later calls.
Value ScriptSkeletonObject::attachmentOverride() {
  Value ao = spine()["attachmentOverride"];
  if (!ao.isTable()) {
    ao = Value::table();
    spine().set("attachmentOverride", ao);
  }
  return ao;
}

// Walks the default slots first, then adds the owner's slots that have no default. If a slot has
// default Down and Up functions and the owner supplies only Down, Down becomes a function that
// calls both and Up is the default alone.
Value ScriptSkeletonObject::mergedActions() {
  Value defaults = _scriptDefaultActions();
  Value owner = actions();
  Value result = Value::table();
  defaults.tablePtr()->forEach([&](const Value& slot, const Value& types) {
    Value mine = owner[slot];
    Value entry = mine.isTable() ? mine : Value::table();
    types.tablePtr()->forEach([&](const Value& type, const Value& def) {
      Value own = entry[type];
      if (own.isFunction()) {
        // Both functions run, the owner's first, whatever either returns. The default's truthy
        // result wins, then the owner's, then false; the highlighting functions return nil, so
        // with them the owner's answer gets through.
        entry.set(type, Value::function([own, def](const Args& a) -> Value {
          Value o = own.call(a);
          Value d = def.call(a);
          if (d.truthy()) return d;
          if (o.truthy()) return o;
          return false;
        }));
      } else {
        entry.set(type, def);
      }
    });
    result.set(slot, entry);
  });
  if (auto* t = owner.tablePtr()) {
    t->forEach([&](const Value& slot, const Value& v) {
      if (result[slot].isNil()) {
        slog_->debug("slot:", slot, "ext action:", v);
        result.set(slot, v);
      }
    });
  }
  slog_->debug("mergedActions", result);
  return result;
}

// Each highlighting entry makes one press and release pair, shared by its tappable slots. A press
// plays the sounds, fades the highlight slots in and enlarges the zoom slots; a release, from
// touch up or from the delay timer, undoes the fade and the zoom.
Value ScriptSkeletonObject::_scriptDefaultActions() {
  Value out = Value::table();
  Value list = spine()["highlighting"];
  if (!list.isTable()) return out;
  Value dialogs = config()["game"]["spine_dialogs"];
  const double alpha = dialogs["highlight_alpha"].asNumber(0.5);
  const double hlDur = dialogs["highlight_duration"].asNumber(0.2);
  const double delay = dialogs["unhighlight_delay"].asNumber(1);
  const double unDur = dialogs["unhighlight_duration"].asNumber(0.2);
  const double zoom = dialogs["zoom_factor"].asNumber(1.2);
  std::weak_ptr<ScriptSkeletonObject> weak = std::static_pointer_cast<ScriptSkeletonObject>(shared_from_this());
  for (std::size_t i = 1; i <= list.len(); ++i) {
    Value entry = list[int(i)];
    // Shared by the entry's press, release and timer functions: a value means pressed and not yet
    // released. Whichever of Up and the timer comes first resets it, so the other finds nothing to
    // do.
    auto pressTime = std::make_shared<std::optional<double>>();
    auto slotsOf = [](const Value& l) {
      std::vector<std::string> v;
      for (std::size_t k = 1; k <= l.len(); ++k) v.push_back(l[int(k)].asString(""));
      return v;
    };
    auto highlight = slotsOf(entry["highlight"]);
    auto zoomSlots = slotsOf(entry["zoom"]);
    auto sounds = slotsOf(entry["sound"]);
    auto stopAction = [](const platform::gfx::PropPtr& p, const char* key) {
      if (auto a = p->fields()[key].as<platform::gfx::Action>()) a->stop();
    };
    auto release = [=](const std::shared_ptr<ScriptSkeletonObject>& self) {
      for (const auto& s : highlight) {
        auto p = self->getPropBySlot(s);
        if (!p) continue;
        stopAction(p, "highlightSeek");
        p->setColor(alpha, alpha, alpha, alpha);
        p->fields().set("highlightSeek", Value(p->seekColor(0, 0, 0, 0, unDur, platform::gfx::Ease::EaseIn)));
        // The override flag stays set for the length of the fade and is cleared when it should be
        // over, provided the object still has its skeleton.
        Engine::get().after(unDur, [weak, p] {
          auto o = weak.lock();
          if (o && o->skeleton) p->fields().set("colorOverride", Value());
        });
      }
      for (const auto& s : zoomSlots) {
        auto p = self->getPropBySlot(s);
        if (!p) continue;
        stopAction(p, "zoomSeek");
        Value scl = p->fields()["scl"];
        // `scl` is the resting scale saved by the first press; without it there is no size to
        // return to.
        if (!scl.isTable()) continue;
        p->fields().set("zoomSeek", Value(p->seekScl(scl["x"].asNumber(), scl["y"].asNumber(), hlDur, platform::gfx::Ease::EaseIn)));
        Engine::get().after(unDur, [weak, p] {
          auto o = weak.lock();
          if (o && o->skeleton) p->fields().set("sclOverride", Value());
        });
      }
    };
    Value down = Value::function([=](const Args&) -> Value {
      auto self = weak.lock();
      if (!self) return Value();
      *pressTime = Clocks::device().now();
      for (const auto& k : sounds) AudioService::instance().playSound(k);
      for (const auto& s : highlight) {
        auto p = self->getPropBySlot(s);
        if (!p) continue;
        stopAction(p, "highlightSeek");
        p->fields().set("colorOverride", true);
        // Each press fades in from zero again, even when an earlier fade was only half done.
        p->setColor(0, 0, 0, 0);
        p->fields().set("highlightSeek", Value(p->seekColor(alpha, alpha, alpha, alpha, hlDur, platform::gfx::Ease::EaseIn)));
      }
      for (const auto& s : zoomSlots) {
        auto p = self->getPropBySlot(s);
        if (!p) continue;
        stopAction(p, "zoomSeek");
        // The resting scale is saved once only. Read again during a zoom it would record the
        // enlarged size, and repeated taps would make the prop grow: with a factor of 1.2, from 1
        // to 1.2 and then 1.44.
        if (!p->fields()["scl"].isTable()) {
          auto sc = p->getScl();
          p->fields().set("scl", Value::record({{"x", sc.x}, {"y", sc.y}}));
        }
        Value scl = p->fields()["scl"];
        p->fields().set("sclOverride", true);
        p->fields().set("zoomSeek", Value(p->seekScl(scl["x"].asNumber() * zoom, scl["y"].asNumber() * zoom, hlDur,
                                                      platform::gfx::Ease::EaseIn)));
      }
      Engine::get().after(delay, [weak, pressTime, delay, release] {
        auto o = weak.lock();
        if (!o || !*pressTime) return;
        // Timers of earlier presses are still pending, so each one checks the age of the latest
        // press. With delay 1 and presses at 10.0 and 10.6, the first timer at 11.0 finds 10.6
        // above 10.1 and leaves; the second at 11.6 finds 10.6 below 10.7 and releases. The 0.1
        // allows for a timer that fires slightly early.
        if (**pressTime <= Clocks::device().now() + 0.1 - delay) {
          release(o);
          pressTime->reset();
        }
      });
      return Value();
    });
    Value up = Value::function([=](const Args&) -> Value {
      auto self = weak.lock();
      if (!self || !*pressTime) return Value();
      release(self);
      pressTime->reset();
      return Value();
    });
    Value tappable = entry["tappable"];
    for (std::size_t k = 1; k <= tappable.len(); ++k) {
      // A slot named by several entries keeps the pair of the last one, since set() replaces the
      // earlier value.
      out.set(tappable[int(k)], Value::record({{Value(int(Touch::TYPE::Down)), down}, {Value(int(Touch::TYPE::Up)), up}}));
    }
  }
  return out;
}

Value ScriptSkeletonObject::skeletonOptions() {
  Value s = spine();
  Value o = Value::table();
  if (auto sc = scale()) o.set("scale", *sc);
  for (const char* k : {"strings", "offsets", "textSize", "lineSpacing", "fonts", "colorOverride", "textboxscale",
                        "skin", "flip", "propagateTouch"}) {
    if (!s[k].isNil()) o.set(k, s[k]);
  }
  o.set("actions", mergedActions());
  o.set("attachmentOverride", attachmentOverride());
  // `depth` comes first here, the reverse of NativeSkeletonObject: with depth 5 and spine priority
  // 9 this object gets 5 and the native one 9.
  Value prio = settings["depth"].isNil() ? s["priority"] : settings["depth"];
  if (!prio.isNil()) o.set("priority", prio);
  return o;
}

void ScriptSkeletonObject::setFlip(bool flipX, bool flipY) {
  if (!skeleton) return;
  skeleton->flipX = flipX;
  // The skeleton's y flag is the inverse of the argument: setFlip(false, false) leaves it true.
  skeleton->flipY = !flipY;
}

void ScriptSkeletonObject::setSkin(const std::string& name, bool override) {
  if (!skeleton) return;
  ::spine::Error err;
  if (!skeleton->setSkin(name, override, &err)) slog_->error(err.message);
  skeleton->updateWorldTransform(0);
}

void ScriptSkeletonObject::setString(const std::string& tag, const Value& text) {
  auto tb = std::dynamic_pointer_cast<platform::gfx::TextBox>(getTextBox(tag));
  if (!tb) return;
  if (auto ls = text.as<LocalizedString>()) {
    auto it = _localizedStrings.find(tag);
    // Detaches the tag from its earlier localized string, which would otherwise go on overwriting
    // the text whenever it changed.
    if (it != _localizedStrings.end() && it->second) it->second->setCallback(tag, nullptr);
    _localizedStrings[tag] = ls;
    std::weak_ptr<ScriptSkeletonObject> weak = std::static_pointer_cast<ScriptSkeletonObject>(shared_from_this());
    // A change comes back through setString() as plain text, which takes the last branch and
    // leaves this registration in place.
    ls->setCallback(tag, [weak, tag](const std::string& t, const std::string&) {
      if (auto o = weak.lock()) o->setString(tag, Value(t));
    });
    tb->setString(Value(ls->get()));
    return;
  }
  tb->setString(text);
}

platform::gfx::PropPtr ScriptSkeletonObject::getTextBox(const std::string& tag) const {
  if (!skeleton) return nullptr;
  auto it = skeleton->textboxes.find(tag);
  return it == skeleton->textboxes.end() ? nullptr : it->second;
}

void ScriptSkeletonObject::setSlotColor(const std::string& slot, const std::optional<platform::gfx::Color>& c) {
  auto p = getPropBySlot(slot);
  if (!p) return;
  if (!c) {
    // Clearing removes only the override flag; the prop's present colour is not touched here.
    p->fields().set("colorOverride", Value());
    return;
  }
  p->fields().set("colorOverride", true);
  p->setColor(*c);
}

void ScriptSkeletonObject::setColor(const std::optional<platform::gfx::Color>& c) {
  if (!skeleton) return;
  // The root goes back to white and the colour is applied slot by slot; an empty colour clears
  // each slot's override instead.
  skeleton->prop->setColor(1, 1, 1, 1);
  for (const auto& [slot, p] : skeleton->propsBySlot) setSlotColor(slot, c);
}

void ScriptSkeletonObject::setStringSize(const std::string& tag, double size) {
  if (auto tb = std::dynamic_pointer_cast<platform::gfx::TextBox>(getTextBox(tag))) tb->setTextSize(size);
}

platform::gfx::PropPtr ScriptSkeletonObject::setAttachment(const std::string& slot, const std::string& attachment,
                                                 const Value& file, bool hiddenFlag) {
  if (!skeleton) return nullptr;
  ::spine::Error err;
  auto att = skeleton->getAttachment(slot, attachment, &err);
  if (!att) return nullptr;
  // An image already built for this attachment has to leave the prop list, the slot map, the layer
  // and its parent. Left in any of them, the old prop could still be found or drawn beside its
  // replacement.
  auto it = skeleton->images.find(att.get());
  if (it != skeleton->images.end() && it->second) {
    auto p = it->second;
    auto& v = skeleton->props;
    for (auto i = v.begin(); i != v.end(); ++i) {
      if (*i == p) {
        v.erase(i);
        // Leaving the loop at once is required, because erase() invalidates the iterator.
        break;
      }
    }
    skeleton->propsBySlot.erase(slot);
    if (skeleton->layer) skeleton->layer->removeProp(p);
    p->setParent(nullptr);
  }
  skeleton->images.erase(att.get());
  // Written after the cached image is dropped and before the attachment is set, so that an image
  // built from here on can pick up the new file.
  attachmentOverride().set(slot, file);
  skeleton->setAttachment(slot, attachment);
  // With hiddenFlag the transform is left to a later update, so the lookup below may find no image
  // yet and return null.
  if (!hiddenFlag) skeleton->updateWorldTransform(0);
  auto again = skeleton->images.find(att.get());
  return again == skeleton->images.end() ? nullptr : again->second;
}

const std::vector<platform::gfx::PropPtr>& ScriptSkeletonObject::getExtraProps() const {
  // The reference points into the live skeleton, so it must not be kept beyond that skeleton's
  // life.
  return skeleton ? skeleton->props : SkeletonObject::getExtraProps();
}

platform::gfx::PropPtr ScriptSkeletonObject::getPropBySlot(const std::string& slot) const {
  if (!skeleton) return nullptr;
  auto it = skeleton->propsBySlot.find(slot);
  return it == skeleton->propsBySlot.end() ? nullptr : it->second;
}

void ScriptSkeletonObject::finishAnimation() {
  if (!animationState || !animationState->current || animationState->currentLoop) return;
  // Set just past the end because _update() tests for strictly greater. The zero step below then
  // runs the finish callback, and any return to the previous loop, within this call.
  animationState->currentTime = animationState->current->duration + 1e-6;
  bool held = forceTime;
  forceTime = false;
  _update(0);
  (void)held;
}

std::string ScriptSkeletonObject::currentSkin() const {
  return skeleton && skeleton->skin ? skeleton->skin->name() : std::string();
}

}  // namespace kelmora::spine
