#pragma once
// An attachment loader whose images are regions of one Spine text atlas: the atlas's texture is
// fetched from the deck service and given the page's filters, and one quad deck holds an entry
// per region (entry k, from 1, is the k-th region). Each image is a prop showing its region's
// entry, sized to the attachment and pivoted at its centre, inserted into the loader's layer.
//
// The texture keeps one filter for both directions: the page's magnifying filter decides
// (Nearest gives nearest, anything else linear). An attachment whose name is no region of the
// atlas gets no image (FAILED).

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lib/spine/Atlas.h"
#include "lib/spine/AttachmentLoader.h"
#include "platform/gfx/Deck.h"
#include "platform/gfx/Layer.h"

namespace spine {

// A deck of many textured quads over one texture; item k (from 1) is entry k.
class AtlasDeck : public kelmora::platform::gfx::Deck {
  KEL_CLASS(AtlasDeck, "kelmora.spine.AtlasDeck", kelmora::platform::gfx::Deck)
 public:
  // Adds an entry with the UV rectangle (upright: v downwards from the image's top row) and the
  // default geometry; gives its number.
  int addEntry(double uMin, double vMin, double uMax, double vMax);
  void setRect(int index, double xMin, double yMin, double xMax, double yMax);
  int count() const { return static_cast<int>(entries_.size()); }
  const kelmora::platform::gfx::QuadDeck* entry(int index) const;

  kelmora::platform::gfx::Rect bounds(int index) const override;
  void emit(kelmora::platform::gfx::QuadSink& sink, const kelmora::platform::gfx::Affine& toTarget, const kelmora::platform::gfx::Color& color,
            int index) const override;

 private:
  std::vector<std::shared_ptr<kelmora::platform::gfx::QuadDeck>> entries_;
};

class AtlasAttachmentLoader : public AttachmentLoader {
 public:
  AtlasAttachmentLoader(AtlasPtr atlas, const std::string& textureName, kelmora::platform::gfx::LayerPtr layer);

  // A new prop showing the attachment's region, inserted into the layer; none for an unknown
  // region.
  kelmora::platform::gfx::PropPtr createImage(const RegionAttachment& attachment);
  AttachmentImage createImage(const AttachmentPtr& attachment, Slot& slot, Skeleton& skeleton) override;

  AtlasPtr atlas;
  kelmora::platform::gfx::LayerPtr layer;
  std::shared_ptr<AtlasDeck> deck;
  std::map<std::string, int> names;  // region name -> entry number (the first region of a name)
};

}  // namespace spine
