/*
 * Computes where a node stands in the world, how it looks and whether a point hits it, then hands
 * it to the draw context. World values are not cached: matrices, visibility and colour are worked
 * out through the parent links at each call, so a change to a parent shows at the next query.
 * Timed changes go through tweens that add small steps to the current value. Drawing combines
 * these results, setting the batch state first and then letting the deck emit its geometry.
 */
#include "platform/gfx/Prop.h"

#include <algorithm>

#include "platform/gfx/Layer.h"
#include "platform/gfx/Renderer.h"

namespace kelmora::platform::gfx {

// ---- Transform

void Transform::setParent(TransformPtr parent) {
  if (parent.get() == this) return;  // a node cannot follow itself
  parent_ = std::move(parent);
}

Affine Transform::localMatrix() const {
  // Most props never turn: the matrix rotation(0) gives (its sine, rounded to +0, negated), without
  // the cosine and sine.
  const Affine turn = rot_ == 0 ? Affine{1, 0, -0.0, 1, 0, 0} : Affine::rotation(rot_);
  // Read from right to left: the pivot goes to the origin, then scale, turn and move. With pivot
  // (10, 0), scale 2 and location (100, 0), local (10, 0) lands on (100, 0) and local (15, 0) on
  // (110, 0).
  return Affine::translation(loc_.x, loc_.y) * turn * Affine::scaling(scl_.x, scl_.y) *
         Affine::translation(-piv_.x, -piv_.y);
}

Affine Transform::worldMatrix() const {
  Affine m = localMatrix();
  // Walk up; a depth cap guards against a cycle made through several links.
  int depth = 0;
  for (const Transform* p = parent_.get(); p && depth < 256; p = p->parent_.get(), ++depth) {
    // The parent multiplies from the left, so the child's own matrix is applied to a point first.
    m = p->localMatrix() * m;
  }
  return m;
}

const Value& Transform::fields() {
  // The table is made on first use, so nodes without fields carry none. The returned reference is
  // to a member and ends with the node.
  if (!fields_.isTable()) fields_ = Value::table();
  return fields_;
}

namespace {
template <typename Self>
std::weak_ptr<Object> weakOf(Self* self) {
  // shared_from_this throws when no shared_ptr owns the node, as during its constructor. The
  // target is then an empty weak pointer.
  try {
    return self->shared_from_this();
  } catch (const std::bad_weak_ptr&) {
    return {};
  }
}

// The callbacks passed in capture the node as a raw pointer and so do not keep it alive. The weak
// target given to the tween is its only link to the node's lifetime.
ActionPtr startTween(Transform* self, double seconds, Curve curve, Tween::Begin begin, Tween::Apply apply) {
  auto t = std::make_shared<Tween>(seconds, std::move(curve), weakOf(self), std::move(begin), std::move(apply));
  return t->start();
}
}  // namespace

ActionPtr Transform::moveLoc(double dx, double dy, double seconds, Curve curve) {
  // d is used as a share of the whole change and added to the current location. Moves that overlap
  // therefore add up instead of overwriting each other.
  return startTween(this, seconds, std::move(curve), nullptr,
                    [this, dx, dy](double d, double) { addLoc(dx * d, dy * d); });
}

ActionPtr Transform::seekLoc(double x, double y, double seconds, Curve curve) {
  // The begin callback measures the distance and the apply callback spends it, so both share this
  // one value. As steps are added, another move running meanwhile shifts the end point by its own
  // amount.
  auto delta = std::make_shared<Vec2>();
  return startTween(
      this, seconds, std::move(curve), [this, delta, x, y] { *delta = {x - loc_.x, y - loc_.y}; },
      [this, delta](double d, double) { addLoc(delta->x * d, delta->y * d); });
}

ActionPtr Transform::moveScl(double dx, double dy, double seconds, Curve curve) {
  return startTween(this, seconds, std::move(curve), nullptr,
                    [this, dx, dy](double d, double) { addScl(dx * d, dy * d); });
}

ActionPtr Transform::seekScl(double x, double y, double seconds, Curve curve) {
  auto delta = std::make_shared<Vec2>();
  return startTween(
      this, seconds, std::move(curve), [this, delta, x, y] { *delta = {x - scl_.x, y - scl_.y}; },
      [this, delta](double d, double) { addScl(delta->x * d, delta->y * d); });
}

ActionPtr Transform::moveRot(double degrees, double seconds, Curve curve) {
  return startTween(this, seconds, std::move(curve), nullptr, [this, degrees](double d, double) { addRot(degrees * d); });
}

ActionPtr Transform::seekRot(double degrees, double seconds, Curve curve) {
  // The difference is not wrapped to the shorter way round: seeking 10 from 350 turns by -340
  // degrees, not by 20.
  auto delta = std::make_shared<double>();
  return startTween(
      this, seconds, std::move(curve), [this, delta, degrees] { *delta = degrees - rot_; },
      [this, delta](double d, double) { addRot(*delta * d); });
}

// ---- ScissorRect

Rect ScissorRect::worldRect() const {
  Affine m = worldMatrix();
  Rect r = rect_.normalized();
  Vec2 c[4] = {m.apply(r.xMin, r.yMin), m.apply(r.xMax, r.yMin), m.apply(r.xMax, r.yMax), m.apply(r.xMin, r.yMax)};
  // The box starts at a real corner rather than at zero, so the origin is not drawn into it. A
  // turned rectangle yields the upright box around it, which is larger than the rectangle itself.
  Rect out{c[0].x, c[0].y, c[0].x, c[0].y};
  for (auto& p : c) {
    out.xMin = std::min(out.xMin, p.x);
    out.yMin = std::min(out.yMin, p.y);
    out.xMax = std::max(out.xMax, p.x);
    out.yMax = std::max(out.yMax, p.y);
  }
  int depth = 0;
  for (const ScissorRect* o = outer_.get(); o && depth < 64; o = o->outer_.get(), ++depth) {
    if (o == this) break;
    out = out.intersect(o->worldRect());
  }
  return out;
}

// ---- Prop

Prop::~Prop() = default;

bool Prop::isVisible() const {
  if (!visible_) return false;
  // A visible prop still asks its linked parent, which asks its own in turn, so one hidden
  // ancestor along the links hides everything below it.
  if (visLinked_) {
    if (auto* p = dynamic_cast<const Prop*>(parent_.get())) return p->isVisible();
  }
  return true;
}

void Prop::setColor(double r, double g, double b, double a) {
  color_ = {float(r), float(g), float(b), float(a)};
}

Color Prop::worldColor() const {
  Color c = color_;
  if (auto source = alphaSource_.lock()) {
    // Links that go round in a circle stop here instead of recursing forever.
    static thread_local int depth = 0;
    if (depth < 64) {
      ++depth;
      float a = source->worldColor().a;
      --depth;
      // Own alpha 0.5 with a source alpha of 0.8 gives 0.8 for Replace and 0.4 for Multiply. A
      // linked parent with alpha 0.5 then halves either result. An expired source leaves the
      // prop's own alpha in force.
      c.a = alphaMode_ == AlphaLink::Replace ? a : c.a * a;
    }
  }
  if (colorLinked_) {
    if (auto* p = dynamic_cast<const Prop*>(parent_.get())) c = c * p->worldColor();
  }
  return c;
}

void Prop::setPriority(double priority) {
  // Setting the same value again must not cost the layer a new sort.
  if (priority == priority_) return;
  priority_ = priority;
  // Without a strong reference taken and dropped: the layer is alive while layer_ is.
  if (layerOf_ && !layer_.expired()) layerOf_->markUnsorted();
}

void Prop::relinkColor() {
  // An explicit setColorInheritance choice wins over the class default, but a link still needs a
  // parent that has a colour.
  bool wanted = colorInheritance_.value_or(linksColorByDefault());
  colorLinked_ = parent_ && parent_->hasColor() && wanted;
}

void Prop::setParent(TransformPtr parent) {
  if (parent.get() == this) return;
  // Unlinking clears the transform and visibility links, and (by this class's choice) the colour
  // link too.
  visLinked_ = false;
  colorLinked_ = false;
  Transform::setParent(std::move(parent));
  if (!parent_) return;
  // A plain transform as parent has neither visibility nor colour, so it only places the prop.
  visLinked_ = parent_->hasVisibility();
  relinkColor();
}

void Prop::setAlphaLink(const PropPtr& source, AlphaLink mode) {
  // Naming the prop itself as source counts as no link, since its alpha would otherwise depend on
  // itself.
  alphaSource_ = source.get() == this ? std::weak_ptr<Prop>() : std::weak_ptr<Prop>(source);
  alphaMode_ = mode;
}

void Prop::setColorInheritance(bool on) {
  colorInheritance_ = on;
  if (parent_) relinkColor();
}

ActionPtr Prop::seekColor(double r, double g, double b, double a, double seconds, Curve curve) {
  auto delta = std::make_shared<Color>();
  // As with seekLoc, the difference is taken in the begin callback. Each step goes through the
  // virtual setColor, so an override sees every intermediate colour.
  auto t = std::make_shared<Tween>(
      seconds, std::move(curve), weakOf(this),
      [this, delta, r, g, b, a] {
        *delta = {float(r - color_.r), float(g - color_.g), float(b - color_.b), float(a - color_.a)};
      },
      [this, delta](double d, double) {
        setColor(color_.r + delta->r * d, color_.g + delta->g * d, color_.b + delta->b * d, color_.a + delta->a * d);
      });
  return t->start();
}

ActionPtr Prop::moveColor(double dr, double dg, double db, double da, double seconds, Curve curve) {
  auto t = std::make_shared<Tween>(seconds, std::move(curve), weakOf(this), nullptr, [this, dr, dg, db, da](double d, double) {
    setColor(color_.r + dr * d, color_.g + dg * d, color_.b + db * d, color_.a + da * d);
  });
  return t->start();
}

std::optional<Rect> Prop::localBounds() const {
  if (!deck_) return std::nullopt;
  return deck_->bounds(index_);
}

bool Prop::inside(double worldX, double worldY, double pad) const {
  auto b = localBounds();
  if (!b) return false;
  Affine m = worldMatrix();
  // The point is brought into local space, so a turned prop is tested against its own rectangle
  // and not the looser box of worldBounds().
  Vec2 p = m.inverse().apply(worldX, worldY);
  Rect r = *b;
  // Pad in world units: convert through the scale.
  Vec2 s = m.scale();
  // With pad 4 and scale 2 the local margin is 2 units. An axis of zero scale gets no margin,
  // which avoids the division.
  double px = s.x != 0 ? pad / std::abs(s.x) : 0, py = s.y != 0 ? pad / std::abs(s.y) : 0;
  return p.x >= r.xMin - px && p.x <= r.xMax + px && p.y >= r.yMin - py && p.y <= r.yMax + py;
}

std::optional<Rect> Prop::worldBounds() const {
  auto b = localBounds();
  if (!b) return std::nullopt;
  Affine m = worldMatrix();
  Vec2 c[4] = {m.apply(b->xMin, b->yMin), m.apply(b->xMax, b->yMin), m.apply(b->xMax, b->yMax), m.apply(b->xMin, b->yMax)};
  Rect out{c[0].x, c[0].y, c[0].x, c[0].y};
  for (auto& p : c) {
    out.xMin = std::min(out.xMin, p.x);
    out.yMin = std::min(out.yMin, p.y);
    out.xMax = std::max(out.xMax, p.x);
    out.yMax = std::max(out.yMax, p.y);
  }
  return out;
}

void Prop::draw(DrawContext& ctx) {
  if (!deck_) return;
  Color c = worldColor() * ctx.layerColor;
  // The prop's shader comes first, then the layer's. If both are null, the batch falls back to the
  // default one.
  Shader* shader = shader_ ? shader_.get() : ctx.layerShader;
  std::optional<Rect> clip;
  if (scissor_) clip = scissor_->worldRect();
  // State must be set before emit: changing it draws the quads queued under the previous state,
  // and new quads are drawn with whatever state is current.
  ctx.setState(deck_->textures(), shader, blend_, clip);
  deck_->emit(ctx, ctx.toClip * worldMatrix(), c, index_);
}

}  // namespace kelmora::platform::gfx
