#pragma once
// A slot's press feedback on an extended skeleton: while the slot's attachment is pressed, chosen
// slots fade in (`alpha`), grow (`expand`) or shrink (`shrink`) through their action transforms,
// press and release animations play and a click sound sounds; pointer hover gives the same answer
// at half strength, three times as fast and silent.
//
// Configuration (one entry of a description's `touch`): the slot (map key, first entry or `slot`),
// the attachment (none: the slot's current one), `alpha`/`expand`/`shrink` (true for the own slot,
// a slot name, or a list of those), `animation` (texts in press/release pairs, or a list of
// pairs), `sound` (a key, or a list of keys and lists to pick one from), `time` (0.2),
// `expandvalue` and `shrinkvalue` (0.2), `infunc`/`outfunc`/`func` (easing names; outQuad).

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kelmora/foundation/touches/Touch.h"
#include "kelmora/foundation/tools/MathHelpers.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace kelmora::spine {

class SpineObject;

class SpineActions : public Object {
  KEL_CLASS(SpineActions, "kelmora.nui.visuals.SpineActions", Object)
 public:
  SpineActions(SpineObject* prop, const Value& cfg, const Value& key);

  void updateConfig(const Value& cfg, const Value& key);
  void switchSkin();
  // True when finished (it has left the object's running list).
  bool update(double deltaTime);
  bool onTouchEnter(const TouchPtr& touch);
  bool onMouseMove(const TouchPtr& touch);
  void onTouchMove(const TouchPtr&) {}
  void onTouchCancel(const TouchPtr& touch = nullptr);
  void onTouchRelease(const TouchPtr& touch = nullptr);

  double value() const { return _value; }
  bool isSelected() const { return _selected; }
  bool isAnimating() const { return _animating; }
  const std::string& slot() const { return _slot; }

 protected:
  void onDestroy() override;

 private:
  bool hit(const TouchPtr& touch);
  bool hasSomethingToAnimate() const;
  void press(double alphaIntensity, double expandIntensity, double approachRate, bool sound);
  void release();
  void reset();
  void apply();
  void playSounds();
  std::vector<std::string> slotList(const Value& v) const;

  SpineObject* _prop;
  Value _cfg;
  std::string _slot;
  std::optional<std::string> _attach;
  std::optional<std::vector<std::string>> _alpha, _expand, _shrink;
  std::optional<std::vector<std::string>> _animationsDown, _animationsUp;
  double _value = 0, _beginValue = 0, _deltaValue = 0, _accumulatedTime = 0;
  math::easing::Fn _func = nullptr;
  math::easing::Fn _inFunc = nullptr, _outFunc = nullptr;
  bool _animating = false;
  double _approachRate = 1, _alphaIntensity = 1, _expandIntensity = 1;
  bool _selected = false;
  // The attachment under the pointer while hovered; the monitor task springs the action back
  // when the pointer leaves it without a move event reaching the skeleton.
  std::shared_ptr<Object> _hoveredAttachment;
  bool _monitoring = false;
  void startHoverMonitor();
  double _time = 0.2, _expandValue = 0.2, _shrinkValue = 0.2;
};

}  // namespace kelmora::spine
