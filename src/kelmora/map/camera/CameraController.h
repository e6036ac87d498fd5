#pragma once
// The framework's older touch-driven camera for world layers.
//
// A singleton that owns one 2D camera, gives it to layers, tracks the fingers that reach it as a
// touch receiver, keeps the camera inside bounds (through its one touch state, CameraZoomState),
// answers visibility and position queries and runs eased zoom seeks. It is the culling camera of
// world objects made before start-up installs Nikon (see DefaultCamera), and the listener
// position of positional sound when the audio service was given no camera. It locks its touch
// state between "start_loading" and "finish_loading".
//
// Zoom is the 2D camera's scale (world units per window pixel); h is the height scale of the
// zoom state. The other keys of the `camera` section are read each time they are used.

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "kelmora/foundation/events/Events.h"
#include "kelmora/map/camera/CameraTypes.h"
#include "kelmora/map/camera/CameraZoomState.h"
#include "kelmora/map/camera/CullingCamera.h"
#include "kelmora/foundation/touches/TouchReceiver.h"
#include "platform/core/Object.h"
#include "platform/core/Singleton.h"
#include "platform/gfx/Action.h"
#include "platform/gfx/Layer.h"

namespace kelmora {

class CameraController : public Object,
                         public Singleton<CameraController>,
                         public TouchReceiver,
                         public PositionalCamera,
                         public CullingCamera {
  KEL_CLASS(CameraController, "kelmora.map.camera.CameraController", Object)
 public:
  CameraController();
  ~CameraController() override;

  // Stops the zoom-seek task and every task of the zoom state.
  void stopAllCoroutines();
  void setLocked(bool locked) { _zoom->setLocked(locked); }
  CameraZoomState& getState() { return *_zoom; }
  const platform::gfx::CameraPtr& getCamera() const { return _camera; }
  int addZoomCallback(CameraZoomState::ZoomCallback callback) { return _zoom->addZoomCallback(std::move(callback)); }
  void removeZoomCallback(int id) { _zoom->removeZoomCallback(id); }
  void reset();
  void enableTouches(bool value) { _enabled = value; }
  // The camera glides to the point.
  void setPosition(double x, double y);
  void centerCameraPosition() { _zoom->centerCamera(); }
  // The camera is put at the point at once.
  void forceCameraPosition(double x, double y);
  void setForceBound(bool value) { _zoom->setForceBound(value); }
  double getZoomMin() const { return _zoom->getZoomMin(); }
  double getZoomMax() const { return _zoom->getZoomMax(); }

  using Point = std::array<double, 2>;
  platform::gfx::ActionPtr seekZoomOut(double time, std::optional<Point> point = {}, platform::gfx::Curve ease = platform::gfx::Ease::SmoothStep);
  platform::gfx::ActionPtr seekZoomIn(double time, std::optional<Point> point = {}, platform::gfx::Curve ease = platform::gfx::Ease::SmoothStep);
  // minimum + zoom × (maximum − minimum); a fraction above 1 counts as 1.
  platform::gfx::ActionPtr seekZoomPercentage(double zoom, double time, std::optional<Point> point = {},
                                    platform::gfx::Curve ease = platform::gfx::Ease::SmoothStep);
  // An eased move to the point with the zoom (the current one when none), never below 0 or
  // above the maximum. The timed move, or none.
  platform::gfx::ActionPtr seekZoom(std::optional<double> zoom, double time, Point point, platform::gfx::Curve ease = platform::gfx::Ease::SmoothStep);
  const platform::gfx::ActionPtr& getSeekAction() const { return _action; }

  Vector getCenter() const { return _zoom->getCenter(); }
  // Takes the camera from the previous layers and gives it to these.
  void setLayers(const std::vector<platform::gfx::LayerPtr>& layers);
  const std::vector<platform::gfx::LayerPtr>& getLayers() const { return _layers; }
  // {minX, minY, minZ, maxX, maxY, maxZ}.
  void setBounds(const std::array<double, 6>& bounds);
  // {minX, minY, maxX, maxY}.
  void setBoundsSlim(const std::array<double, 4>& bounds);
  const std::array<double, 6>& getBounds() const { return _bounds; }
  double getZoomValue() const { return _camera->getScl().x; }
  double getHeightScale() const { return _zoom->getHeightScale(); }
  double getTrueZoom() const { return getZoomValue() / getHeightScale(); }
  // A new pair each call.
  Point getCameraPosition() const;
  void setFictionalBaseHeight(double height) { _fictionalBaseHeight = height; }
  Fictional3DPos getFictional3DPos() const override;
  // Strictly inside the visible rectangle widened by the prop's `cullSize` field; false for none.
  bool isVisible(const platform::gfx::TransformPtr& prop) const override;
  // Chooses the active state from the tracked touches.
  void refresh();
  void handleEvent(const std::string& event, const Args& args);
  void updateMaxTouchCount();
  void resetMaxTouchCount() { _maxTouchCount = 0; }
  int getMaxTouchCount() const { return _maxTouchCount; }
  int getTouchCount() const { return static_cast<int>(_touches.size()); }
  bool hasActiveState() const { return _state != nullptr; }

  // True when the zoom state used the touch, false when touches are off or the state refused
  // it, nothing otherwise.
  std::optional<bool> receiveTouch(const TouchPtr& touch);
  bool handleTouch(const TouchPtr& touch) override { return receiveTouch(touch).value_or(false); }

 private:
  struct Listener;
  bool isTracked(const TouchPtr& touch) const;
  void forget(const TouchPtr& touch);

  platform::gfx::CameraPtr _camera;
  platform::gfx::ActionPtr _action;
  TaskPtr _seekTask;
  std::shared_ptr<CameraZoomState> _zoom;
  std::vector<platform::gfx::LayerPtr> _layers;
  std::vector<std::pair<Value, TouchPtr>> _touches;  // by id, in the order they came
  CameraZoomState* _state = nullptr;
  bool _enabled = true;
  std::array<double, 6> _bounds{};
  int _lastTouches = 0;
  int _maxTouchCount = 0;
  double _fictionalBaseHeight = 600;
  std::shared_ptr<EventHandler> _listener;
};

}  // namespace kelmora
