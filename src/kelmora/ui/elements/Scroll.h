#pragma once
// A scrolling container: lays its children out one after another along one axis inside a
// clipped view; a finger drag moves them, with inertia and a bounce back at the ends. The owner
// may let children be dragged out across the axis or reordered by holding and dragging, and may
// fill the scroll from a data source that keeps only the elements in view.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kelmora/ui/elements/ListDataAdapter.h"
#include "kelmora/ui/elements/UIElement.h"

namespace kelmora::ui {

class Scroll : public UIElement {
  KEL_CLASS(Scroll, "kelmora.ui.elements.Scroll", UIElement)
 public:
  static constexpr const char* NAME = "Scroll";
  struct TYPE {
    enum : int { HORIZONTAL = 1, VERTICAL = 2 };
  };
  static constexpr double DELTA_CAN_SELECT = 60;
  static constexpr double DELTA_START_SCROLL = 20;
  static constexpr double DELTA_START_DRAG_OUT = 60;
  static constexpr std::size_t SCROLL_SAMPLES_SIZE = 5;
  static constexpr double VELOCITY_EPSILON = 15;
  static constexpr double INERTIA_WEAR_OFF_SPEED = 10;
  static constexpr double OUT_OF_BOUNDS_INERTIA_WEAR_OFF_SPEED = 20;
  static constexpr double OUT_OF_BOUNDS_SLOWING = 0.6;
  static constexpr double OUT_OF_BOUNDS_GRAVITY = 5;
  // How close the bounce must come to the bounds before it lands on them.
  static constexpr double BOUNCE_LANDING = 0.5;

  Scroll();
  ~Scroll() override;

  const platform::gfx::ScissorRectPtr& getScissorRect() const { return _prop; }
  void setScrollable(bool enabled) { _scrollable = enabled; }
  bool isScrollable() const { return _scrollable; }
  void clip(const UIElementPtr& element);
  void show(platform::gfx::LayerPtr layer = nullptr) override;
  void setDepth(std::optional<double> depth = std::nullopt) override;
  double getDepth() const override { return _depth; }
  void setSize(double width, double height) override;
  void setupStartingPosition();
  void addElement(const UIElementPtr& element) override;
  void insertElement(const UIElementPtr& element, std::size_t pos) override;
  void removeElement(const UIElementPtr& element) override;
  void hide() override;
  void removeAll() override;
  void resetScrollPosition() { setContent(0); }
  void updateContent(bool smooth = false);
  bool handleTouch(const TouchPtr& touch) override;
  bool onTouch(const TouchPtr& touch) override;
  std::vector<platform::gfx::PropPtr> getProps() const override { return {}; }
  void setCenterElements(bool should) { _centerElements = should; }
  void initFromConfig(const Value& config) override;
  // A relative scroll by (content location − pos); with a time, a glide along `mode`.
  void scrollToPosition(platform::gfx::Vec2 pos, std::optional<double> time = std::nullopt,
                        platform::gfx::Curve mode = platform::gfx::Ease::SmoothStep);
  void setAdapter(const std::shared_ptr<ListDataAdapter>& adapter);
  const std::shared_ptr<ListDataAdapter>& getAdapter() const { return _adapter; }
  UIElementPtr getLastValidElement() const;
  UIElementPtr getFirstValidElement() const;
  void fillEmptyScrollerSpace();
  void refreshItems();

  int getType() const { return _type; }
  void setType(int type) { _type = type; }
  bool isClipping() const { return _clipping; }
  void setClippingEnabled(bool on) { _clipping = on; }
  void setSnapEnd(bool on) { _snapEnd = on; }
  void setAlignToBottom(bool on) { _alignToBottom = on; }
  void setReorderable(bool on) { _reorderable = on; }
  void setSpaceBetweenItems(double space) { _spaceBetweenItems = space; }
  const platform::gfx::PropPtr& getContent() const { return _content; }
  // Content location along the axis.
  double contentLocation() const;
  platform::gfx::Vec2 getContentSize() const { return _contentSize; }
  bool isOutOfBounds() const;
  double getVelocity() const { return _velocity; }
  bool isScrolling() const { return _isScrolling; }
  bool isDraggingOut() const { return _isDraggingOut; }
  bool isReordering() const { return _isReordering; }
  bool inertiaRunning() const { return _inertiaThread && _inertiaThread->isAlive(); }
  double getCurrentStartPosition() const { return _currentStartPosition; }
  int getCurrentPosition() const { return _currentPosition; }
  // Velocity of a release from the samples held.
  double releaseVelocity() const;

  // Called (scroll, touch, child) when a child is dragged out of the view.
  std::function<void(Scroll& scroll, const TouchPtr& touch, const UIElementPtr& element)> onStartDraggingOut;
  // Called with the children in their new order when a reordering touch ends.
  std::function<void(const std::vector<UIElementPtr>& elements)> onReorderDone;

 private:
  struct Sample {
    double time;
    double scroll;
  };
  int axis() const { return _type == TYPE::VERTICAL ? 2 : 1; }
  double along(platform::gfx::Vec2 v) const { return _type == TYPE::VERTICAL ? v.y : v.x; }
  double across(platform::gfx::Vec2 v) const { return _type == TYPE::VERTICAL ? v.x : v.y; }
  double viewLength() const { return along(size_); }
  double lengthOf(const UIElementPtr& e) const { return along(e->getSize()); }
  double edge() const { return viewLength() - along(_contentSize); }
  // The in-bounds range of the content location.
  std::pair<double, double> bounds() const;
  void setContent(double c);
  platform::gfx::Vec2 finger();
  bool passToChildren(const TouchPtr& touch);
  void startGesture();
  void startInertia();
  void stopTasks();
  void gestureFrame();
  bool scrollTrigger();
  bool dragOutTest();
  bool dragOutTrigger();
  bool reorderTrigger();
  void scrollStep();
  void dragOutStep();
  void reorderStep();
  void snap();
  UIElementPtr childUnderStart();
  void addSample(double time, double scroll);
  // A relative scroll; out of bounds a step is slowed unless told not to (the bounce).
  void _scroll(double dx, double dy, std::optional<double> time = std::nullopt,
               platform::gfx::Curve curve = platform::gfx::Ease::SmoothStep, bool slowed = true);
  void afterScroll();
  double relativePosition(const UIElementPtr& e) const;
  bool outOfView(const UIElementPtr& e) const;
  int freeSlot() const;
  void assignChildDepths();
  static void assignDepth(const UIElementPtr& element, double depth);
  bool draggedOut(const TouchPtr& touch) const { return touch && _draggedTouch.lock() == touch; }
  // One frame of the bounce; false once the content is in bounds.
  bool bounceStep();

  int _type = TYPE::HORIZONTAL;
  platform::gfx::ScissorRectPtr _prop;
  platform::gfx::PropPtr _content;
  platform::gfx::Vec2 _contentSize{0, 0};
  bool _clipping = true;
  bool _scrollable = true;
  bool _snapEnd = false;
  bool _alignToBottom = false;
  bool _centerElements = false;
  double _spaceBetweenItems = 0;
  bool _reorderable = false;
  double _reorderEnableTime = 0.1;
  double _depth = 0;
  TouchPtr _touch;
  platform::gfx::Vec2 _touchStartPosition{0, 0};
  platform::gfx::Vec2 _previousPosition{0, 0};
  std::optional<double> _lastTime;
  double _touchDownTime = 0;
  double _velocity = 0;
  std::vector<Sample> _scrollSamples;
  bool _isScrolling = false;
  bool _isDraggingOut = false;
  bool _isReordering = false;
  UIElementPtr _reorderElement;
  platform::gfx::Vec2 _reorderTouchOffset{0, 0};
  std::shared_ptr<ListDataAdapter> _adapter;
  int _currentPosition = 1;
  double _currentStartPosition = 0;
  bool _initialPositioning = false;
  TaskPtr _inertiaThread;
  TaskPtr _mainLogicThread;
  std::weak_ptr<Touch> _draggedTouch;
};

}  // namespace kelmora::ui
