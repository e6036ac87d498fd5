/*
 * Gives one slot's touch area its press and hover feedback: fading, growing and shrinking slots,
 * animations and sounds. updateConfig() reads the settings and switchSkin() puts the slots in
 * their resting state; press() and release() then aim a shared value at 1 or 0 and register the
 * action with its prop. update() eases that value and apply() writes it to the slots. The enter
 * and move handlers hit-test the area first, and a task ends a hover once the pointer is off it.
 */
#include "kelmora/render/spine/SpineActions.h"

#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/foundation/system/AudioService.h"
#include "kelmora/foundation/touches/MouseInputController.h"
#include "kelmora/foundation/touches/TouchInputService.h"
#include "platform/core/Engine.h"
#include "platform/core/Task.h"
#include "platform/core/Random.h"

namespace kelmora::spine {

SpineActions::SpineActions(SpineObject* prop, const Value& cfg, const Value& key) : _prop(prop) {
  updateConfig(cfg, key);
}

void SpineActions::updateConfig(const Value& cfg, const Value& key) {
  _cfg = cfg;
  if (key.isString()) {
    // Map form: the key is the slot; the record's first entry, else its second, else
    // `attachment`, names the area.
    _slot = key.asString();
    Value a = !cfg[1].isNil() ? cfg[1] : !cfg[2].isNil() ? cfg[2] : cfg["attachment"];
    _attach = a.isString() ? std::optional<std::string>(a.asString()) : std::nullopt;
  } else {
    // List form: {"button", "glow"} is slot button with attachment glow, and the positions win
    // over the named fields.
    Value s = cfg[1].isNil() ? cfg["slot"] : cfg[1];
    _slot = s.asString("");
    Value a = cfg[2].isNil() ? cfg["attachment"] : cfg[2];
    _attach = a.isString() ? std::optional<std::string>(a.asString()) : std::nullopt;
  }
  _time = cfg["time"].asNumber(0.2);
  _expandValue = cfg["expandvalue"].asNumber(0.2);
  _shrinkValue = cfg["shrinkvalue"].asNumber(0.2);
  // Only a missing name falls back to func; an unknown one gives outQuad even when func is valid.
  auto easing = [&](const char* name) -> math::easing::Fn {
    Value v = cfg[name].isNil() ? cfg["func"] : cfg[name];
    math::easing::Fn fn = v.isString() ? math::easing::byName(v.asString()) : nullptr;
    return fn ? fn : &math::easing::outQuad;
  };
  _inFunc = easing("infunc");
  _outFunc = easing("outfunc");
  switchSkin();
}

// The value true stands for the action's own slot: with slot button, {true, "glow"} gives button
// and glow. Other values are skipped.
std::vector<std::string> SpineActions::slotList(const Value& v) const {
  std::vector<std::string> out;
  auto add = [&](const Value& e) {
    if (e.isBool() && e.asBool()) out.push_back(_slot);
    else if (e.isString()) out.push_back(e.asString());
  };
  if (v.isTable()) {
    for (std::size_t i = 1; i <= v.len(); ++i) add(v[static_cast<int>(i)]);
  } else {
    add(v);
  }
  return out;
}

void SpineActions::switchSkin() {
  if (!_prop) return;
  auto collect = [&](const char* key, std::optional<std::vector<std::string>>& list, bool fade) {
    list.reset();
    if (_cfg[key].isNil()) return;
    list = slotList(_cfg[key]);
    for (const auto& s : *list) {
      auto t = _prop->getSlotActionTransform(s);
      // At rest a fading slot is transparent and a scaling slot is at size 1, matching a value of
      // 0 in apply().
      if (fade) t.color = {1, 1, 1, 0};
      else t.scaleX = t.scaleY = 1;
      _prop->setSlotActionTransform(s, t);
    }
  };
  collect("alpha", _alpha, true);
  collect("expand", _expand, false);
  collect("shrink", _shrink, false);
  _animationsDown.reset();
  _animationsUp.reset();
  Value anim = _cfg["animation"];
  if (anim.isNil()) return;
  _animationsDown.emplace();
  _animationsUp.emplace();
  if (!anim.isTable()) return;
  if (anim[1].isString()) {
    for (std::size_t i = 1; i <= anim.len(); i += 2) {
      Value down = anim[static_cast<int>(i)], up = anim[static_cast<int>(i + 1)];
      if (down.isString()) _animationsDown->push_back(down.asString());
      if (up.isString()) _animationsUp->push_back(up.asString());
    }
  } else if (anim[1].isTable()) {
    for (std::size_t i = 1; i <= anim.len(); ++i) {
      Value pair = anim[static_cast<int>(i)];
      if (pair[1].isString()) _animationsDown->push_back(pair[1].asString());
      if (pair[2].isString()) _animationsUp->push_back(pair[2].asString());
    }
  }
}

bool SpineActions::hasSomethingToAnimate() const { return _alpha || _expand || _shrink || _animationsDown; }

void SpineActions::playSounds() {
  Value sound = _cfg["sound"];
  auto& audio = AudioService::instance();
  if (sound.isString()) {
    audio.playSound(sound.asString());
    return;
  }
  if (!sound.isTable()) return;
  // Each string plays, and a nested list gives one random pick: {"click", {"a", "b"}} plays click
  // and either a or b.
  for (std::size_t i = 1; i <= sound.len(); ++i) {
    Value e = sound[static_cast<int>(i)];
    if (e.isString()) {
      audio.playSound(e.asString());
    } else if (e.isTable() && e.len() > 0) {
      auto pick = Random::looks().nextInt(1, static_cast<std::int64_t>(e.len()));
      Value chosen = e[static_cast<int>(pick)];
      if (chosen.isString()) audio.playSound(chosen.asString());
    }
  }
}

void SpineActions::press(double alphaIntensity, double expandIntensity, double approachRate, bool sound) {
  // Comes before the guard, so an action that has only a sound is still heard.
  if (sound) playSounds();
  if (!hasSomethingToAnimate() || !_prop) return;
  _prop->addActiveAction(sharedFrom(this));
  // Starts from wherever an unfinished release left the value: at 0.4 the remaining 0.6 is eased,
  // without a jump.
  _beginValue = _value;
  _deltaValue = 1 - _value;
  _func = _inFunc;
  _accumulatedTime = 0;
  _animating = true;
  _alphaIntensity = alphaIntensity;
  _expandIntensity = expandIntensity;
  _approachRate = approachRate;
  if (_animationsDown)
    for (const auto& key : *_animationsDown) _prop->setAnimation(key, true, 1);
}

// The intensities and rate of the last press stay in force: after a hover at rate 3, a 0.2 s
// release takes about 0.07 s.
void SpineActions::release() {
  if (!hasSomethingToAnimate() || !_prop) return;
  _prop->addActiveAction(sharedFrom(this));
  _beginValue = _value;
  _deltaValue = -_value;
  _func = _outFunc;
  _accumulatedTime = 0;
  _animating = true;
  if (_animationsUp)
    for (const auto& key : *_animationsUp) _prop->setAnimation(key, true, 1);
}

bool SpineActions::update(double deltaTime) {
  if (!_animating) {
    if (_prop) _prop->removeActiveAction(sharedFrom(this));
    return true;
  }
  // With a time of 0.2 and a rate of 3, a 0.05 s frame counts as 0.15; the next reaches 0.3 and
  // finishes.
  _accumulatedTime += deltaTime * _approachRate;
  bool finished = false;
  if (_accumulatedTime >= _time) {
    _value = _beginValue + _deltaValue;
    _accumulatedTime = 0;
    _animating = false;
    finished = true;
  } else {
    _value = _func(_accumulatedTime, _beginValue, _deltaValue, _time);
  }
  apply();
  if (finished && _prop) _prop->removeActiveAction(sharedFrom(this));
  return finished;
}

void SpineActions::apply() {
  if (!_prop) return;
  if (_alpha)
    for (const auto& s : *_alpha) {
      // Reads the transform first so that only the field handled here changes and a slot can both
      // fade and scale.
      auto t = _prop->getSlotActionTransform(s);
      t.color = {1, 1, 1, static_cast<float>(_value * _alphaIntensity)};
      _prop->setSlotActionTransform(s, t);
    }
  if (_expand)
    for (const auto& s : *_expand) {
      auto t = _prop->getSlotActionTransform(s);
      // At value 0.5, an _expandValue of 0.2 gives 1.1 at full intensity and 1.05 at the hover's
      // 0.5.
      t.scaleX = t.scaleY = 1 + _expandValue * _value * _expandIntensity;
      _prop->setSlotActionTransform(s, t);
    }
  if (_shrink)
    for (const auto& s : *_shrink) {
      auto t = _prop->getSlotActionTransform(s);
      // Intensity plays no part here, and a slot in both lists ends up with this scale since it is
      // written last.
      t.scaleX = t.scaleY = 1 - _shrinkValue * _value;
      _prop->setSlotActionTransform(s, t);
    }
}

bool SpineActions::hit(const TouchPtr& touch) {
  if (!_prop || !touch) return false;
  auto p = _prop->layerPoint(touch);
  if (!p) return false;
  auto attachment = _prop->getInternalAttachment(_slot, _attach, true);
  return attachment && _prop->isPointInAttachment(attachment, p->x, p->y);
}

bool SpineActions::onTouchEnter(const TouchPtr& touch) {
  if (!hit(touch)) return false;
  _selected = true;
  press(1, 1, 1, true);
  return true;
}

bool SpineActions::onMouseMove(const TouchPtr& touch) {
  if (!hit(touch)) {
    if (_selected) reset();
    return false;
  }
  if (_selected) return true;
  _hoveredAttachment = _prop->getInternalAttachment(_slot, _attach, true);
  _selected = true;
  // A hover is silent, half as strong and three times as fast as a touch.
  press(0.5, 0.5, 3, false);
  startHoverMonitor();
  return true;
}

// Tests the latest mouse position again on each resume, so a hover also ends when the slot moves
// away from a still pointer.
void SpineActions::startHoverMonitor() {
  if (_monitoring) return;
  _monitoring = true;
  std::weak_ptr<SpineActions> weak = sharedFrom(this);
  Engine::startTask(
      [weak] {
        while (true) {
          Scheduler::yield();
          // Locked anew on each pass and released before the next yield, so the waiting task
          // doesn't keep the action alive.
          auto self = weak.lock();
          if (!self || !self->_prop || !self->_hoveredAttachment || !self->_monitoring) break;
          const auto& mouse = TouchInputService::instance().getMouseInputController();
          if (!mouse || !mouse->getMouseMoveTouch()) continue;
          auto p = self->_prop->layerPoint(mouse->getMouseMoveTouch());
          auto hovered = std::dynamic_pointer_cast<NativeAttachment>(self->_hoveredAttachment);
          if (!p || !self->_prop->isPointInAttachment(hovered, p->x, p->y)) {
            self->reset();
            break;
          }
        }
        if (auto self = weak.lock()) self->_monitoring = false;
      },
      "hover monitor");
}

void SpineActions::onTouchCancel(const TouchPtr&) {
  if (_selected) reset();
}

void SpineActions::onTouchRelease(const TouchPtr&) {
  if (_selected) reset();
}

void SpineActions::reset() {
  _hoveredAttachment.reset();
  _monitoring = false;
  _selected = false;
  release();
}

void SpineActions::onDestroy() {
  // With this null, hit(), release() and apply() return early and the hover task stops when it
  // next resumes.
  _prop = nullptr;
  _hoveredAttachment.reset();
  _monitoring = false;
  _cfg = Value();
  _alpha.reset();
  _expand.reset();
  _shrink.reset();
  _animationsDown.reset();
  _animationsUp.reset();
}

}  // namespace kelmora::spine
