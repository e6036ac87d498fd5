#pragma once
// The scene graph's nodes.
//
// Transform: location, rotation (degrees), scale and pivot, optionally relative to a parent
//   (setParent). World = parent world × translate(loc) × rotate(rot) × scale(scl) × translate(−pivot).
// Prop: a Transform that is drawn: a deck (and item index), colour, visibility, a double draw
//   priority (lower first; equal priorities keep insertion order), blend mode, shader and scissor
//   rectangle. A prop is drawn when inserted into a Layer; parent links do not insert children,
//   they only make position, rotation, scale, visibility and (by default) colour follow the
//   parent. Text boxes and emitters link colour only when asked (setColorInheritance). A prop's
//   alpha may also follow another prop's (setAlphaLink), parent or not.
// ScissorRect: a clipping rectangle in its own local space; it may follow a Transform and be
//   nested in another ScissorRect (the clip is the intersection).
// Camera: a Transform whose inverse is a layer's view (a camera scale of 2 shows things at half
//   size).
//
// Ownership: a layer holds its props; a child holds its parent (never the other way), so
// parent links make no cycles. Actions hold their target weakly.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "platform/gfx/Action.h"
#include "platform/gfx/Deck.h"
#include "platform/gfx/Math.h"
#include "platform/gfx/Shader.h"

namespace kelmora::platform::gfx {

class Layer;
class Prop;
class Transform;
class ScissorRect;
class DrawContext;
using TransformPtr = std::shared_ptr<Transform>;
using PropPtr = std::shared_ptr<Prop>;
using ScissorRectPtr = std::shared_ptr<ScissorRect>;

enum class BlendMode {
  Normal,    // premultiplied alpha: src + dst × (1 − src alpha)
  Add,       // src + dst
  Multiply,  // src × dst
  Alpha,     // straight alpha: src × src alpha + dst × (1 − src alpha)
  Replace,   // src alone
};

class Transform : public Object {
  KEL_CLASS(Transform, "kelmora.platform.gfx.Transform", Object)
 public:
  Transform() = default;

  void setLoc(double x, double y) { loc_ = {x, y}; }
  void addLoc(double dx, double dy) { loc_.x += dx; loc_.y += dy; }
  Vec2 getLoc() const { return loc_; }
  void setRot(double degrees) { rot_ = degrees; }
  void addRot(double degrees) { rot_ += degrees; }
  double getRot() const { return rot_; }
  void setScl(double sx, double sy) { scl_ = {sx, sy}; }
  void setScl(double s) { scl_ = {s, s}; }
  void addScl(double dx, double dy) { scl_.x += dx; scl_.y += dy; }
  Vec2 getScl() const { return scl_; }
  void setPiv(double x, double y) { piv_ = {x, y}; }
  Vec2 getPiv() const { return piv_; }

  // Links to a parent (none unlinks); see the header comment. Subclasses add visibility and
  // colour links.
  virtual void setParent(TransformPtr parent);
  const TransformPtr& getParent() const { return parent_; }
  // Remembers the shader; props draw with it.
  virtual void setShader(ShaderPtr shader) { shader_ = std::move(shader); }
  const ShaderPtr& getShader() const { return shader_; }

  // Local and world matrices.
  Affine localMatrix() const;
  Affine worldMatrix() const;
  Vec2 worldLoc() const { return worldMatrix().apply(0, 0); }
  double worldRot() const { return worldMatrix().rotationDegrees(); }
  Vec2 worldScl() const { return worldMatrix().scale(); }
  // Local point to world and back.
  Vec2 modelToWorld(double x, double y) const { return worldMatrix().apply(x, y); }
  Vec2 worldToModel(double x, double y) const { return worldMatrix().inverse().apply(x, y); }

  // Timed moves (relative), seeks (absolute), scales and rotations. Each starts at once.
  ActionPtr moveLoc(double dx, double dy, double seconds, Curve curve = Ease::SmoothStep);
  ActionPtr seekLoc(double x, double y, double seconds, Curve curve = Ease::SmoothStep);
  ActionPtr moveScl(double dx, double dy, double seconds, Curve curve = Ease::SmoothStep);
  ActionPtr seekScl(double x, double y, double seconds, Curve curve = Ease::SmoothStep);
  ActionPtr moveRot(double degrees, double seconds, Curve curve = Ease::SmoothStep);
  ActionPtr seekRot(double degrees, double seconds, Curve curve = Ease::SmoothStep);

  // Script-style fields that code keeps on a node (a name, a bone, an animation controller...).
  // A reference to its own handle: reading a field costs no count of the table's owners.
  const Value& fields();

  // Whether the class carries a visibility and a colour (transforms and scissors do not).
  virtual bool hasVisibility() const { return false; }
  virtual bool hasColor() const { return false; }

 protected:
  Vec2 loc_{0, 0};
  double rot_ = 0;
  Vec2 scl_{1, 1};
  Vec2 piv_{0, 0};
  TransformPtr parent_;
  ShaderPtr shader_;
  Value fields_;
};

class ScissorRect : public Transform {
  KEL_CLASS(ScissorRect, "kelmora.platform.gfx.ScissorRect", Transform)
 public:
  ScissorRect() = default;
  ScissorRect(double xMin, double yMin, double xMax, double yMax) : rect_{xMin, yMin, xMax, yMax} {}
  void setRect(double xMin, double yMin, double xMax, double yMax) { rect_ = {xMin, yMin, xMax, yMax}; }
  Rect getRect() const { return rect_; }
  // Nests this rectangle inside another: the clip is the intersection of both.
  void setScissorRect(ScissorRectPtr outer) { outer_ = std::move(outer); }
  const ScissorRectPtr& getScissorRect() const { return outer_; }
  // The clip in layer (world) space: the world bounds of this rectangle intersected with those of
  // the enclosing ones.
  Rect worldRect() const;

 private:
  Rect rect_;
  ScissorRectPtr outer_;
};

class Camera : public Transform {
  KEL_CLASS(Camera, "kelmora.platform.gfx.Camera", Transform)
 public:
  // World to camera space.
  Affine viewMatrix() const { return worldMatrix().inverse(); }
};
using CameraPtr = std::shared_ptr<Camera>;

class Prop : public Transform {
  KEL_CLASS(Prop, "kelmora.platform.gfx.Prop", Transform)
 public:
  Prop() = default;
  ~Prop() override;

  void setDeck(DeckPtr deck) { deck_ = std::move(deck); }
  const DeckPtr& getDeck() const { return deck_; }
  // Item of the deck to draw (tile decks), from 1.
  void setIndex(int index) { index_ = index; }
  int getIndex() const { return index_; }

  virtual void setVisible(bool visible) { visible_ = visible; }
  bool getVisible() const { return visible_; }
  // Own visibility and the parent chain's (where linked).
  bool isVisible() const;

  virtual void setColor(double r, double g, double b, double a = 1);
  void setColor(const Color& c) { setColor(c.r, c.g, c.b, c.a); }
  Color getColor() const { return color_; }
  // Own colour modulated by the linked parents' colours.
  Color worldColor() const;

  virtual void setPriority(double priority);
  double getPriority() const { return priority_; }
  virtual void setBlendMode(BlendMode mode) { blend_ = mode; }
  BlendMode getBlendMode() const { return blend_; }
  virtual void setScissorRect(ScissorRectPtr scissor) { scissor_ = std::move(scissor); }
  const ScissorRectPtr& getScissorRect() const { return scissor_; }

  void setParent(TransformPtr parent) override;
  // Colour link for classes that do not link colour by default (text boxes, emitters): with a
  // parent it links or unlinks at once; the choice also holds for later setParent calls.
  void setColorInheritance(bool on);
  bool colorInherited() const { return colorLinked_; }
  virtual bool linksColorByDefault() const { return true; }
  // Alpha link: the alpha follows another prop's world alpha, taken as it is (Replace) or
  // multiplied into this prop's own alpha (Multiply); null unlinks. Applied before the parent's
  // colour link. The source is held weakly.
  enum class AlphaLink { Replace, Multiply };
  void setAlphaLink(const PropPtr& source, AlphaLink mode = AlphaLink::Replace);
  PropPtr getAlphaSource() const { return alphaSource_.lock(); }
  AlphaLink getAlphaLinkMode() const { return alphaMode_; }

  bool hasVisibility() const override { return true; }
  bool hasColor() const override { return true; }

  // Timed colour change to (r, g, b, a).
  ActionPtr seekColor(double r, double g, double b, double a, double seconds, Curve curve = Ease::SmoothStep);
  ActionPtr moveColor(double dr, double dg, double db, double da, double seconds, Curve curve = Ease::SmoothStep);

  // Local bounds of what it draws, when it draws anything.
  virtual std::optional<Rect> localBounds() const;
  // Hit test: the world point lies inside the drawn bounds (expanded by `pad` units).
  bool inside(double worldX, double worldY, double pad = 0) const;
  // World axis-aligned bounds, when it draws anything.
  std::optional<Rect> worldBounds() const;

  // The layer it is inserted in, if any.
  std::shared_ptr<Layer> getLayer() const { return layer_.lock(); }

  // Renderer side: draws itself through the context.
  virtual void draw(DrawContext& ctx);

 protected:
  friend class Layer;
  DeckPtr deck_;
  int index_ = 1;
  bool visible_ = true;
  bool visLinked_ = false;
  bool colorLinked_ = false;
  std::optional<bool> colorInheritance_;
  Color color_;
  double priority_ = 0;
  BlendMode blend_ = BlendMode::Normal;
  ScissorRectPtr scissor_;
  std::weak_ptr<Layer> layer_;
  // layer_'s object while layer_ holds one (read only when layer_ has not expired).
  Layer* layerOf_ = nullptr;
  std::uint64_t serial_ = 0;
  // Its index in its layer's list (the layer keeps it up to date).
  std::size_t layerSlot_ = 0;
  std::weak_ptr<Prop> alphaSource_;
  AlphaLink alphaMode_ = AlphaLink::Replace;

 private:
  void relinkColor();
};

}  // namespace kelmora::platform::gfx
