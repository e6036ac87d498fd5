#pragma once
// What a panel shows. A panel draws nothing itself: its visual puts props into the panel's layer
// and follows the panel's box, priority and clipping.
//   Visual  the interface; every operation does nothing and reports nothing
//   Prop    a ready-made prop, placed at its aligned place plus an offset, linked under the panel
//   Image   a textured quad from an image record, stretched or tiled over the panel's box
//   Spine   a skeleton object (animations, text slots, per-slot touch callbacks)
//   Debug   a tinted rectangle with a label over the panel's box, beside any other visual
// A description may also hand over any Visual object under `visual`.

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "kelmora/ui/nui/visuals/SkeletonObject.h"
#include "kelmora/foundation/touches/Touch.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "platform/gfx/Deck.h"
#include "platform/gfx/Layer.h"
#include "platform/gfx/Prop.h"
#include "platform/gfx/TextBox.h"

namespace kelmora::nui {

class Panel;

class Visual : public Object {
  KEL_CLASS(Visual, "kelmora.nui.visuals.Visual", Object)
 public:
  Visual() = default;
  virtual void initialize(const Value& /*cfg*/) {}
  virtual void show(const platform::gfx::LayerPtr& /*layer*/) {}
  virtual void update(double /*deltaTime*/) {}
  // (x, y): the visual's aligned place in the panel's frame.
  virtual void updateLayout(Panel& /*panel*/, double /*x*/, double /*y*/) {}
  virtual void updateClipping(const platform::gfx::ScissorRectPtr& /*rect*/) {}
  virtual void hide(const platform::gfx::LayerPtr& /*layer*/) {}
  virtual void destroyVisual() {}
  virtual void lock(bool /*locked*/) {}
  virtual bool onTouchEnter(const TouchPtr&) { return false; }
  virtual bool onTouchMove(const TouchPtr&) { return false; }
  virtual bool onTouchCancel(const TouchPtr&) { return false; }
  virtual bool onTouchRelease(const TouchPtr&) { return false; }
  virtual bool onMouseMove(const TouchPtr&) { return false; }
  // The point (layer frame) lies on something of the visual that takes touches.
  virtual bool isPointOnVisual(double /*x*/, double /*y*/) { return false; }
};
using VisualPtr = std::shared_ptr<Visual>;

class PropVisual : public Visual {
  KEL_CLASS(PropVisual, "kelmora.nui.visuals.Prop", Visual)
 public:
  PropVisual() = default;
  // The prop is cfg.prop (an object value, may be absent); the offset cfg.visualOffset scaled by
  // cfg.scaler; cfg.color tints the prop.
  void initialize(const Value& cfg) override;
  void setup(const Value& cfg, platform::gfx::PropPtr prop);
  const platform::gfx::PropPtr& getProp() const { return _prop; }
  void show(const platform::gfx::LayerPtr& layer) override;
  void updateLayout(Panel& panel, double x, double y) override;
  void updateClipping(const platform::gfx::ScissorRectPtr& rect) override;
  void hide(const platform::gfx::LayerPtr& layer) override;
  void destroyVisual() override;
  double offsetX() const { return _offsetX; }
  double offsetY() const { return _offsetY; }

 protected:
  void readOffset(const Value& cfg);
  platform::gfx::PropPtr _prop;
  double _offsetX = 0, _offsetY = 0;
};

class ImageVisual : public PropVisual {
  KEL_CLASS(ImageVisual, "kelmora.nui.visuals.Image", PropVisual)
 public:
  struct Flags {
    static constexpr int None = 0;
    static constexpr int ScaleHorizontal = 1;
    static constexpr int ScaleVertical = 2;
    static constexpr int ScaleFill = 3;
  };
  // The open table of the flags by name.
  static Value FlagsTable();
  static Value NO_SIZE();

  ImageVisual() = default;
  // A text cfg.image is replaced in the description by {flags = ScaleFill, texture = the text,
  // color = cfg.color}.
  void initialize(const Value& cfg) override;
  void updateLayout(Panel& panel, double x, double y) override;
  const std::shared_ptr<platform::gfx::QuadDeck>& getDeck() const { return _deck; }
  int getFlags() const { return _flags; }

  // A prop with its own quad deck of record.texture (a list: a multi-texture), its rectangle
  // ±size/2 × scale, and the record's uv, offset, pivot, color, name, shader and blend.
  static platform::gfx::PropPtr imageObject(const Value& record, std::shared_ptr<platform::gfx::QuadDeck>* deckOut = nullptr);

 private:
  int _flags = Flags::None;
  bool _wrap = false;
  std::shared_ptr<platform::gfx::QuadDeck> _deck;
};

class SpineVisual : public PropVisual {
  KEL_CLASS(SpineVisual, "kelmora.nui.visuals.Spine", PropVisual)
 public:
  SpineVisual() = default;
  void initialize(const Value& cfg) override;
  const SkeletonObjectPtr& getSpine() const { return _skeleton; }
  void show(const platform::gfx::LayerPtr& layer) override;
  void update(double deltaTime) override;
  SpineVisual& onTouch(const std::string& slot, const Value& attachment, const Value& touchType,
                       SkeletonObject::SlotCallback callback);
  SpineVisual& clearTouch(const std::string& slot, const Value& attachment = {}, const Value& touchType = {});
  void lock(bool locked) override;
  bool isPointOnVisual(double x, double y) override;
  bool onTouchEnter(const TouchPtr& t) override;
  bool onTouchMove(const TouchPtr& t) override;
  bool onTouchCancel(const TouchPtr& t) override;
  bool onTouchRelease(const TouchPtr& t) override;
  bool onMouseMove(const TouchPtr& t) override;
  void updateLayout(Panel& panel, double x, double y) override;
  void updateClipping(const platform::gfx::ScissorRectPtr& rect) override;
  void hide(const platform::gfx::LayerPtr& layer) override;
  void destroyVisual() override;

 private:
  SkeletonObjectPtr _skeleton;
};

class DebugVisual : public Visual {
  KEL_CLASS(DebugVisual, "kelmora.nui.visuals.Debug", Visual)
 public:
  ~DebugVisual() override;
  static constexpr const char* DEFAULT_IMAGE = "debug.png";
  static constexpr std::array<double, 4> DEFAULT_COLOR{0.5, 0.5, 0.5, 0.5};
  static constexpr double FONT_SIZE = 12;

  DebugVisual() = default;
  void initialize(Panel& panel, const Value& cfg);
  void show(const platform::gfx::LayerPtr& layer) override;
  void updateLayout(Panel& panel, double x, double y) override;
  void updateClipping(const platform::gfx::ScissorRectPtr& rect) override;
  void hide(const platform::gfx::LayerPtr& layer) override;
  void destroyVisual() override;

  const platform::gfx::PropPtr& rectangle() const { return _visual; }
  const platform::gfx::TextBoxPtr& label() const { return _text; }
  const platform::gfx::TextBoxPtr& shadow() const { return _shadow; }

 private:
  platform::gfx::PropPtr _visual;
  std::shared_ptr<platform::gfx::QuadDeck> _deck;
  platform::gfx::TextBoxPtr _text;
  platform::gfx::TextBoxPtr _shadow;
};

}  // namespace kelmora::nui
