#pragma once
// Layers: ordered sets of props drawn through a viewport and an optional camera.
//
// Viewport: the pixel rectangle it covers on its target and its scale, the world units across
// it. With scale = size (the render service's setup) one unit is one pixel; the origin is the
// centre and y grows upwards.
// Layer: a Prop itself, so a layer has colour, visibility, a transform and a parent; its colour
// and visibility apply to everything it draws, and its own transform places its content. Props
// are drawn by priority (lower first), equal priorities in insertion order. A layer's shader is
// used by the props that have none. Window coordinates are pixels from the top left.
// Nested layers: a layer inserted into another layer (or drawn by another prop) is a group drawn
// at its place in the outer layer's order. Its props are drawn in the outer layer's space, through
// the outer camera and under the outer layer's colour; its viewport and camera are not used. Its
// visibility gates its props and its shader is the default of its props; its own transform and
// colour reach only props that link to it (setParent), so nothing is applied twice. A prop
// parented to the layer that holds it keeps that layer alive: clear() the layer to let both go.

#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Prop.h"

namespace kelmora::platform::gfx {

struct Viewport {
  // Pixel rectangle on the target, from its bottom left.
  double x = 0, y = 0, width = 0, height = 0;
  // World units across the viewport.
  double scaleX = 0, scaleY = 0;
  // Size and scale both w × h: one unit per pixel.
  static Viewport pixels(double w, double h) { return {0, 0, w, h, w, h}; }
  // World (after the camera) to clip space.
  Affine projection() const;
};

class Layer;
using LayerPtr = std::shared_ptr<Layer>;

class Layer : public Prop {
  KEL_CLASS(Layer, "kelmora.platform.gfx.Layer", Prop)
 public:
  Layer() = default;
  explicit Layer(const Viewport& vp) : viewport_(vp) {}

  void setViewport(const Viewport& vp) { viewport_ = vp; }
  const Viewport& getViewport() const { return viewport_; }
  void setCamera(CameraPtr camera) { camera_ = std::move(camera); }
  const CameraPtr& getCamera() const { return camera_; }

  // Inserting twice keeps one entry; inserting a prop that is in another layer moves it.
  void insertProp(PropPtr prop);
  // Constant time: the prop's place is left empty and the list closed up at the next props(),
  // so clearing a map of thousands of props stays linear.
  void removeProp(const PropPtr& prop);
  bool hasProp(const PropPtr& prop) const;
  void clear();
  std::size_t propCount() const { return props_.size() - holes_; }
  // Props in drawing order.
  const std::vector<PropPtr>& props() const;

  // World (layer) space to clip space: projection × camera view × inverse of the layer's own
  // placement... applied to content, i.e. projection × view × layer world.
  Affine contentToClip() const;
  // Window pixels (y down from the top of the viewport's target of `targetHeight`) and world.
  Vec2 worldToWnd(double x, double y, double targetHeight) const;
  Vec2 wndToWorld(double x, double y, double targetHeight) const;
  // Same, for the window the stage draws on.
  Vec2 worldToWnd(double x, double y) const;
  Vec2 wndToWorld(double x, double y) const;

  // Hit tests at a world point: the topmost visible prop (the one drawn last), or all visible
  // ones from top to bottom.
  PropPtr propForPoint(double x, double y) const;
  std::vector<PropPtr> propListForPoint(double x, double y) const;

  std::optional<Rect> localBounds() const override { return std::nullopt; }
  void draw(DrawContext& ctx) override;
  void markUnsorted() { sorted_ = false; }

 private:
  void drawNested(DrawContext& ctx);
  Viewport viewport_;
  CameraPtr camera_;
  // Closes up the places of removed props and sorts; every prop learns its place again.
  void compact() const;
  mutable std::vector<PropPtr> props_;
  // Removed props' places still in props_ (null entries).
  mutable std::size_t holes_ = 0;
  mutable bool sorted_ = true;
  // The priority of the prop appended last while sorted: no live prop at the end is above it.
  mutable double tailPriority_ = 0;
  std::uint64_t nextSerial_ = 1;
  // This layer, as its props refer to it (made at the first insertion).
  std::weak_ptr<Layer> self_;
  bool selfMade_ = false;
};

}  // namespace kelmora::platform::gfx
