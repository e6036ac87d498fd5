#pragma once
// The scrolling area: a panel whose children ride on a content transform that the finger drags,
// that keeps moving after release (the fling, a distance per 1/60 s damped by `drag`), springs
// back when pulled past the content's ends (the bounce), and can be moved by the program
// (scrollTo) or the mouse wheel.
//
// A scroll claims the touches that start inside its box and forwards each one to the touchable
// descendant under the finger, cancelling that child's touch once the finger has travelled
// `movecancel` along the scroll's axes, so buttons inside a dragged list do not fire. Two
// out-of-bounds tests (`oobcancel` for the scroll's box, `oobelementcancel` for the touched
// item's box) call the onCancelScroll callback, which lets a screen drag an item out of a list.
//
// Clipping comes from the ordinary `clipping` key; the clipping rectangle sits on the scroll's
// own prop, so it stays in place while the content moves (a list view inside uses it as its
// window).

#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "kelmora/ui/nui/panels/Panel.h"
#include "platform/gfx/Action.h"

namespace kelmora::nui {

class Scroll : public Panel {
  KEL_CLASS(Scroll, "kelmora.nui.panels.Scroll", Panel)
 public:
  static constexpr int SAMPLES = 10;
  static constexpr double SAMPLE_TIME_THRESHOLD = 0.2;
  static constexpr double DRAG = 0.9;
  static constexpr double BOUNCEBACK = 10;
  static constexpr double MOVE_CANCEL = 10;
  static constexpr double VELOCITY = 60;
  static constexpr double MIN_VELOCITY_THRESHOLD = 0.5;
  static constexpr int MAX_WHEEL_SAMPLES = 5;
  static constexpr double MAX_WHEEL_ALIVE_TIME = 0.1;
  // Touch keys of the scroll's own: NoSelectRelease runs on a release without a selected child
  // and without having scrolled (register with onTouchKey).
  struct TOUCH {
    static const Value& NoSelectRelease();
  };
  using CancelScrollFn = std::function<void(const TouchPtr& touch, const PanelPtr& element)>;

  void initialize() override;
  void init(const Value& description, const Value& children) override;
  void destroy(bool fromParent = false) override;

  void addWheelScroll(double amount);
  // Brings the content point (x right from the content's left edge, y down from its top edge) to
  // the window's centre (its top-left corner with skipCentering); over `time` with `easing` when
  // a time is given. Null when there is nothing to scroll or the offset would not change.
  PanelPtr scrollTo(double x, double y, std::optional<double> time = std::nullopt,
                    std::optional<platform::gfx::Curve> easing = std::nullopt, bool skipCentering = false);
  PanelPtr setAnchor(const Value& anchor);
  const Value& getAnchor() const { return _anchor; }
  void update(double deltaTime) override;
  void onCancelScroll(CancelScrollFn callback) { _cancelScrollCb = std::move(callback); }
  bool isScrolling() const { return _scrolling; }
  std::pair<double, double> getMaxScroll() const;
  std::pair<double, double> getScrollPosition() const;
  // 0 at the start; -1 (horizontal) or 1 (vertical) at the end; 0 when nothing can scroll.
  double getScrollProgress() const;
  std::pair<double, double> getVelocity() const { return _velocity; }
  void setVelocity(double vx, double vy) { _velocity = {vx, vy}; }
  const platform::gfx::TransformPtr& getContent() const { return _content; }
  PanelPtr getSelectedChild() const { return _selectedChild.lock(); }
  PanelPtr getTouchedElement() const { return _touchedElement.lock(); }
  bool isMoveCancelled() const { return _moveCancelled; }
  double getTouchClock() const { return _touchClock; }

  bool onTouchEnter(const TouchPtr& touch) override;
  bool onWheelMove(const TouchPtr& touch) override;
  bool onTouchMove(const TouchPtr& touch) override;
  bool onTouchCancel(const TouchPtr& touch) override;
  bool onTouchRelease(const TouchPtr& touch) override;
  void _cancelScroll(const TouchPtr& touch);
  void _reparent(const PanelPtr& child) override;
  PanelPtr _findTouchable(const TouchPtr& touch) override;
  void _addScrollSample(double dx, double dy, double time);
  std::pair<double, double> _calculateVelocity() const;
  void _adjustVelocity(double deltaTime);
  void _adjustOutOfBounds(double deltaTime);

 protected:
  struct Geometry {
    double CW, CH, W, H, VW, VH, leftGap, topGap;
  };
  Geometry _geometry() const;
  bool _result() const { return touchable.value_or(true); }
  void _endTouch(const TouchPtr& touch);

  int _direction = NUI::Direction::Horizontal;
  double _drag = DRAG;
  int _oobCancel = 0;
  int _oobElementCancel = 0;
  int _sampleCount = SAMPLES;
  double _sampleTime = SAMPLE_TIME_THRESHOLD;
  double _bounceback = BOUNCEBACK;
  double _moveCancel = MOVE_CANCEL;
  bool _sizeLock = false;
  bool _noScrollCancel = false;
  Value _anchor;

  platform::gfx::TransformPtr _content;
  platform::gfx::ActionPtr _scrollAction;
  bool _scrolling = false;
  double _touchClock = 0;
  struct Sample {
    double dx, dy, t;
  };
  std::deque<Sample> _samples;  // newest first
  std::pair<double, double> _velocity{0, 0};
  std::pair<double, double> _lastTouch{0, 0};
  std::pair<double, double> _totalOffset{0, 0};
  std::weak_ptr<Panel> _selectedChild;
  std::weak_ptr<Panel> _touchedElement;
  bool _moveCancelled = false;
  CancelScrollFn _cancelScrollCb;
  std::vector<std::pair<double, double>> _wheelSamples;  // (amount, expiry), oldest first
  double _wheelClock = 0;
};

}  // namespace kelmora::nui
