#pragma once
// A throw-away bundle holding the frame-animation files of data/ and their frame images:
// anim/<part>_<k>.png for the parts "1", "body" and "look" and k = 1..4, each 8 × 8 of one
// colour (frameColor), so a test can tell on screen which frame shows.

#include <gtest/gtest.h>

#include <string>

#include "kelmora/render/animation/AnimationController.h"
#include "kelmora/render/system/DeckServiceTestSupport.h"
#include "platform/gfx/Layer.h"
#include "support/TestFolders.h"

namespace kelmora::test {

inline std::string animationFixture(const std::string& name) { return sourceText("tests/kelmora/render/animation/data/" + name); }

inline Rgba8 frameColor(const std::string& part, int k) {
  auto c = static_cast<std::uint8_t>(40 * k);
  if (part == "body") return {c, 255, 0, 255};
  if (part == "look") return {c, 0, 255, 255};
  return {255, c, 0, 255};
}

class AnimationBundle {
 public:
  AnimationBundle() {
    for (const char* file : {"directions.json", "playback.json", "broken.json"}) {
      bundle.text(file, animationFixture(file));
    }
    for (const char* part : {"1", "body", "look"}) {
      for (int k = 1; k <= 4; ++k) {
        bundle.flat("anim/" + std::string(part) + "_" + std::to_string(k) + ".png", 8, 8, frameColor(part, k));
      }
    }
    DeckService::instance().initService();
  }
  TestBundle bundle;
};

// A main prop as the prop factory makes it: in the layer, with size, offset and extra offset.
inline platform::gfx::PropPtr mainProp(const platform::gfx::LayerPtr& layer, double w = 20, double h = 10, Value offset = {},
                             Value extraOffset = {}) {
  auto prop = std::make_shared<platform::gfx::Prop>();
  Value f = prop->fields();
  f.set("layer", layer);
  f.set("size", Value::list({w, h}));
  f.set("offset", offset.isNil() ? Value::list({0, 0}) : offset);
  if (!extraOffset.isNil()) f.set("extra_offset", extraOffset);
  if (layer) layer->insertProp(prop);
  return prop;
}

inline Value animationCfg(const std::string& file) { return Value::record({{"frame_animation", file}}); }

}  // namespace kelmora::test
