#include "platform/gfx/Layer.h"

#include <algorithm>

#include "platform/gfx/Renderer.h"
#include "platform/gfx/Window.h"

namespace kelmora::platform::gfx {

Affine Viewport::projection() const {
  double sx = scaleX != 0 ? 2.0 / scaleX : 0, sy = scaleY != 0 ? 2.0 / scaleY : 0;
  return Affine::scaling(sx, sy);
}

void Layer::insertProp(PropPtr prop) {
  if (!prop || prop.get() == this) return;
  // The layer's own weak reference is made once: each prop takes a copy of it, not a new strong
  // reference made and dropped per insertion.
  if (!selfMade_) {
    self_ = std::static_pointer_cast<Layer>(shared_from_this());
    selfMade_ = true;
  }
  if (Layer* old = prop->layerOf_; old && !prop->layer_.expired()) {
    if (old == this) return;
    old->removeProp(prop);
  }
  prop->layer_ = self_;
  prop->layerOf_ = this;
  prop->serial_ = nextSerial_++;
  // Appending keeps the order when the new prop is not below the last one.
  if (propCount() > 0 && sorted_ && tailPriority_ > prop->priority_) sorted_ = false;
  if (sorted_) tailPriority_ = prop->priority_;
  // Many removals without a draw in between: close up before the list grows past twice its props.
  if (holes_ > 0 && holes_ >= props_.size() / 2) compact();
  prop->layerSlot_ = props_.size();
  props_.push_back(std::move(prop));
}

void Layer::removeProp(const PropPtr& prop) {
  if (!prop || prop->layerOf_ != this || prop->layer_.expired()) return;
  const std::size_t slot = prop->layerSlot_;
  if (slot >= props_.size() || props_[slot] != prop) return;
  props_[slot] = nullptr;
  ++holes_;
  prop->layer_.reset();
  prop->layerOf_ = nullptr;
}

void Layer::compact() const {
  if (holes_ > 0) {
    props_.erase(std::remove(props_.begin(), props_.end(), nullptr), props_.end());
    holes_ = 0;
  }
  if (!sorted_) {
    std::sort(props_.begin(), props_.end(), [](const PropPtr& a, const PropPtr& b) {
      if (a->priority_ != b->priority_) return a->priority_ < b->priority_;
      return a->serial_ < b->serial_;
    });
    sorted_ = true;
  }
  for (std::size_t i = 0; i < props_.size(); ++i) props_[i]->layerSlot_ = i;
  tailPriority_ = props_.empty() ? 0 : props_.back()->priority_;
}

bool Layer::hasProp(const PropPtr& prop) const {
  return prop && prop->layerOf_ == this && !prop->layer_.expired();
}

void Layer::clear() {
  for (auto& p : props_) {
    if (p) {
      p->layer_.reset();
      p->layerOf_ = nullptr;
    }
  }
  props_.clear();
  holes_ = 0;
  sorted_ = true;
}

const std::vector<PropPtr>& Layer::props() const {
  if (holes_ > 0 || !sorted_) compact();
  return props_;
}

Affine Layer::contentToClip() const {
  Affine view = camera_ ? camera_->viewMatrix() : Affine{};
  return viewport_.projection() * view * worldMatrix();
}

Vec2 Layer::worldToWnd(double x, double y, double targetHeight) const {
  Vec2 c = contentToClip().apply(x, y);
  double px = viewport_.x + (c.x + 1) * 0.5 * viewport_.width;
  double py = viewport_.y + (c.y + 1) * 0.5 * viewport_.height;  // from the bottom
  return {px, targetHeight - py};
}

Vec2 Layer::wndToWorld(double x, double y, double targetHeight) const {
  double py = targetHeight - y;
  double cx = viewport_.width != 0 ? (x - viewport_.x) / viewport_.width * 2 - 1 : 0;
  double cy = viewport_.height != 0 ? (py - viewport_.y) / viewport_.height * 2 - 1 : 0;
  return contentToClip().inverse().apply(cx, cy);
}

Vec2 Layer::worldToWnd(double x, double y) const {
  double h = Window::get().isOpen() ? Window::get().height() : viewport_.height;
  return worldToWnd(x, y, h);
}

Vec2 Layer::wndToWorld(double x, double y) const {
  double h = Window::get().isOpen() ? Window::get().height() : viewport_.height;
  return wndToWorld(x, y, h);
}

PropPtr Layer::propForPoint(double x, double y) const {
  const auto& list = props();
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (*it && (*it)->isVisible() && (*it)->inside(x, y)) return *it;
  }
  return nullptr;
}

std::vector<PropPtr> Layer::propListForPoint(double x, double y) const {
  std::vector<PropPtr> out;
  const auto& list = props();
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (*it && (*it)->isVisible() && (*it)->inside(x, y)) out.push_back(*it);
  }
  return out;
}

void Layer::draw(DrawContext& ctx) {
  if (!isVisible()) return;
  if (ctx.layerDepth > 0) {
    drawNested(ctx);
    return;
  }
  ctx.toClip = contentToClip();
  ctx.layerColor = worldColor();
  ctx.layerShader = shader_.get();
  ++ctx.layerDepth;
  // A prop drawn may remove others from this layer: their places empty out, the list stays.
  for (const auto& p : props()) {
    if (p && p->isVisible()) p->draw(ctx);
  }
  --ctx.layerDepth;
}

void Layer::drawNested(DrawContext& ctx) {
  // Layers inside layers inside... deeper than this are a cycle made through insertions.
  constexpr int kMaxDepth = 32;
  if (ctx.layerDepth >= kMaxDepth) return;
  // The outer layer's space, camera and colour stay; only the shader default may change.
  Shader* outerShader = ctx.layerShader;
  if (shader_) ctx.layerShader = shader_.get();
  ++ctx.layerDepth;
  for (const auto& p : props()) {
    if (p && p->isVisible()) p->draw(ctx);
  }
  --ctx.layerDepth;
  ctx.layerShader = outerShader;
}

}  // namespace kelmora::platform::gfx
