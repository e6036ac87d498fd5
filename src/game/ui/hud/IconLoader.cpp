/*
 * Turns a building's catalogue record into a panel description holding at most one skeleton. It
 * only reads the config and builds values; creating the panel is left to the caller.
 */
#include "game/ui/hud/IconLoader.h"

#include <algorithm>

#include "kelmora/foundation/config/Config.h"
#include "kelmora/ui/nui/NUI.h"

namespace korvane {

using kelmora::Value;

Value IconLoader::getBuildingIcon(const Value& id, const Value& /*layer*/, double depth, const Value& offset,
                                  double factor) const {
  // Lists in these records count from 1, so [1] is the first entry.
  const Value record = kelmora::config()["buildings"][id];
  Value rotations = record["rotations"];
  if (!rotations.isTable()) rotations = record["variations"][1]["rotations"];
  double scale = 0.5;
  Value skeleton;
  const Value first = rotations[1];
  if (first.isTable()) {
    const Value size = first["size"];
    const double side = std::max(size[1].asNumber(1), size[2].asNumber(1));
    // The larger side sets the scale, so big footprints shrink: 2 by 1 gives 4 / 4 = 1, and 4 by 3
    // gives 4 / 8 = 0.5, both before `factor`. A missing side counts as 1.
    if (side > 0) scale = 4 / (2 * side);
    const Value layers = first["layers"];
    // Layers without a spine file are passed over, and the first one that has it ends the loop.
    for (std::size_t i = 1; i <= layers.len() && skeleton.isNil(); ++i) {
      const Value spine = layers[static_cast<int>(i)]["spine"];
      if (spine.isTable() && spine["file"].isString()) skeleton = spine;
    }
  }
  scale *= factor;
  Value icon = Value::record({{"id", "spine_icon"},
                              {"pos", offset.isTable() ? offset : Value::list({0, 0})},
                              {"size", Value::list({540, 610})},
                              {"scaler", kelmora::nui::NUI::Scaler::UI},
                              {"priority", depth}});
  if (!skeleton.isNil()) {
    const Value idle = skeleton["animations"]["idle"].isString() ? skeleton["animations"]["idle"] : Value("idle");
    Value spine = Value::record({{"file", skeleton["file"]}, {"scale", scale}, {"animations", Value::record({{"idle", idle}})}});
    if (!skeleton["runtime"].isNil()) spine.set("runtime", skeleton["runtime"]);
    icon.set("spine", spine);
  }
  return icon;
}

}  // namespace korvane
