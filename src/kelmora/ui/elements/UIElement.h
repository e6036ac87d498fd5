#pragma once
// The older element kit: a screen is a tree of elements, each a plain container or a subclass.
//
// Positions are top-left corners in pixels from the parent's top-left corner (y down), and may use
// the words "left", "center", "right" (x) and "top", "center", "bottom" (y), resolved again at
// every refresh. The transformation prop holds the element's bottom-left corner in the parent's
// y-up space; the element's props and its children's transformations hang from it. Depth is a
// draw priority relative to the parent. The kit registers no touch receiver: an owner offers
// touches to the root with handleTouch.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kelmora/foundation/touches/Touch.h"
#include "platform/core/Object.h"
#include "platform/core/Task.h"
#include "platform/core/Value.h"
#include "platform/gfx/Action.h"
#include "platform/gfx/Layer.h"
#include "platform/gfx/Prop.h"

namespace kelmora::ui {

class UIElement;
using UIElementPtr = std::shared_ptr<UIElement>;

class UIElement : public Object {
  KEL_CLASS(UIElement, "kelmora.ui.elements.UIElement", Object)
 public:
  static constexpr const char* NAME = "CONTAINER";
  static constexpr platform::gfx::Vec2 CENTER{0.5, 0.5};
  static constexpr platform::gfx::Vec2 RIGHT{1, 1};
  // Showing elements by global id.
  static std::map<std::string, std::weak_ptr<UIElement>>& GLOBALS();
  // Skeleton elements shown while their skeleton is still a stand-in.
  static std::vector<UIElementPtr>& PLACEHOLDERS();
  // Drops the entries that took up their real skeleton.
  static void UpdatePlaceholders();

  UIElement();
  ~UIElement() override = default;

  void addProp(platform::gfx::PropPtr prop, bool noTransformLink = false);
  bool isVisible() const { return visible_; }
  void setVisible(bool visible) { visible_ = visible; }
  void setLayer(platform::gfx::LayerPtr layer) { layer_ = std::move(layer); }
  const platform::gfx::LayerPtr& getLayer() const { return layer_; }
  virtual void setShader(platform::gfx::ShaderPtr shader);
  void setInternalScissorRect(platform::gfx::ScissorRectPtr rect) { internalScissor_ = std::move(rect); }
  const platform::gfx::ScissorRectPtr& getInternalScissorRect() const { return internalScissor_; }
  std::size_t getPropCount() const { return props_.size(); }

  // Shows on `layer`, or on the recorded layer without one; nothing when already showing.
  virtual void show(platform::gfx::LayerPtr layer = nullptr);
  virtual void hide();

  void setId(Value id) { id_ = std::move(id); }
  const Value& getId() const { return id_; }
  // Records the depth (none keeps it) and, with a layer, sets the props' priorities.
  virtual void setDepth(std::optional<double> depth = std::nullopt);
  // The absolute priority: the first prop's.
  virtual double getDepth() const;

  void setDebug(bool debug) { debugEnabled_ = debug; }
  void showDebug(bool debug);
  // The closed outline of a rectangle (five points, the first repeated), for the debug outline.
  static std::vector<platform::gfx::Vec2> onDrawDebug(platform::gfx::Vec2 position, platform::gfx::Vec2 size);

  void setPosition(Value x, Value y);
  platform::gfx::ActionPtr seekLoc(Value x, Value y, double time, platform::gfx::Curve interp = platform::gfx::Ease::SmoothStep);
  platform::gfx::ActionPtr moveLoc(double x, double y, double time, platform::gfx::Curve interp = platform::gfx::Ease::SmoothStep);
  platform::gfx::ActionPtr seekScl(double x, double y, double time, platform::gfx::Curve interp = platform::gfx::Ease::SmoothStep);
  platform::gfx::ActionPtr seekColor(double r, double g, double b, double a, double time,
                           platform::gfx::Curve interp = platform::gfx::Ease::SmoothStep);
  // A colour fade of the transformation (the same as seekColor).
  platform::gfx::ActionPtr fade(double r, double g, double b, double a, double time, platform::gfx::Curve interp = platform::gfx::Ease::SmoothStep);
  // Glides to a position, stopping the glide the previous call started.
  platform::gfx::ActionPtr seekPosition(Value x, Value y, double time = 0.2);
  // {r, g, b[, a]}; a missing alpha becomes 1. Own props only.
  virtual void setColor(const Value& color);
  const Value& getColor() const { return color_; }
  // The transformation's location (bottom-left corner, parent's y-up space).
  platform::gfx::Vec2 getPosition() const;
  const std::pair<Value, Value>& getRecordedPosition() const { return position_; }
  virtual void setSize(double width, double height);
  platform::gfx::Vec2 getWorldSize() const;
  const platform::gfx::Vec2& getSize() const { return size_; }
  void setScale(double x, double y) { _transformation->setScl(x, y); }
  platform::gfx::Vec2 getScale() const { return _transformation->getScl(); }
  platform::gfx::Vec2 getWorldScale() const { return _transformation->worldScl(); }

  virtual void addElement(const UIElementPtr& element);
  // 0-based index of a child.
  std::optional<std::size_t> getElementPosition(const UIElementPtr& element) const;
  // Inserts at the 0-based index `pos` (clamped to the end).
  virtual void insertElement(const UIElementPtr& element, std::size_t pos);
  virtual void removeElement(const UIElementPtr& element);
  virtual void removeAll();
  virtual void clearAllElements();
  const platform::gfx::PropPtr& getTransformation() const { return _transformation; }
  bool isReorderLocked() const { return reorderLock_; }
  void setParentTransform(const platform::gfx::TransformPtr& parentTransform);
  void setParent(const UIElementPtr& parent);
  void refresh();

  virtual bool handleTouch(const TouchPtr& touch);
  virtual bool onTouch(const TouchPtr& touch);
  virtual void onClick(const TouchPtr& touch);
  // What a user runs on click, besides the log line.
  std::function<void(UIElement& element, const TouchPtr& touch)> onClickCallback;

  bool isTouchable() const { return touchable_; }
  bool isDisabled() const { return disabled_; }
  bool isShowing() const { return isShowing_; }
  void setDisabled(bool disabled) { disabled_ = disabled; }
  void setTouchable(bool touchable) { touchable_ = touchable; }
  bool isBlur() const { return blur_; }

  // The transformation's world location; one record per element, rewritten by every call.
  const platform::gfx::Vec2& getWorldPosition();
  void setWorldPosition(double x, double y);

  virtual std::vector<platform::gfx::PropPtr> getProps() const { return props_; }
  const std::vector<UIElementPtr>& getElements() const { return elements_; }
  UIElementPtr getElementById(const Value& id);
  std::size_t getElementsCount() const { return elements_.size(); }
  virtual void setClipping(const platform::gfx::ScissorRectPtr& scissorRect);
  void bringToFront();
  virtual void initFromConfig(const Value& config);
  double getWidth() const { return size_.x; }
  double getHeight() const { return size_.y; }
  virtual bool isPlaceholder() const { return false; }
  virtual bool updatePlaceholder() { return false; }

  // Whether the touch lies inside the element's rectangle (for containers that pass touches on).
  bool containsTouch(const TouchPtr& touch) { return _isTouchInside(touch); }

  // The prop all of the element's props hang from.
  platform::gfx::PropPtr _transformation;
  // Marks a scroll keeps on its children: the 1-based index of the data item shown, and whether
  // the data source asked the scroll to pass over the element.
  std::optional<int> scrollOrder;
  bool ignoredByAdapter = false;

 protected:
  virtual bool _shouldHandleTouch(const TouchPtr& touch);
  virtual bool _isTouchInside(const TouchPtr& touch);
  UIElementPtr _getParent() const { return parent_.lock(); }
  platform::gfx::Vec2 parentSize() const;
  double _getLeftPos() const { return 0; }
  double _getCenterPosX() const { return _getAnchorPoint(0, CENTER, size_.x); }
  double _getRightPos() const { return _getAnchorPoint(0, RIGHT, size_.x); }
  double _getTopPos() const { return 0; }
  double _getCenterPosY() const { return _getAnchorPoint(1, CENTER, size_.y); }
  double _getBottomPos() const { return _getAnchorPoint(1, RIGHT, size_.y); }
  // parent size[index] × scale.x − defaultSize × scale.y
  double _getAnchorPoint(int index, platform::gfx::Vec2 scale, double defaultSize) const;
  platform::gfx::Vec2 _convert(double x, double y) const;
  platform::gfx::Vec2 _convertStringToValue(const Value& x, const Value& y) const;
  // Puts a prop on the layer (or its blur companion) and takes it off again.
  void insertProp(const platform::gfx::PropPtr& prop);
  void removePropFromLayer(const platform::gfx::PropPtr& prop);
  static std::string globalKey(const Value& id) { return id.toString(); }

  std::vector<platform::gfx::PropPtr> props_;
  std::vector<UIElementPtr> elements_;
  std::pair<Value, Value> position_{Value(0), Value(0)};
  platform::gfx::Vec2 size_{0, 0};
  Value color_;
  platform::gfx::LayerPtr layer_;
  std::weak_ptr<UIElement> parent_;
  bool touchable_ = false;
  bool disabled_ = false;
  std::optional<double> depth_;
  Value id_;
  Value globalId_;
  bool visible_ = true;
  bool debugEnabled_ = false;
  bool reorderLock_ = false;
  bool blur_ = false;
  bool insertToBeginning_ = false;
  bool isShowing_ = false;
  platform::gfx::ActionPtr positionMove_;
  platform::gfx::Vec2 worldPosition_{0, 0};
  platform::gfx::ScissorRectPtr internalScissor_;
  platform::gfx::PropPtr debugProp_;
  std::vector<TaskPtr> clickTasks_;
};

// Reads a flag key of a description: only true switches a flag on.
bool descriptionFlag(const Value& config, const char* key);

}  // namespace kelmora::ui
