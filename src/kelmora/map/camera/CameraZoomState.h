#pragma once
// The legacy camera's one touch state: one finger drags, two fingers pinch-zoom about their
// midpoint, a release flings, and a pinch or drag past the limits stretches like a rubber band
// and springs back once the fingers are gone. The camera is smoothed toward a goal every frame.
//
// Zoom is the 2D camera's scale (world units per window pixel). W and H are the window size,
// read when the state is built; the height scale h = scale_base[2] / H multiplies every zoom
// limit and both variations. The goal is _location + _offset + _target; the bound tests use
// _location + _offset. The effective bounds are the plain bounds shrunk by an inset that grows
// with the zoom goal.
//
// Configuration: `zoom` of the `camera` section is read once, when the state is built; the other
// keys each time they are used. The game replaces the framework's section with its own record,
// which lacks most of them: a key that is missing takes the framework's default (zoom_variation
// 0.3, position_variation 500, scale_base {1136, 640}, speed_zoom 8, speed_position 12,
// scroll_time 2).
//
// Tasks (cooperative, one step per frame): the correction after a gesture, the smoothing toward
// the goal, and the fling. Starting one anew replaces its previous run.

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "kelmora/map/camera/CameraState.h"
#include "platform/core/Task.h"

namespace kelmora {

class CameraZoomState : public CameraState {
  KEL_CLASS(CameraZoomState, "kelmora.map.camera.CameraZoomState", CameraState)
 public:
  using ZoomCallback = std::function<void(double zoomValue)>;
  using SeekCallback = std::function<void(CameraZoomState& state, double x, double y, double zoom)>;
  using DeltaTimeFunction = std::function<double()>;

  // First-finger positions kept for the fling, and the fling's length in frames.
  static constexpr std::size_t SAMPLE_SIZE = 2;
  static constexpr int TIME = 30;

  explicit CameraZoomState(platform::gfx::CameraPtr camera);
  ~CameraZoomState() override;

  int addZoomCallback(ZoomCallback callback);
  void removeZoomCallback(int id);
  void reset() {}
  bool isActive() const { return _active; }
  void setLocked(bool locked) { _locked = locked; }
  bool isLocked() const { return _locked; }
  void setBoundMin(const Vector& v) { _boundMin.set(v.x, v.y); }
  void setBoundMax(const Vector& v) { _boundMax.set(v.x, v.y); }
  void setForceBound(bool value) { _forceBound = value; }
  void setZoomMin(double value) { _zoomMin = value; }
  void setZoomMax(double value) { _zoomMax = value; }
  double getZoomMin() const;
  double getZoomMax() const;
  double getZoomVariation() const;
  double getPositionVariation() const;
  double getHeightScale() const;
  struct RenderRect {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
  };
  // The visible rectangle; none until first computed.
  const std::optional<RenderRect>& getRenderBounds() const { return _render; }
  void setRenderBounds();
  void enter() override;
  void leave() override;
  void seekPosition(const Vector& position);
  void centerCamera();
  Vector getCenter() const;
  void forceCameraPosition(const Vector& position);
  const Vector& getPlainBoundMin() const { return _boundMin; }
  const Vector& getPlainBoundMax() const { return _boundMax; }
  bool handleTouch(const TouchPtr& touch) override;
  int addCameraSeekCallback(SeekCallback callback);
  void removeCameraSeekCallback(int id);
  void setDeltaTimeFunction(DeltaTimeFunction func) { _deltaTimeFunc = std::move(func); }
  void forceRunSeekPositionCallbacks();
  double getZoomValue() const { return _zoomValue; }
  void stopAllCoroutines();
  void updateZoomValue();

  // Read-outs of the gesture state.
  double getZoomGoal() const { return _zoom; }
  const Vector& getLocation() const { return _location; }
  const Vector& getOffset() const { return _offset; }
  const Vector& getTarget() const { return _target; }
  const Vector& getGestureCenter() const { return _center; }
  const Vector& getFlingVector() const { return _averageVector; }
  int getInertiaCountdown() const { return _inertiaCountdown; }
  bool isFlinging() const { return _inertiaCountdownTrigger; }
  bool isSmoothing() const { return _smoothTask && _smoothTask->isAlive(); }
  bool isCorrecting() const { return _correctionTask && _correctionTask->isAlive(); }
  const TouchPtr& getSyntheticTouch() const { return _touch; }

  // Dynamic inset and effective bounds.
  Vector _inset() const;
  Vector _effectiveMin() const;
  Vector _effectiveMax() const;
  Vector _overshoot(const Vector& p) const;
  void _update(double zoomStep, const Vector& offset, bool rubberBand);
  void _seekCameraValues();

 private:
  Vector world(const Vector& window) const { return _convertVectorToWorld(window); }
  Vector midpointOf(const std::vector<Vector>& positions) const;
  void startFling();
  void flingLoop();
  bool smoothStep();
  void stopFling();

  double _W = 0, _H = 0;
  double _zoomMin = 1, _zoomMax = 8;
  bool _active = false;
  bool _locked = false;
  double _zoom = 1;
  double _zoomValue = 1;
  double _curve = 1;
  double _distance = 0;
  Vector _center;
  Vector _cameraPos;
  Vector _location;
  Vector _diff;
  Vector _offset;
  Vector _target;
  Vector _lastMidpoint;
  Vector _boundMin;
  Vector _boundMax;
  bool _forceBound = false;
  std::optional<RenderRect> _render;
  std::vector<std::pair<int, ZoomCallback>> _zoomCallbacks;
  std::vector<std::pair<int, SeekCallback>> _cameraSeekCallbacks;
  int _nextCallbackId = 1;
  DeltaTimeFunction _deltaTimeFunc;
  std::deque<double> _previousTouchesX;
  std::deque<double> _previousTouchesY;
  Vector _averageVector;
  Vector _lastAverageVector;
  int _inertiaCountdown = 0;
  bool _inertiaCountdownTrigger = false;
  TouchPtr _touch;

  // Smoothing state of the running smoothing task.
  struct Smoothing {
    double clock = 0;
    double settle = 0;
    double z = 1;
    Vector p;
    double speedZoom = 8;
    double speedPosition = 12;
  } _smooth;
  TaskPtr _correctionTask;
  TaskPtr _smoothTask;
  TaskPtr _flingTask;
};

}  // namespace kelmora
