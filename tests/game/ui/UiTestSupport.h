#pragma once
// The UI shell's tests: a fresh world without the game root (UiTest), windows and bottom HUDs
// that write what is done to them into one shared log, and touches made for routing.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fakes/FakeUiWorld.h"
#include "game/colony/MapController.h"
#include "game/core/CoreTestSupport.h"
#include "game/core/Player.h"
#include "kelmora/render/system/RenderService.h"
#include "kelmora/foundation/touches/Touch.h"
#include "game/ui/Window.h"
#include "game/ui/hud/BottomHud.h"

namespace korvane::test {

// The shell's test world (fakes/FakeUiWorld.h) for the whole test, with the game tests' manual
// clocks, event recorder and bridges; game(), player(), colony() and place() answer in it.
struct UiTest : ClockedTest {
  std::shared_ptr<fakes::FakeUiWorld> world = std::make_shared<fakes::FakeUiWorld>();
  ~UiTest() override { world.reset(); }

  fakes::FakeUiWorld& game() const { return *world; }
  // A player taken by the world.
  std::shared_ptr<Player> player() {
    if (!game().getPlayer()) game().setPlayer(std::make_shared<Player>());
    return game().getPlayer();
  }
  // A map controller with a 20 x 20 colony map (it takes objects on free cells).
  std::shared_ptr<MapController> colony() {
    if (!game().getMapController()) {
      auto controller = std::make_shared<MapController>();
      auto& map = *controller->getMap();
      map.initMapObjectGrid({}, {20, 20}, {128, 96}, kelmora::MapBox{{0, 20}, {40, 40}}, 5, 1);
      map.initGrid();
      game().setMapController(controller);
    }
    return game().getMapController();
  }
  template <typename T = Thing>
  std::shared_ptr<T> place(const std::string& id, MapPair cell, MapPair root = {}) {
    colony();
    auto object = std::make_shared<T>(id, cell);
    game().addMapObject(object);
    // Placing puts the root prop on the cell; the distance tests want it elsewhere.
    if (root.x != 0 || root.y != 0) object->setRootLocation(root.x, root.y);
    return object;
  }
};

using Log = std::vector<std::string>;

inline std::string layerName(const kelmora::platform::gfx::LayerPtr& layer) {
  auto name = kelmora::RenderService::layerName(layer);
  return layer ? name.value_or("unnamed") : "none";
}

class LoggedWindow : public kelmora::Object, public Window {
  KEL_CLASS(LoggedWindow, "tests.ui.LoggedWindow", kelmora::Object)
 public:
  LoggedWindow(std::string name, std::shared_ptr<Log> log) : name(std::move(name)), log(std::move(log)) {}
  void show(const kelmora::platform::gfx::LayerPtr& layer, const kelmora::Value& = {}) override {
    log->push_back("show " + name + " " + layerName(layer));
    shownOn = layer;
    _layer = layer;
    showing = true;
  }
  void hide() override {
    log->push_back("hide " + name);
    showing = false;
  }
  bool handleTouch(const kelmora::TouchPtr&) override {
    log->push_back("touch " + name);
    return answer;
  }
  std::optional<bool> isShowing() const override {
    if (!tellsShowing) return std::nullopt;
    return showing;
  }
  std::string name;
  std::shared_ptr<Log> log;
  kelmora::platform::gfx::LayerPtr shownOn;
  bool showing = false;
  bool tellsShowing = true;
  bool answer = false;
};

class LoggedBottomHud : public kelmora::Object, public BottomHud {
  KEL_CLASS(LoggedBottomHud, "tests.ui.LoggedBottomHud", kelmora::Object)
 public:
  LoggedBottomHud(std::string name, std::shared_ptr<Log> log) : name(std::move(name)), log(std::move(log)) {}
  void show(const kelmora::platform::gfx::LayerPtr&) override { log->push_back("show " + name); }
  void hide() override { log->push_back("hide " + name); }
  bool handleTouch(const kelmora::TouchPtr&) override {
    log->push_back("touch " + name);
    return answer;
  }
  std::string name;
  std::shared_ptr<Log> log;
  bool answer = false;
};

inline kelmora::TouchPtr touchOf(int type, double x = 0, double y = 0) {
  return std::make_shared<kelmora::Touch>(kelmora::Value(1), kelmora::TouchPoint{x, y}, type);
}

}  // namespace korvane::test
