#include "game/space/ScaledLayers.h"

#include <cmath>
#include <vector>

namespace korvane {

using kelmora::Value;

namespace {
double num(const Value& v, double fallback) { return v.isNumber() && std::isfinite(v.asNumber()) ? v.asNumber() : fallback; }

struct ScaleScratch {
  Value holder;  // the record the scale was read from (a layer's spine or particle record)
  Value scale;   // its scale before (nil when it had none)
  Value layer;   // for a particle given as a bare file name: the layer, whose name is put back
  Value file;
};
std::vector<ScaleScratch>& scratch() {
  static std::vector<ScaleScratch> list;
  return list;
}
}  // namespace

void loadScaledConfig(kelmora::GameObject& object, const Value& id, const Value& record, std::optional<double> overallScale) {
  if (!overallScale) {
    object.loadConfig(id, record);
    return;
  }
  const double scale = *overallScale;
  const Value layers = record["layers"];
  auto& list = scratch();
  // A build never nests another, but keep an outer one's entries apart all the same.
  const std::size_t mark = list.size();
  for (std::size_t i = 1; i <= layers.len(); ++i) {
    const Value layer = layers[static_cast<int>(i)];
    if (layer["spine"].isTable()) {
      list.push_back({layer["spine"], layer["spine"]["scale"], {}, {}});
      layer["spine"].set("scale", num(layer["spine"]["scale"], 1) * scale);
    } else if (layer["particle"].isTable()) {
      list.push_back({layer["particle"], layer["particle"]["scale"], {}, {}});
      layer["particle"].set("scale", num(layer["particle"]["scale"], 1) * scale);
    } else if (layer["particle"].isString()) {
      list.push_back({{}, {}, layer, layer["particle"]});
      layer.set("particle", Value::record({{"file", layer["particle"]}, {"scale", scale}}));
    }
  }
  object.loadConfig(id, record);
  for (std::size_t i = mark; i < list.size(); ++i) {
    const auto& s = list[i];
    if (s.layer.isTable()) s.layer.set("particle", s.file);
    else s.holder.set("scale", s.scale);
  }
  list.resize(mark);
}

}  // namespace korvane
