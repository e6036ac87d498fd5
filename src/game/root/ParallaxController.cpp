/*
 * Turns a list of layer records into background objects and keeps them in step with the camera.
 * Camera-driven layers stay in this object's own list, while self-moving ones are handed to
 * GameController, so building and destroying must deal with both lists. start() registers two
 * camera callbacks: the first moves and scales the layers, the second hides them when one culling
 * rectangle holds the whole view. Each rebuild destroys the old objects before it makes new ones.
 */
#include "game/root/ParallaxController.h"

#include <cmath>
#include <optional>
#include <vector>

#include "game/root/GameController.h"
#include "game/colony/MapController.h"
#include "game/root/MovingWrappingParallax.h"
#include "game/root/ParallaxBase.h"
#include "game/root/RealtimeParallax.h"
#include "game/space/SpaceMap.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/map/camera/Nikon.h"
#include "kelmora/foundation/system/System.h"
#include "kelmora/render/system/Unpacker.h"
#include "platform/core/Random.h"
#include "platform/gfx/Deck.h"
#include "platform/gfx/Texture.h"

namespace korvane {

using kelmora::Value;

namespace {

double number(const Value& v, double fallback = 0) { return v.asNumber(fallback); }

// Absence stays visible to the setters: a missing scroll speed keeps the layer's current one
// instead of becoming 0.
std::optional<double> maybe(const Value& v) { return v.isNumber() ? std::optional(v.asNumber()) : std::nullopt; }

// The textures an object's pictures draw from: its root prop's and its image layers'.
void collectTextures(const kelmora::GameObject& object, std::vector<kelmora::platform::gfx::TexturePtr>& into) {
  auto add = [&into](const kelmora::platform::gfx::PropPtr& prop) {
    if (!prop || !prop->getDeck()) return;
    for (const auto& texture : prop->getDeck()->textures()) {
      if (texture) into.push_back(texture);
    }
  };
  add(object.prop);
  if (const auto& images = object.getImages()) {
    for (const auto& image : *images) add(image);
  }
}

// A pair written either as a list {a, b} or as a record {x, y}.
std::pair<double, double> pair(const Value& v) {
  // One number at index 1 or 2 is enough to choose the list form, and the missing one counts as 0:
  // {5} gives (5, 0).
  if (v[1].isNumber() || v[2].isNumber()) return {number(v[1]), number(v[2])};
  return {number(v["x"]), number(v["y"])};
}

}  // namespace

ParallaxController::ParallaxController() : ParallaxController(kelmora::System::instance().getScreenSize()) {}

ParallaxController::ParallaxController(kelmora::platform::PixelSize screen)
    : _screenWidth(screen.width), _screenHeight(screen.height) {}

void ParallaxController::start() {
  // Runs at every start, also a repeated one, so the colony's list replaces whatever list was set
  // in the meantime.
  setParallaxConfig(kelmora::config()["asteroid_parallax"], true);
  auto& camera = kelmora::Nikon::instance();
  if (_started) {
    camera.forceRunSeekPositionCallbacks();
    return;
  }
  // The camera is a singleton and keeps the callbacks, so they hold a weak pointer: they neither
  // keep this controller alive nor touch it once it is gone. shared_from_this() needs a shared_ptr
  // owner, so start() can't be called from a constructor.
  std::weak_ptr<ParallaxController> weak = std::static_pointer_cast<ParallaxController>(shared_from_this());
  camera.addPostUpdateCallback([weak](double x, double y, double scale) {
    if (auto self = weak.lock()) self->follow(x, y, scale);
  });
  camera.addPostUpdateCallback([weak](double x, double y, double scale) {
    if (auto self = weak.lock()) self->cullStep(x, y, scale);
  });
  camera.forceRunSeekPositionCallbacks();
  _started = true;
}

void ParallaxController::setParallaxConfig(const Value& list, bool create) {
  // With `create` false a changed list leaves no layers at all until createParallaxObjects is
  // called. An equal list keeps the present ones unless `create` asks for a rebuild.
  if (list != _parallaxConfig) destroyParallaxObjects();
  _parallaxConfig = list;
  if (create) createParallaxObjects();
}

void ParallaxController::createParallaxObjects() {
  auto& game = GameController::instance();
  // A reload makes the same layers again: the outgoing ones' textures stay alive until the new
  // ones are made, so that those find them in the texture cache instead of reading the files and
  // uploading the pixels again. Released at the end, so a picture no new layer uses still goes.
  std::vector<kelmora::platform::gfx::TexturePtr> outgoing;
  for (const auto& object : _parallaxObjects) collectTextures(*object, outgoing);
  for (const auto& object : game.getRealtimeParallax()) collectTextures(*object, outgoing);
  // Self-moving layers are only in the game's list, so it is emptied even when ours is.
  destroyParallaxObjects();
  kelmora::platform::gfx::LayerPtr layer;
  if (const auto& map = game.getMapController()) layer = map->getBgLayer();
  auto records = _parallaxConfig.tablePtr();
  // The old layers are gone by now, so a config that is no table means an empty background.
  if (!records) return;
  for (std::size_t r = 1; r <= _parallaxConfig.len(); ++r) {
    Value rec = _parallaxConfig[static_cast<int>(r)];
    if (!rec.isTable()) continue;
    std::string kind = rec["object_type"].asString("parallax");
    // A missing count means one object, a fraction is cut off (2.9 makes 2), and 0 or less makes
    // none.
    int count = static_cast<int>(number(rec["instances"], 1));
    // Counting from 1 keeps i / (count + 1) strictly between 0 and 1: three instances start at
    // 0.25, 0.5 and 0.75 of the pass.
    for (int i = 1; i <= count; ++i) {
      std::shared_ptr<ParallaxBase> object;
      if (kind == "moving_wrapping_parallax") {
        auto moving = std::make_shared<MovingWrappingParallax>(layer);
        moving->loadConfig(rec["type"], rec["texture"]);
        if (rec["scroll_speed"].isTable()) {
          Value s = rec["scroll_speed"];
          Value x = s[1].isNumber() ? s[1] : s["x"];
          Value y = s[2].isNumber() ? s[2] : s["y"];
          moving->setScrollSpeed(maybe(x), maybe(y));
        }
        object = moving;
      } else if (kind == "realtime_parallax") {
        auto realtime = std::make_shared<RealtimeParallax>(layer);
        realtime->loadConfig(rec["type"], rec["texture"]);
        if (rec["spin_speed"].isNumber()) realtime->setSpinSpeed(rec["spin_speed"].asNumber());
        if (Value m = rec["movement"]; m.isTable())
          realtime->setMovement(number(m["x"]), number(m["y"]), maybe(m["x_speed"]), maybe(m["y_speed"]), m["random"]);
        if (rec["travel"].isTable()) realtime->setTravelPosition(rec["travel"]);
        // Instances start evenly spread along the pass.
        realtime->setTravelProgress(static_cast<double>(i) / (count + 1));
        object = realtime;
      } else {
        object = std::make_shared<ParallaxBase>(layer);
        object->loadConfig(rec["type"], rec["texture"]);
      }
      // Components below 1 in size are fractions of the screen.
      auto [px, py] = pair(rec["position"]);
      // On a screen 1000 wide, 0.5 becomes 500 and -0.25 becomes -250, while 1 stays one unit.
      double x = std::abs(px) < 1 ? px * _screenWidth : px;
      double y = std::abs(py) < 1 ? py * _screenHeight : py;
      bool skipPivot = rec["skip_pivot_set"].truthy();
      if (skipPivot) object->setOffset(x / 2, y / 2);
      else object->setOffset(x, y);
      // Has to come before the scale and the dependency override below: it resets the scale
      // dependency, and a wrapping layer reads the distance when setBaseScale tiles its texture.
      object->setDistance(number(rec["distance"]));
      if (!rec["travel"] && rec["scale"].isNumber())
        object->setBaseScale(rec["scale"].asNumber() * kelmora::Unpacker::instance().multiplier(Value("parallax")));
      if (Value rot = rec["rotation"]; rot.isNumber()) {
        object->setRotation(rot.asNumber());
      } else if (rot.isTable()) {
        // Drawn anew for each instance, in whole degrees, with the bounds cut to integers first.
        object->setRotation(static_cast<double>(kelmora::Random::looks().nextInt(
            static_cast<std::int64_t>(number(rot[1])), static_cast<std::int64_t>(number(rot[2])))));
      }
      if (rec["camera_movement_scaler"].isNumber())
        object->setCameraMovementScaler(rec["camera_movement_scaler"].asNumber());
      if (rec["base_position"].isTable()) object->setBasePosition(pair(rec["base_position"]));
      if (rec["camera_scale_dependency"].isNumber())
        object->setScaleDependency(rec["camera_scale_dependency"].asNumber());
      if (object->prop) {
        // The pivot takes the raw numbers of the record, not the screen-scaled ones.
        // followLocation adds it to the offset: position 200 gives offset 200 and pivot -200, so a
        // plain layer without camera shift has location 0.
        if (!skipPivot) object->prop->setPiv(-px, -py);
        if (rec["additive"].truthy()) object->prop->setBlendMode(kelmora::platform::gfx::BlendMode::Add);
        if (Value c = rec["color"]; c.isTable()) {
          // Each channel is looked up by index first, then by letter, and a missing one counts as
          // 1: {0.5, 0.5, 0.5} keeps alpha 1.
          Value r = c[1].isNumber() ? c[1] : c["r"];
          Value g = c[2].isNumber() ? c[2] : c["g"];
          Value b = c[3].isNumber() ? c[3] : c["b"];
          Value a = c[4].isNumber() ? c[4] : c["a"];
          object->prop->setColor(number(r, 1), number(g, 1), number(b, 1), number(a, 1));
        }
      }
      // Exactly one list takes the object. A self-moving layer in our own list would be driven by
      // the camera callback as well.
      if (object->isRealtime()) game.addRealtimeParallax(object);
      else _parallaxObjects.push_back(object);
    }
  }
}

void ParallaxController::destroyParallaxObjects() {
  for (const auto& object : _parallaxObjects) object->destroy();
  _parallaxObjects.clear();
  auto& game = GameController::instance();
  for (const auto& object : game.getRealtimeParallax()) object->destroy();
  game.clearRealtimeParallax();
}

void ParallaxController::follow(double x, double y, double scale) {
  for (const auto& object : _parallaxObjects) object->update(x, y, scale);
}

void ParallaxController::cullStep(double x, double y, double scale) {
  // While the space map shows, the rectangles do not apply and the layers are kept visible.
  const auto& spaceMap = GameController::instance().getSpaceMap();
  if (spaceMap && spaceMap->isShowing()) {
    cull(false);
    return;
  }
  // Half the view in world units: a 1000 x 800 screen at scale 2 reaches 1000 to each side and 800
  // up and down.
  double w = _screenWidth / 2 * scale;
  double h = _screenHeight / 2 * scale;
  bool inside = false;
  Value bounds = kelmora::config()["parallax_cull_bounds"];
  for (std::size_t i = 1; i <= bounds.len() && !inside; ++i) {
    Value rect = bounds[static_cast<int>(i)];
    // A rectangle is {left, top, right, bottom} with y upwards, so top is the larger number. The
    // comparisons are strict, and a single rectangle must hold the whole view: two neighbours that
    // cover it together do not count.
    double left = number(rect[1]), top = number(rect[2]), right = number(rect[3]), bottom = number(rect[4]);
    inside = left < x - w && x + w < right && bottom < y - h && y + h < top;
  }
  cull(inside);
}

void ParallaxController::cull(bool state) {
  // Runs after every camera update, so the layers are touched only when the state flips.
  if (state == _culled) return;
  _culled = state;
  setAllVisible(!state);
}

// Leaves _culled as it is, so a later cull step that finds the same state does not change the
// visibility again.
void ParallaxController::disableRendering() { setAllVisible(false); }
void ParallaxController::enableRendering() { setAllVisible(true); }

void ParallaxController::setAllVisible(bool value) {
  // Self-moving layers are in the game's list and are not reached from here.
  for (const auto& object : _parallaxObjects) object->setVisible(value);
}

}  // namespace korvane
