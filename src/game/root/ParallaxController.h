#pragma once
// The layered space background behind the colony map; owned by GameController. Camera-driven
// layers follow the camera after every camera update and are hidden while the view lies wholly
// inside the colony map's area; layers that move by themselves go to GameController's per-frame
// registry instead. The space map and battles hand it their own layer lists while they show.

#include <memory>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "platform/os/DeviceFacts.h"

namespace korvane {

class ParallaxBase;

class ParallaxController : public kelmora::Object {
  KEL_CLASS(ParallaxController, "korvane.game.ParallaxController", kelmora::Object)
 public:
  // The screen size is read once, here.
  ParallaxController();
  explicit ParallaxController(kelmora::platform::PixelSize screen);

  // Builds the colony's layers; the camera callbacks are registered at the first start only.
  void start();
  // A different list destroys every object; create builds the new list's objects at once.
  void setParallaxConfig(const kelmora::Value& list, bool create);
  void createParallaxObjects();
  void destroyParallaxObjects();
  const std::vector<std::shared_ptr<ParallaxBase>>& getParallaxObjects() const { return _parallaxObjects; }
  // Hides (true) or shows (false) the camera-driven layers when the culling state changes.
  void cull(bool state);
  void disableRendering();
  void enableRendering();

  bool isCulled() const { return _culled; }
  bool isStarted() const { return _started; }
  const kelmora::Value& getParallaxConfig() const { return _parallaxConfig; }

 private:
  void follow(double x, double y, double scale);
  void cullStep(double x, double y, double scale);
  void setAllVisible(bool value);

  std::vector<std::shared_ptr<ParallaxBase>> _parallaxObjects;
  kelmora::Value _parallaxConfig;
  double _screenWidth = 0;
  double _screenHeight = 0;
  bool _culled = false;
  bool _started = false;
};

}  // namespace korvane
