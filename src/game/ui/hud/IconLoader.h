#pragma once
// Panel descriptions of building icons: a building drawn by its own first skeleton, for the shop,
// the selection panel and the building popups.

#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class IconLoader : public kelmora::Object {
  KEL_CLASS(IconLoader, "korvane.ui.hud.IconLoader", kelmora::Object)
 public:
  // The "spine_icon" panel description of catalogue entry `id`: 540 by 610 "ui" units at the
  // offset, at priority `depth`, showing the first skeleton layer of the first rotation (of the
  // first variation) scaled by 4 / (2 x the larger side of that rotation) x `factor` and playing
  // its idle animation. An entry without a footprint gives an icon without a skeleton. The layer
  // is not used.
  kelmora::Value getBuildingIcon(const kelmora::Value& id, const kelmora::Value& layer, double depth,
                                 const kelmora::Value& offset, double factor = 1) const;
};

}  // namespace korvane
