/*
 * Shows a picture by keeping one quad deck in step with the element's size, UV rectangle and blend
 * mode. The setters that choose a picture replace the deck and then run applyDeck, which hands the
 * stored state to the new deck and to the props.
 */
#include "kelmora/ui/elements/Image.h"

#include "kelmora/render/system/DeckService.h"
#include <cctype>

namespace kelmora::ui {

namespace {
std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

void Image::setSize(double width, double height) {
  UIElement::setSize(width, height);
  // Without a deck the size is just stored; applyDeck passes it on when one arrives.
  if (deck_) deck_->setRect(0, 0, width, height);
}

void Image::applyDeck() {
  if (deck_) {
    deck_->setRect(0, 0, size_.x, size_.y);
    deck_->setUVRect(uv_[0], uv_[1], uv_[2], uv_[3]);
  }
  for (const auto& p : props_) {
    p->setBlendMode(blend_);
    // Also runs with a null deck, which takes the old picture off the props.
    p->setDeck(deck_);
  }
}

void Image::setImage(const std::string& image) {
  // The texture name belongs to setTexture alone, so getTexture() is empty after this call.
  textureName_.clear();
  deck_.reset();
  if (!image.empty()) {
    auto deck = std::make_shared<platform::gfx::QuadDeck>();
    deck->setTexture(platform::gfx::Texture::fromFile(image));
    deck_ = deck;
  }
  applyDeck();
}

void Image::setTexture(const std::string& textureFilename) {
  textureName_ = textureFilename;
  deck_.reset();
  if (!textureFilename.empty()) deck_ = DeckService::instance().deckForImage(textureFilename, wrap_).first;
  applyDeck();
}

void Image::setMultitexture(const std::vector<Value>& textures) {
  // The slots go onto the existing deck, so a picture must be set first.
  if (!deck_) return;
  std::vector<platform::gfx::TexturePtr> slots;
  for (const auto& t : textures) {
    if (t.isString()) slots.push_back(DeckService::instance().getTextureData(t.asString()).texture);
    else slots.push_back(t.as<platform::gfx::Texture>());
  }
  deck_->setTextures(std::move(slots));
}

void Image::setUV(double minU, double minV, double maxU, double maxV) {
  uv_ = {minU, minV, maxU, maxV};
  if (deck_) deck_->setUVRect(minU, minV, maxU, maxV);
}

void Image::initFromConfig(const Value& config) {
  UIElement::initFromConfig(config);
  if (!config.isTable()) return;
  // Read before the texture, because applyDeck is what carries the mode to the props. An unknown
  // word keeps the current mode.
  if (Value b = config["blendmode"]; b.isString()) {
    const std::string w = lower(b.asString());
    if (w == "normal") blend_ = platform::gfx::BlendMode::Normal;
    else if (w == "add") blend_ = platform::gfx::BlendMode::Add;
    else if (w == "multiply") blend_ = platform::gfx::BlendMode::Multiply;
  }
  // Must precede setTexture, which passes wrap_ to the deck service.
  if (config["wrap"].truthy()) wrap_ = true;
  Value t = config["texture"];
  // A missing key clears the picture, while a value that is not a string leaves it as it was.
  if (t.isNil()) setTexture("");
  else if (t.isString() && !t.asString().empty()) setTexture(t.asString());
  if (Value uv = config["uv"]; uv.isTable())
    setUV(uv[1].asNumber(0), uv[2].asNumber(1), uv[3].asNumber(1), uv[4].asNumber(0));
}

}  // namespace kelmora::ui
