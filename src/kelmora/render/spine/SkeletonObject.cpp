/*
 * Plays animations by key over a runtime that subclasses supply through setAnimation(),
 * currentName() and currentPosition(). start() falls back to the idle key, switchAnimation() sets
 * the sound, loop memory, finish callback and forced time, and animationComplete() ends a single
 * play by returning to the remembered loop. Callbacks at set times and the eased forced time work
 * beside this on the same state. Layer and location calls go through getMainProp(), which may be
 * null.
 */
#include "kelmora/render/spine/SkeletonObject.h"

#include "kelmora/foundation/system/AudioService.h"
#include "kelmora/render/system/Unpacker.h"
#include "kelmora/foundation/tools/MathHelpers.h"
#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/core/Task.h"

namespace kelmora::spine {

namespace {
Value shallowCopy(const Value& v) {
  Value out = Value::table();
  if (auto* t = v.tablePtr()) t->forEach([&](const Value& k, const Value& x) { out.set(k, x); });
  return out;
}
}  // namespace

SkeletonObject::SkeletonObject(platform::gfx::LayerPtr layer_, const Value& settings_, Value actions_,
                               Value animationCallbacks_)
    : layer(std::move(layer_)),
      settings(shallowCopy(settings_)),
      defaultActions(std::move(actions_)),
      animationCallbacks(std::move(animationCallbacks_)) {
  if (!settings["spine"].isTable()) settings.set("spine", Value::table());
}

// An offset table given in the settings is shared with the caller, who sees this change; a missing
// one is created in the object's copy only.
void SkeletonObject::setOffset(double x, double y) {
  Value off = settings["offset"];
  if (!off.isTable()) {
    off = Value::table();
    settings.set("offset", off);
  }
  off.set("x", x);
  off.set("y", y);
}

// Empty when no number is set, so a caller can tell that from a scale of 1; a scale of 0.5 with a
// multiplier of 2 gives 1.
std::optional<double> SkeletonObject::scale() const {
  Value s = spine()["scale"];
  if (!s.isNumber()) return std::nullopt;
  return s.asNumber() * Unpacker::instance().multiplier(settings["method"]);
}

std::array<double, 2> SkeletonObject::scaledOffset() const {
  Value off = settings["offset"];
  double m = Unpacker::instance().multiplier(settings["method"]);
  return {off["x"].asNumber() * m, off["y"].asNumber() * m};
}

void SkeletonObject::setAnimation(const std::string& name, bool) { log_->debug("setAnimation " + name); }

bool SkeletonObject::hasAnimation(const std::string& key) const { return !spine()["animations"][key].isNil(); }

std::string SkeletonObject::animationName(const std::string& key) const {
  Value n = spine()["animations"][key];
  return n.isString() ? n.asString() : key;
}

void SkeletonObject::switchAnimation(const std::string& key, bool loop, Callback callback,
                                     std::optional<std::string> idleAnim) {
  log_->debug(spine()["file"].asString("") + " switchAnimation " + key);
  setAnimation(animationName(key), loop);
  // Looked up by key, not by the animation's name, so two keys can share an animation and differ
  // in sound.
  Value sound = spine()["sounds"][key];
  if (sound.isString()) AudioService::instance().playSound(sound.asString());
  animationLooping = loop;
  // A loop becomes the key to return to; a single play changes that key only when idleAnim is
  // given.
  if (loop) {
    previousLoopedAnimation = key;
  } else if (idleAnim) {
    previousLoopedAnimation = idleAnim;
  }
  // A callback still waiting from an interrupted single play is dropped here without being called.
  finishCallback = nullptr;
  if (!loop) {
    Value configured = animationCallbacks[key];
    Callback conf;
    if (configured.isFunction()) conf = [configured] { configured.call(); };
    if (conf && callback) {
      finishCallback = [conf, callback] { conf(); callback(); };
    } else if (conf) {
      finishCallback = conf;
    } else {
      finishCallback = callback;
    }
  }
  animationAssigned = true;
  forceTime = false;
  // Maps the playing animation back to its key: with animations {open = "door"} and forceTime
  // {open = 0.5}, playing door holds 0.5. This has to follow setAnimation(), since currentName()
  // must already report the new animation. If several keys name it, the first one visited is used.
  Value forced = spine()["forceTime"];
  if (forced.isTable() && !currentName().empty()) {
    std::optional<std::string> found;
    if (auto* t = spine()["animations"].tablePtr()) {
      t->forEach([&](const Value& k, const Value& v) {
        if (!found && v.isString() && v.asString() == currentName() && k.isString()) found = k.asString();
      });
    }
    if (found) {
      Value t = forced[*found];
      setForceTime(t.isNumber() ? std::optional<double>(t.asNumber()) : std::nullopt);
    }
  }
}

void SkeletonObject::updateTimedAnimationCallbacks() {
  std::string name = currentName();
  double pos = currentPosition();
  for (const auto& id : timedOrder_) {
    auto it = timedCallbacks_.find(id);
    if (it == timedCallbacks_.end() || it->second.animation != name) continue;
    auto& rec = it->second;
    // Fires once per pass: for a time of 0.5, position 0.6 fires, and a later 0.1 re-arms it for
    // the next loop. The flag is set before the call so that a nested update doesn't fire it
    // again.
    if (rec.time <= pos && !rec.fired) {
      rec.fired = true;
      if (rec.callback) rec.callback();
    } else if (rec.time > pos && rec.fired) {
      rec.fired = false;
    }
  }
}

void SkeletonObject::setAnimationCallback(const std::string& id, const std::string& animation, double time,
                                          Callback callback) {
  // The first registration of an id stays, so repeated calls neither replace the callback nor
  // clear its fired state.
  if (timedCallbacks_.count(id)) return;
  timedCallbacks_[id] = TimedCallback{false, animation, time, std::move(callback)};
  timedOrder_.push_back(id);
}

void SkeletonObject::setForceTime(std::optional<double> time) {
  forceTime = time.has_value();
  _pastTime = time;
}

void SkeletonObject::animateToTime(double endTime, double duration, EasingFn easing) {
  if (!easing) easing = &math::easing::linear;
  double startValue = (_pastTime && *_pastTime >= 0) ? *_pastTime : 0;
  if (endTime == startValue) {
    setForceTime(endTime);
    return;
  }
  std::weak_ptr<SkeletonObject> weak = std::static_pointer_cast<SkeletonObject>(shared_from_this());
  Engine::startTask(
      [weak, endTime, duration, easing, startValue] {
        double t0 = Clocks::device().now();
        bool finished = false;
        while (true) {
          auto self = weak.lock();
          if (!self) return;
          // Stopping the object cuts the easing short; the end of the task then puts the forced
          // time at endTime.
          if (finished || !self->running) break;
          double elapsed = Clocks::device().now() - t0;
          if (elapsed >= duration) {
            elapsed = duration;
            finished = true;
          }
          // From 0.2 to 1 over 0.4 s, linear easing at 0.1 s gives 0.2 + 0.8 * 0.25 = 0.4.
          self->setForceTime(duration > 0 ? easing(elapsed, startValue, endTime - startValue, duration) : endTime);
          // Dropped before yielding, or the suspended task would keep the object alive until it
          // resumes.
          self.reset();
          Scheduler::yield();
        }
        if (auto self = weak.lock()) self->setForceTime(endTime);
      },
      "SkeletonObject.animateToTime");
}

void SkeletonObject::animationComplete() {
  if (animationLooping) return;
  // Copied first because switchAnimation() clears finishCallback, and called last so that an
  // animation it starts isn't replaced by the loop.
  Callback taken = finishCallback;
  if (previousLoopedAnimation) {
    switchAnimation(*previousLoopedAnimation, true);
  } else {
    finishCallback = nullptr;
  }
  if (taken) taken();
}

void SkeletonObject::_start() {
  log_->debug("_start");
  if (!animationAssigned) switchAnimation("idle", true);
}

void SkeletonObject::start() {
  log_->debug("start");
  if (running) return;
  running = true;
  _start();
}

void SkeletonObject::stop() {
  if (!running) return;
  running = false;
  _stop();
}

void SkeletonObject::destroy() {
  stop();
  layer = nullptr;
}

void SkeletonObject::setLoc(double x, double y) {
  if (auto p = getMainProp()) p->setLoc(x, y);
}

platform::gfx::Vec2 SkeletonObject::getLoc() const {
  auto p = getMainProp();
  return p ? p->getLoc() : platform::gfx::Vec2{0, 0};
}

void SkeletonObject::setVisible(bool value) {
  if (value == visible_) return;
  visible_ = value;
  if (auto p = getMainProp()) {
    if (value) p->setColor(1, 1, 1, 1); else p->setColor(0, 0, 0, 0);
  }
}

void SkeletonObject::hide() {
  auto main = getMainProp();
  // Without a main prop the flag stays unset, so show() doesn't insert what was never removed.
  if (hidden || !main) return;
  if (layer) {
    layer->removeProp(main);
    for (const auto& p : getExtraProps()) layer->removeProp(p);
  }
  hidden = true;
}

void SkeletonObject::show() {
  auto main = getMainProp();
  if (!hidden || !main) return;
  if (layer) {
    layer->insertProp(main);
    for (const auto& p : getExtraProps()) layer->insertProp(p);
  }
  hidden = false;
}

void SkeletonObject::setParent(const platform::gfx::TransformPtr& parent) {
  if (auto p = getMainProp()) p->setParent(parent);
}

platform::gfx::TransformPtr SkeletonObject::getParent() const {
  auto p = getMainProp();
  return p ? p->getParent() : nullptr;
}

const std::vector<platform::gfx::PropPtr>& SkeletonObject::getExtraProps() const {
  static const std::vector<platform::gfx::PropPtr> empty;
  return empty;
}

Value SkeletonObject::actions() const { return defaultActions.isTable() ? defaultActions : Value::table(); }

}  // namespace kelmora::spine
