/*
 * The constructor builds a chain: the deck samples the shown texture, the prop carries the deck,
 * the layer holds the prop, and the texture renders that layer. The later setters each swap one
 * link of it: the deck's slots, the prop's shader or the texture's layer list. They first check
 * that the link exists, since a buffer made without a size has none.
 */
#include "kelmora/render/system/FrameBuffer.h"

#include <cmath>

namespace kelmora {

FrameBuffer::FrameBuffer(std::optional<platform::gfx::Vec2> size, std::vector<platform::gfx::TexturePtr> textures, double divisor,
                         platform::gfx::TexturePtr renderedTexture) {
  if (!size) return;
  // The negated test sends NaN to 1 along with zero and negative values.
  if (!(divisor > 0)) divisor = 1;
  double w = size->x, h = size->y;
  // For 1280 by 720 and a divisor of 4 the texture is 320 by 180, while the quad still spans -640
  // to 640 and -360 to 360.
  _frameBuffer = std::make_shared<platform::gfx::FrameBufferTexture>(int(std::lround(w / divisor)), int(std::lround(h / divisor)));
  _frameBuffer->setFilter(platform::gfx::Texture::Filter::Linear);
  _frameBuffer->setClearColor({0, 0, 0, 0});

  _deck = std::make_shared<platform::gfx::QuadDeck>();
  platform::gfx::TexturePtr shown = renderedTexture ? renderedTexture : _frameBuffer;
  if (!textures.empty()) {
    std::vector<platform::gfx::TexturePtr> slots{shown};
    for (auto& t : textures) {
      slots.push_back(t);
      _textures.push_back(t);
    }
    _deck->setTextures(std::move(slots));
  } else {
    _deck->setTexture(shown);
    _textures.push_back(shown);
  }
  _deck->setRect(-w / 2, -h / 2, w / 2, h / 2);
  // The buffer's rows run bottom to top, so (0, 0, 1, 1) shows it upright.
  _deck->setUVRect(0, 0, 1, 1);
  _prop = std::make_shared<platform::gfx::Prop>();
  _prop->setDeck(_deck);

  _viewport = platform::gfx::Viewport{0, 0, w / divisor, h / divisor, w, h};
  _layer = std::make_shared<platform::gfx::Layer>(_viewport);
  _layer->insertProp(_prop);
  _frameBuffer->setRenderTable({_layer});
}

void FrameBuffer::setupMultiTexture(const std::vector<platform::gfx::TexturePtr>& textures) {
  if (!_deck) return;
  std::vector<platform::gfx::TexturePtr> slots{_frameBuffer};
  for (const auto& t : textures) {
    slots.push_back(t);
    _textures.push_back(t);
  }
  _deck->setTextures(std::move(slots));
}

void FrameBuffer::setShader(platform::gfx::ShaderPtr shader) {
  if (_prop) _prop->setShader(std::move(shader));
}

std::vector<platform::gfx::LayerPtr> FrameBuffer::getRenderTable() const {
  return _frameBuffer ? _frameBuffer->renderTable() : std::vector<platform::gfx::LayerPtr>{};
}

void FrameBuffer::setRenderTable(std::vector<platform::gfx::LayerPtr> layers) {
  if (_frameBuffer) _frameBuffer->setRenderTable(std::move(layers));
}

}  // namespace kelmora
