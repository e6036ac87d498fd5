/*
 * Turns the regions of a text atlas into props that share one deck. The constructor adds a deck
 * entry per region and records its number under the region's name; createImage looks the name up,
 * sizes the entry and returns a prop set to that number. AtlasDeck forwards bounds and drawing to
 * the quad behind the number.
 */
#include "lib/spine/AtlasAttachmentLoader.h"

#include "lib/spine/Hooks.h"

namespace spine {

// The count after the push is the new entry's number, because numbering starts at 1.
int AtlasDeck::addEntry(double uMin, double vMin, double uMax, double vMax) {
  auto quad = std::make_shared<kelmora::platform::gfx::QuadDeck>();
  // Upright: the region's top row (vMin) at the top of the quad.
  quad->setUVRect(uMin, vMax, uMax, vMin);
  entries_.push_back(std::move(quad));
  return count();
}

void AtlasDeck::setRect(int index, double xMin, double yMin, double xMax, double yMax) {
  if (index < 1 || index > count()) return;
  entries_[static_cast<std::size_t>(index - 1)]->setRect(xMin, yMin, xMax, yMax);
}

const kelmora::platform::gfx::QuadDeck* AtlasDeck::entry(int index) const {
  if (index < 1 || index > count()) return nullptr;
  return entries_[static_cast<std::size_t>(index - 1)].get();
}

// Each inner quad deck is asked for its item 1, whatever the entry's number here. An unknown
// number gives an empty rectangle.
kelmora::platform::gfx::Rect AtlasDeck::bounds(int index) const {
  const kelmora::platform::gfx::QuadDeck* e = entry(index);
  return e ? e->bounds(1) : kelmora::platform::gfx::Rect{0, 0, 0, 0};
}

void AtlasDeck::emit(kelmora::platform::gfx::QuadSink& sink, const kelmora::platform::gfx::Affine& toTarget,
                     const kelmora::platform::gfx::Color& color, int index) const {
  if (const kelmora::platform::gfx::QuadDeck* e = entry(index)) e->emit(sink, toTarget, color, 1);
}

AtlasAttachmentLoader::AtlasAttachmentLoader(AtlasPtr atlas_, const std::string& textureName,
                                             kelmora::platform::gfx::LayerPtr layer_)
    : atlas(std::move(atlas_)), layer(std::move(layer_)), deck(std::make_shared<AtlasDeck>()) {
  kelmora::platform::gfx::TexturePtr texture = hooks().texture(textureName);
  // Pixel positions are divided by the texture size to get UVs: x 64 and width 128 on a 256 pixel
  // wide texture give 0.25 to 0.75. The default of 1 keeps the division valid when there is no
  // texture or its size is not positive.
  double w = 1, h = 1;
  if (texture) {
    texture->setFilter(atlas->page.maxFilter == AtlasFilter::NEAREST ? kelmora::platform::gfx::Texture::Filter::Nearest
                                                                      : kelmora::platform::gfx::Texture::Filter::Linear);
    if (texture->width() > 0) w = texture->width();
    if (texture->height() > 0) h = texture->height();
    deck->setTexture(texture);
  }
  for (const auto& r : atlas->regions) {
    int n = deck->addEntry(r.x / w, r.y / h, (r.x + r.width) / w, (r.y + r.height) / h);
    // emplace keeps the first number for a repeated name, in line with Atlas::findRegion; the
    // later region still takes up an entry.
    names.emplace(r.name, n);
  }
}

kelmora::platform::gfx::PropPtr AtlasAttachmentLoader::createImage(const RegionAttachment& attachment) {
  auto it = names.find(attachment.name);
  if (it == names.end()) return nullptr;
  deck->setRect(it->second, 0, 0, attachment.width, attachment.height);
  auto prop = std::make_shared<kelmora::platform::gfx::Prop>();
  prop->setDeck(deck);
  prop->setIndex(it->second);
  // The entry's rectangle starts at 0, 0, so half the size is its centre: 100 by 120 pivots at 50,
  // 60.
  prop->setPiv(attachment.width / 2, attachment.height / 2);
  if (layer) layer->insertProp(prop);
  return prop;
}

AttachmentImage AtlasAttachmentLoader::createImage(const AttachmentPtr& attachment, Slot&, Skeleton&) {
  if (!attachment) return AttachmentImage::FAILED();
  auto prop = createImage(*attachment);
  if (!prop) return AttachmentImage::FAILED();
  return AttachmentImage{prop};
}

}  // namespace spine
