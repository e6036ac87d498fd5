#pragma once
// The node of every screen: a box with a layout place in its parent, a draw priority, an optional
// visual, optional clipping, touch callbacks and an ordered list of child panels.
//
// Coordinates: a panel's location is the centre of its box in its parent's frame (y up); a root
// is placed in its layer's frame. Every length a panel keeps is in final layer units: `init`
// multiplies the description's pos, width, height, size and pivot by its scaler (the very
// ScreenSize record stays unscaled); setPos takes final units.
//
// Each panel owns one prop without a picture (its transform node). Its children's and its
// visual's props are linked under it, so moving, hiding or tinting it moves, hides or tints the
// subtree. Any tree change re-lays out the whole tree from its root at once; only a root is
// registered with the Updater, which updates its tree once per frame.
//
// Touches: the owner of a screen passes touches to the root's handleTouch (a root is also a
// TouchReceiver). At touch down the root selects the highest touchable panel under the point and
// gives it the rest of the touch. Callbacks report handled by returning nil or true; every
// callback of a type runs. Draggable panels follow the finger and are dropped into drop targets;
// a dragged panel and its own subtree are never drop targets.
//
// Ownership: a panel holds its children; a child, the root's selection and drag targets are held
// weakly. destroy() is idempotent.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kelmora/ui/nui/NUI.h"
#include "kelmora/ui/nui/Updater.h"
#include "kelmora/ui/nui/visuals/Visual.h"
#include "kelmora/foundation/touches/Touch.h"
#include "kelmora/foundation/touches/TouchReceiver.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "platform/gfx/Layer.h"
#include "platform/gfx/Prop.h"

namespace kelmora {
class BlurShader;
}

namespace kelmora::nui {

class Panel : public Object, public TouchReceiver, public Updatable {
  KEL_CLASS(Panel, "kelmora.nui.panels.Panel", Object)
 public:
  using TouchCallback = std::function<Value(const TouchPtr& touch)>;
  using TouchFn = std::function<void(const TouchPtr& touch)>;
  using PanelTouchFn = std::function<void(const PanelPtr& panel, const TouchPtr& touch)>;
  using AcceptFn = std::function<void(const PanelPtr& panel, const PanelPtr& oldParent, const TouchPtr& touch)>;
  using DropFn = std::function<void(const PanelPtr& panel, const PanelPtr& target, const PanelPtr& oldParent,
                                    const TouchPtr& touch)>;
  // (elapsed time, start, change, duration).
  using Easing = std::function<double(double t, double b, double c, double d)>;

  Panel();
  ~Panel() override;

  // ---- construction ----
  virtual void initialize();
  // Reads the description (see the header comment); `children` is a Value list of built panels
  // or nil.
  virtual void init(const Value& description, const Value& children);

  // ---- plain accessors ----
  const Value& getId() const { return id; }
  void setId(Value v) { id = std::move(v); }
  std::pair<double, double> getSize() const;
  // The box that takes touches, for a panel whose picture is scaled after it was laid out.
  void setSize(double w, double h) {
    width = w;
    height = h;
  }
  const platform::gfx::PropPtr& getProp() const { return prop; }
  const platform::gfx::LayerPtr& getLayer() const { return layer; }
  double getPriority() const;
  double getLocalPriority() const { return _localPriority; }
  // Nil means 1.
  void setLocalPriority(std::optional<double> priority = std::nullopt);
  std::pair<double, double> getPos() const;
  void setPos(double x, double y);
  void setPropParent(const platform::gfx::TransformPtr& transform);
  const VisualPtr& getVisual() const { return _visual; }
  const std::shared_ptr<DebugVisual>& getDebugVisual() const { return _debugVisual; }
  SkeletonObjectPtr getSpine() const;
  // 1-based; 0 when not a child.
  int getIndex(const PanelPtr& child) const;
  std::vector<PanelPtr>& getChildren();
  bool hasChildrenList() const { return _children.has_value(); }
  PanelPtr getParent() const { return _parent.lock(); }
  PanelPtr getRoot();
  // (panel, index within its own parent); the panel itself matches with index 0 (none).
  std::pair<PanelPtr, int> find(const Value& id);
  std::vector<PanelPtr> findAll(const Value& id, std::vector<PanelPtr> list = {});
  void lock(bool flag);
  bool isLocked() const { return _lock; }
  int getFlags() const { return _flags; }
  bool hasFlag(int flag) const { return (_flags & flag) != 0; }
  int getAlign() const { return align; }
  std::optional<bool> getVisibleFlag() const { return _visible; }
  std::optional<bool> getClipping() const { return _clipping; }
  const platform::gfx::ScissorRectPtr& getScissorRect() const { return _scissorRect; }
  const std::optional<std::array<double, 2>>& getVisualSize() const { return _visualSize; }
  int getVisualAlign() const { return _visualAlign; }
  const std::optional<std::array<double, 2>>& getChildrenTopLeft() const { return _childrenTopLeft; }
  const std::optional<std::array<double, 2>>& getChildrenSize() const { return _childrenSize; }
  PanelPtr getSelectedElement() const { return _selected.lock(); }
  // Script-style values game code keeps on a panel (a record it shows, a handler, state flags).
  Value fields();

  // ---- showing ----
  virtual PanelPtr show(const platform::gfx::LayerPtr& layer = nullptr, bool fromParent = false);
  virtual PanelPtr hide(bool fromParent = false);
  virtual void destroy(bool fromParent = false);
  bool isShowing() const { return showing; }
  bool isDestroyedPanel() const { return _destroyed; }

  // ---- tree operations ----
  PanelPtr add(const PanelPtr& child);
  PanelPtr insert(const PanelPtr& child, int position);
  PanelPtr insert(const std::vector<PanelPtr>& children, int position);
  // Where a dropped panel lands; (x, y) is its location in this panel's frame. Panel appends.
  virtual PanelPtr insertByPos(const PanelPtr& child, double x, double y);
  PanelPtr move(const PanelPtr& child, int position);
  // (this panel, former 1-based index); (null, 0) when nothing happened.
  std::pair<PanelPtr, int> remove(const PanelPtr& child, bool keepVisible = false);
  void pluck();
  void removeAll();
  void destroyAll();

  // Per frame: children, visual, then one step of the drop tween.
  void update(double deltaTime) override;

  // ---- touches ----
  PanelPtr onTouch(int type, TouchCallback callback);
  // The short form: always-true for Down, Move and Cancel, `callback` for Up.
  PanelPtr onTouch(TouchCallback callback);
  // A slot name given as type: warns, and files the callback where no touch reaches it.
  PanelPtr onTouch(const std::string& type, TouchCallback callback);
  // Any other key (the scrolling panel files its own callbacks under one).
  PanelPtr onTouchKey(const Value& key, TouchCallback callback);
  PanelPtr clearTouch(std::optional<int> type = std::nullopt);
  bool hasTouchCallbacks(const Value& key) const;
  virtual bool onTouchEnter(const TouchPtr& touch);
  virtual bool onTouchMove(const TouchPtr& touch);
  virtual bool onMouseMove(const TouchPtr& touch);
  virtual bool onTouchCancel(const TouchPtr& touch);
  virtual bool onTouchRelease(const TouchPtr& touch);
  virtual bool onWheelMove(const TouchPtr& touch);
  bool handleMouse(const TouchPtr& touch) override;
  bool handleTouch(const TouchPtr& touch) override;

  // ---- drag and drop ----
  void forceDrag(const PanelPtr& anyPanelOfTree, const TouchPtr& touch, const PanelPtr& target = nullptr);
  PanelPtr setDragBound(const PanelPtr& bound);
  PanelPtr onDragPick(TouchFn f) { _onDragPickCb = std::move(f); return self(); }
  PanelPtr onDragMove(TouchFn f) { _onDragMoveCb = std::move(f); return self(); }
  PanelPtr onDragDrop(DropFn f) { _onDragDropCb = std::move(f); return self(); }
  PanelPtr onDraggableRemove(PanelTouchFn f) { _onDraggableRemoveCb = std::move(f); return self(); }
  PanelPtr onDraggableHover(PanelTouchFn f) { _onDraggableHoverCb = std::move(f); return self(); }
  PanelPtr onDraggableEnter(TouchFn f) { _onDraggableEnterCb = std::move(f); return self(); }
  PanelPtr onDraggableLeave(TouchFn f) { _onDraggableLeaveCb = std::move(f); return self(); }
  PanelPtr onDraggableAccept(AcceptFn f) { _onDraggableAcceptCb = std::move(f); return self(); }
  bool isDragging() const { return !_dragTarget.expired(); }
  bool isDropTweening() const { return _tween.active; }
  bool wasReparented() const { return _reparented; }

  // ---- for subclasses ----
  virtual void _updateSize();
  void _updateLayout();
  void _purgeUpdates();
  virtual void _updateInnerLayout();
  void _updateInnerLayoutDependencies();
  void _updatePriority(double parentPriority);
  void _updateVisual();
  void _updateVisibility(const PanelPtr& child);
  void _updateClipping(const platform::gfx::ScissorRectPtr& rect);
  static std::pair<double, double> _calculateAlign(int align, double x, double y, double w, double h, double W,
                                                   double H);
  std::array<double, 4> _getDimensions() const;
  virtual void _reparent(const PanelPtr& child);
  void _unparent(const PanelPtr& child);
  bool _isPointInside(double x, double y) const;
  void _resetChildrenTopLeft();
  void _adjustChildrenTopLeft(double x, double y);
  bool _callTouchCallbacks(const Value& type, const TouchPtr& touch);
  virtual PanelPtr _findTouchable(const TouchPtr& touch);
  PanelPtr _findTouchableChildren(const TouchPtr& touch, PanelPtr currentBest);
  bool _canTouch() const;
  void _forceCancelTouch(const PanelPtr& element = nullptr);
  void _updateDragMove(double deltaTime);
  void _cancelDragMove();
  bool _acceptsDraggables() const;
  // The drop target under (x, y); `exclude` and its subtree are never targets.
  PanelPtr _getDragTarget(double x, double y, bool scanChildren = false, const Panel* exclude = nullptr);
  static std::pair<double, double> _filterDirection(int direction, double x, double y, std::optional<double> altX,
                                                    std::optional<double> altY);
  // The touch position in this panel's layer (the screen position without a layer).
  std::pair<double, double> touchPosition(const TouchPtr& touch) const;

 protected:
  PanelPtr self() { return sharedFrom(this); }
  void _onDragEnter(const TouchPtr& touch);
  void _onDragMove(const TouchPtr& touch);
  void _onDragCancel(const TouchPtr& touch);
  void _onDragRelease(const TouchPtr& touch);
  void _filterDragBound();
  bool _wasDragging(const TouchPtr& touch) const;
  void _initVisual(const Value& cfg);
  void _initDebugVisual(const Value& cfg);
  void _initLayerShader(const Value& cfg);
  void insertOne(const PanelPtr& child, int position);

  Value id;
  platform::gfx::PropPtr prop;
  platform::gfx::LayerPtr layer;
  bool showing = false;
  int align = NUI::Align::Center;
  Value scaler;
  std::optional<double> width, height;
  double _localPriority = 1;
  std::optional<std::array<double, 2>> _childrenTopLeft;
  std::optional<std::array<double, 2>> _childrenSize;
  VisualPtr _visual;
  int _visualAlign = NUI::Align::Center;
  std::optional<std::array<double, 2>> _visualSize;
  std::shared_ptr<DebugVisual> _debugVisual;
  std::optional<bool> _clipping;
  platform::gfx::ScissorRectPtr _scissorRect;
  std::optional<bool> touchable;
  std::optional<std::vector<std::pair<Value, std::vector<TouchCallback>>>> _touchCallbacks;
  std::weak_ptr<Panel> _parent;
  std::optional<std::vector<PanelPtr>> _children;

  int _flags = NUI::Flags::None;
  std::optional<std::array<double, 2>> pos;
  std::optional<std::array<double, 2>> size;
  bool _sizeIsScreen = false;
  std::optional<std::array<double, 2>> pivot;
  std::optional<bool> _visible;
  bool _lock = false;
  std::shared_ptr<BlurShader> _layerShader;
  bool _destroyed = false;
  Value _fields;
  Value _description;

  // Touch state.
  std::optional<std::pair<double, double>> _touchStart;
  std::weak_ptr<Panel> _selected;
  std::optional<std::pair<double, double>> _rootTouchStart;

  // Drag settings and state.
  int _dragDirection = NUI::Direction::Horizontal | NUI::Direction::Vertical;
  Easing _dragEasing;
  int _dragLimit = 0;
  double _dragDropTweenTime = 1;
  std::weak_ptr<Panel> _dragTarget;   // the remembered target
  std::weak_ptr<Panel> _forcedTarget;
  std::weak_ptr<Panel> _lastTarget;
  std::pair<double, double> _dragOrigin{0, 0};
  std::pair<double, double> _dragOffset{0, 0};
  std::weak_ptr<Panel> _dragBound;
  struct Tween {
    bool active = false;
    double elapsed = 0, duration = 0, sx = 0, sy = 0, ex = 0, ey = 0;
  } _tween;
  bool _reparented = false;
  TouchFn _onDragPickCb, _onDragMoveCb, _onDraggableEnterCb, _onDraggableLeaveCb;
  DropFn _onDragDropCb;
  PanelTouchFn _onDraggableRemoveCb, _onDraggableHoverCb;
  AcceptFn _onDraggableAcceptCb;
};

}  // namespace kelmora::nui
