#pragma once
// A throw-away bundle with the effect files of data/ and their textures: spark.png (white,
// 8 × 8) beside the effects and dot.png for the property-list effect.

#include <string>

#include "kelmora/render/system/DeckService.h"
#include "kelmora/render/system/DeckServiceTestSupport.h"
#include "support/TestFolders.h"

namespace kelmora::test {

inline std::string particleFixture(const std::string& name) { return sourceText("tests/kelmora/render/particles/data/" + name); }

class ParticleBundle {
 public:
  ParticleBundle() {
    for (const char* file : {"sparks.pex", "endless.pex", "swirl.plist"}) {
      bundle.text(std::string("fx/") + file, particleFixture(file));
    }
    bundle.flat("fx/spark.png", 8, 8, {255, 255, 255, 255});
    bundle.flat("fx/dot.png", 8, 8, {255, 255, 255, 255});
    DeckService::instance().initService();
  }
  TestBundle bundle;
};

}  // namespace kelmora::test
