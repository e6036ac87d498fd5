#pragma once
// Stand-ins for the animated children of drawn world objects, a camera with a fixed answer and a
// map of a chosen draw-order algorithm, for the game-object, map-object and draw-order tests.

#include <memory>
#include <string>
#include <vector>

#include "kelmora/map/GameObject.h"
#include "kelmora/map/Map.h"
#include "kelmora/map/MapObject.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/render/system/DeckService.h"
#include "kelmora/render/system/RenderService.h"
#include "kelmora/foundation/system/SourceBundle.h"
#include "support/TestFolders.h"

namespace kelmora::test {

class FakeChild : public GameObjectChild {
 public:
  FakeChild(Kind k, const platform::gfx::LayerPtr& layer) : kind_(k), layer_(layer), prop_(std::make_shared<platform::gfx::Prop>()) {
    if (layer_) layer_->insertProp(prop_);
  }
  Kind kind() const override { return kind_; }
  platform::gfx::PropPtr mainProp() const override { return prop_; }
  std::vector<platform::gfx::PropPtr> extraProps() const override { return extras; }
  void update(double dt) override { advanced += dt; }
  void setPriority(double p) override { priority = p; }
  void setVisible(bool v) override {
    visible = v;
    ++visibilityChanges;
  }
  void start() override {
    running = true;
    ++starts;
  }
  void stop() override { running = false; }
  void destroy() override {
    ++destroys;
    if (layer_) layer_->removeProp(prop_);
  }
  bool handleTouch(const Value&) override { return consumes; }
  void setAnimationTime(double t) override { animationTime = t; }
  std::optional<double> getAnimationLength(const std::string& name) const override {
    if (name == "idle" && idleLength > 0) return idleLength;
    return std::nullopt;
  }
  bool setStartTime(double t) override {
    startTime = t;
    return true;
  }
  void stopEmission() override { ++emissionStops; }
  // Every animation played, "*" marking a looping one.
  void setAnimation(const std::string& name, bool loop) override { animations.push_back(name + (loop ? "*" : "")); }
  void setEmitterAngle(double mn, double mx) override { angle = {mn, mx}; }

  Kind kind_;
  platform::gfx::LayerPtr layer_;
  platform::gfx::PropPtr prop_;
  std::vector<platform::gfx::PropPtr> extras;
  double advanced = 0;
  double priority = -999;
  bool visible = true;
  int visibilityChanges = 0;
  bool running = false;
  int starts = 0;
  int destroys = 0;
  bool consumes = false;
  double animationTime = -1;
  double idleLength = 0;
  double startTime = -1;
  int emissionStops = 0;
  std::vector<std::string> animations;
  std::pair<double, double> angle{0, 0};
  Value cfg;
  double scale = 0;
};

// Installs builders that make FakeChild children and remembers every child made; removes them
// again when it goes.
class FakeChildren {
 public:
  FakeChildren() {
    auto& f = GameObjectChildFactory::instance();
    f.frameAnimation = [this](const platform::gfx::LayerPtr& l, const Value& cfg, const GameObjectChildFactory::FrameAnimationArgs& a) {
      auto c = make(GameObjectChild::Kind::FrameAnimation, l, cfg);
      parts.push_back(a.parts);
      return c;
    };
    f.skeleton = [this](const platform::gfx::LayerPtr& l, const Value& cfg) { return make(GameObjectChild::Kind::Skeleton, l, cfg); };
    f.particle = [this](const platform::gfx::LayerPtr& l, const Value& cfg, double scale) {
      auto c = make(GameObjectChild::Kind::Particle, l, cfg);
      c->scale = scale;
      return c;
    };
  }
  ~FakeChildren() { GameObjectChildFactory::instance() = GameObjectChildFactory::defaults(); }
  std::shared_ptr<FakeChild> make(GameObjectChild::Kind k, const platform::gfx::LayerPtr& l, const Value& cfg) {
    auto c = std::make_shared<FakeChild>(k, l);
    c->cfg = cfg;
    made.push_back(c);
    return c;
  }
  std::vector<std::shared_ptr<FakeChild>> made;
  std::vector<Value> parts;
};

class FixedCamera : public CullingCamera {
 public:
  bool isVisible(const platform::gfx::TransformPtr&) const override { return answer; }
  bool answer = true;
};

// A map of the given draw-order algorithm that accepts whatever lies on free cells, with a grid
// of w x h cells of 128 x 96.
class OrderMap : public Map {
 public:
  explicit OrderMap(ZOrderAlgorithm a) : Map(a) { clearPlacementFilter(); }
  void grid(int w, int h) {
    initMapObjectGrid({}, {double(w), double(h)}, {128, 96},
                      MapBox{{0, (w + h) / 2.0}, {double(w + h), double(w + h)}}, 5, 1);
    initGrid();
  }
};

// Points the deck service at the bundle the build assembles (with the generated placeholder art).
inline void useGeneratedBundle() {
  useBundlePath(binaryDir().string() + "/resources/Bundle/");
  DeckService::instance().initService();
}

inline platform::gfx::LayerPtr layer() { return std::make_shared<platform::gfx::Layer>(); }

// A map object with one image layer and the given footprint.
inline std::shared_ptr<MapObject> mapObject(const platform::gfx::LayerPtr& l, const std::string& id, double w = 1, double h = 1,
                                            double verticalSize = 5) {
  auto o = std::make_shared<MapObject>(l);
  Value size = Value::list({w, h});
  Value rotation = Value::record({{"size", size},
                                  {"layers", Value::list({Value::record({{"texture", "x.png"},
                                                                         {"size", Value::list({64, 64})}})})}});
  o->loadConfig(id, Value::record({{"rotations", Value::list({rotation})}, {"vertical_size", verticalSize}}));
  return o;
}

}  // namespace kelmora::test
