#pragma once
// An element showing one textured quad over its rectangle, from its bottom-left corner.

#include <array>
#include <string>
#include <vector>

#include "kelmora/ui/elements/UIElement.h"
#include "platform/gfx/Texture.h"

namespace kelmora::ui {

class Image : public UIElement {
  KEL_CLASS(Image, "kelmora.ui.elements.Image", UIElement)
 public:
  static constexpr const char* NAME = "IMAGE";

  Image() = default;
  explicit Image(const std::string& textureFilename) { setTexture(textureFilename); }

  void setSize(double width, double height) override;
  // A texture made from an image file through the plain texture loading (no texture service);
  // an empty name drops the deck.
  void setImage(const std::string& image);
  // The deck of an image name through the deck service; an empty name drops the deck.
  void setTexture(const std::string& textureFilename);
  // One texture slot per entry: a name through the deck service, or a texture object.
  void setMultitexture(const std::vector<Value>& textures);
  const std::string& getTexture() const { return textureName_; }
  void setUV(double minU, double minV, double maxU, double maxV);
  const std::array<double, 4>& getUV() const { return uv_; }
  void setBlendMode(platform::gfx::BlendMode mode) { blend_ = mode; }
  platform::gfx::BlendMode getBlendMode() const { return blend_; }
  void setWrap(bool wrap) { wrap_ = wrap; }
  const std::shared_ptr<platform::gfx::QuadDeck>& getDeck() const { return deck_; }
  void initFromConfig(const Value& config) override;

 private:
  void applyDeck();

  std::string textureName_;
  std::shared_ptr<platform::gfx::QuadDeck> deck_;
  std::array<double, 4> uv_{0, 1, 1, 0};
  platform::gfx::BlendMode blend_ = platform::gfx::BlendMode::Normal;
  bool wrap_ = false;
};

}  // namespace kelmora::ui
