#pragma once
// The camera of the game's worlds (colony map, space map, space combat).
//
// It owns one 2D camera (location and uniform scale) and gives it to the world's render layers.
// As a touch receiver it pans under a dragging finger, zooms about the midpoint of a pinch, and
// when the last finger lifts keeps gliding with a velocity that falls off. The view always stays
// inside the hard bounds and zoom limits; while no finger is down it is pulled back elastically
// inside the narrower soft bounds. The eased moves, the follow and the shake (nikon/) run as
// hooks at the start of each frame's update, in that order.
//
// Units: world units, y up; touches are screen pixels, y down. The scale is world units per
// screen pixel (a greater scale shows more). Screen scale = reference height / screen height
// (reference 640 until a record says otherwise); true zoom = scale / screen scale, so at true
// zoom z the view is z × reference height world units tall on any screen. The zoom-limit setters,
// applyConfig, getZoomMin/getZoomMax, getTrueZoom and the zoom behaviours speak true zoom;
// getZoomValue, getLimits, getRenderBounds and the post-update callbacks speak scale.
//
// Shared results: getCameraPosition answers in one pair that every call rewrites.
//
// Touch tracking: a Down starts tracking and touching; a Move pans and pinches; an Up that leaves
// no finger computes the fling from the last 0.1 s of move samples. Touches another receiver has
// handled, and ended ones, leave the list at the camera's next touch. While touches are enabled
// the camera consumes every touch it is offered.
//
// Callbacks are kept under ids (the add operations return one) so that they can be removed.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kelmora/map/camera/CameraTypes.h"
#include "kelmora/map/camera/CullingCamera.h"
#include "kelmora/map/camera/nikon/NikonFollow.h"
#include "kelmora/map/camera/nikon/NikonMove.h"
#include "kelmora/map/camera/nikon/NikonShake.h"
#include "kelmora/foundation/touches/Touch.h"
#include "kelmora/foundation/touches/TouchReceiver.h"
#include "platform/core/Object.h"
#include "platform/core/Singleton.h"
#include "platform/core/Task.h"
#include "platform/core/Value.h"
#include "platform/gfx/Layer.h"

namespace kelmora {

class Nikon : public Object,
              public Singleton<Nikon>,
              public TouchReceiver,
              public PositionalCamera,
              public CullingCamera,
              public NikonMove,
              public NikonFollow,
              public NikonShake {
  KEL_CLASS(Nikon, "kelmora.map.camera.Nikon", Object)
 public:
  using UpdateHook = std::function<void(Nikon&, double delta)>;
  using PostUpdateCallback = std::function<void(double x, double y, double scale)>;

  // The behaviours' hooks in the order update calls them: move-and-zoom, follow, shake.
  static const std::vector<UpdateHook>& UPDATE_HOOKS();

  static constexpr double REFERENCE_HEIGHT = 640;

  Nikon();
  ~Nikon() override;

  double calculateScreenScale() const;
  // Forgets the tracked touches; touching stays as it is.
  void clearTouches();
  // Applies a camera configuration record (the `camera` or `space_camera` section).
  Nikon& applyConfig(const Value& record);

  Nikon& setLimits(double left, double top, double right, double bottom, double zoomMin, double zoomMax);
  void setBoundaries(double left, double top, double right, double bottom);
  // {left, bottom, right, top}: hard bounds as given, soft bounds the same rectangle shrunk by the
  // default soft offset on every side. No limits are applied at once.
  void setBoundsLegacy(double left, double bottom, double right, double top);
  void setZoomLimits(double min, double max);
  void setSoftLimits(double left, double top, double right, double bottom, double zoomMin, double zoomMax);
  void setSoftBoundaries(double left, double top, double right, double bottom);
  void setZoomSoftLimits(double min, double max);

  // Detaches the camera from the layers it had and attaches it to these, in order; each driven
  // layer carries the camera in its field `camera`.
  Nikon& setLayers(const std::vector<platform::gfx::LayerPtr>& layers);
  const std::vector<platform::gfx::LayerPtr>& getLayers() const { return layers_; }
  const platform::gfx::CameraPtr& getCamera() const { return camera_; }

  Fictional3DPos getFictional3DPos() const override;
  void setFictionalBaseHeight(double height) { fictionalBaseHeight_ = height; }

  struct Limits {
    CameraPair leftTop;
    CameraPair rightBottom;
    CameraPair zoom;  // scale
  };
  Limits getLimits() const { return {boundLeftTop_, boundRightBottom_, zoomLimits_}; }
  Limits getSoftLimits() const { return {softLeftTop_, softRightBottom_, softZoomLimits_}; }
  // The soft zoom limits in true zoom.
  double getZoomMin() const;
  double getZoomMax() const;
  double getZoomValue() const;
  double getScreenScale() const { return screenScale_; }
  const CameraPair& getCameraPosition();
  // With no scale, the camera's own; with another camera, its location (and still this scale).
  RenderBounds getRenderBounds(std::optional<double> scale = {}, const platform::gfx::CameraPtr& otherCamera = nullptr) const;

  Nikon& enableTouches(bool value);
  Nikon& enableVelocity(bool value);
  Nikon& enableBounds(bool value);
  bool touchesEnabled() const { return touchesEnabled_; }
  bool velocityEnabled() const { return velocityEnabled_; }
  bool boundsEnabled() const { return boundsEnabled_; }

  int addPostUpdateCallback(PostUpdateCallback callback);
  void removePostUpdateCallback(int id);

  // Within the render bounds, edges included; false for no prop.
  bool isVisible(const platform::gfx::TransformPtr& prop) const override;

  void update(double delta);

  void updateMaxTouchCount();
  void resetMaxTouchCount() { maxTouchCount_ = 0; }
  int getMaxTouchCount() const { return maxTouchCount_; }
  int getTouchCount() const { return static_cast<int>(touches_.size()); }
  const std::vector<TouchPtr>& getTouches() const { return touches_; }
  void moveCamera(double dx, double dy);
  // Tracks a touch without a press: takes the reference midpoint, not the spread.
  void addTouch(const TouchPtr& touch);
  bool handleTouch(const TouchPtr& touch) override;
  void forceRunSeekPositionCallbacks() { _handlePostUpdateCallbacks(); }
  double getTrueZoom() const;

  bool isTouching() const { return touching_; }
  void setTouching(bool touching) { touching_ = touching; }
  double getTouchTime() const { return touchTime_; }
  struct Velocity {
    double x = 0, y = 0, scale = 0;
  };
  const Velocity& getVelocity() const { return velocity_; }
  void setVelocity(double x, double y, double scale) { velocity_ = {x, y, scale}; }
  const std::vector<double>& getMoveSamples() const { return moveSamples_; }
  double getElasticSpeed() const { return elasticSpeed_; }
  double getFalloffRatio() const { return falloffRatio_; }
  std::optional<CameraPair> getZoomAdjust() const { return zoomAdjust_; }
  CameraPair getHalfScreen() const { return halfScreen_; }

  // Midpoint of the tracked touches and their spread (sum of distances from the midpoint).
  struct Midpoint {
    double x = 0, y = 0, spread = 0;
  };
  Midpoint _getMidpoint() const;
  void _adjustVelocity(double delta);
  Velocity _calculateVelocity() const;
  void _addMoveSample(double dx, double dy, double scaleChange, double touchTime);
  void _limitCamera();
  void _softLimitCamera(double delta);
  bool _isOutOfSoftBounds() const;
  void _cleanupTouches();
  void _handlePostUpdateCallbacks();

 private:
  void panAndPinch();

  platform::gfx::CameraPtr camera_;
  CameraPair boundLeftTop_{200, 8000};
  CameraPair boundRightBottom_{9000, 200};
  CameraPair zoomLimits_{0.8, 6};
  CameraPair softLeftTop_{1000, 7000};
  CameraPair softRightBottom_{8000, 1000};
  CameraPair softZoomLimits_{1, 5};
  double screenScale_ = 1;
  std::optional<CameraPair> zoomAdjust_;
  double elasticSpeed_ = 1;
  double falloffRatio_ = 5;
  std::vector<platform::gfx::LayerPtr> layers_;
  std::vector<TouchPtr> touches_;
  int maxTouchCount_ = 0;
  std::vector<double> moveSamples_;
  CameraPair halfScreen_{0, 0};
  std::vector<std::pair<int, PostUpdateCallback>> postUpdateCallbacks_;
  int nextCallbackId_ = 1;
  double touchTime_ = 0;
  Velocity velocity_;
  bool touching_ = false;
  Midpoint reference_;
  bool touchesEnabled_ = true;
  bool velocityEnabled_ = true;
  bool boundsEnabled_ = true;
  double fictionalBaseHeight_ = 600;
  double defaultSoftOffset_ = 500;
  CameraPair position_{0, 0};
  TaskPtr task_;
};

}  // namespace kelmora
