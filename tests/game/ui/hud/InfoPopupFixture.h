#pragma once
// The colony with the shipped catalogue, its HUD showing, for the building information popups:
// finished buildings placed on the map, opened by the selection's Info action on the window
// stack, and the texts their skeletons show.

#include <memory>
#include <string>

#include "game/colony/buildings/BuildingFactory.h"
#include "game/colony/buildings/Foundation.h"
#include "game/core/config/GameConfig.h"
#include "game/ui/SelectionTestSupport.h"
#include "game/ui/ShellTestSupport.h"
#include "game/ui/WindowController.h"
#include "game/ui/hud/SelectionController.h"
#include "game/ui/hud/buildings/InfoPopup.h"
#include "kelmora/achievements/AchievementService.h"
#include "kelmora/foundation/config/Config.h"
#include "support/TestFolders.h"

namespace korvane::test {

struct InfoPopupFixture : ShellTest {
  void SetUp() override {
    ShellTest::SetUp();
    if (IsSkipped()) return;
    loadGameConfiguration(kelmora::test::sourceBundle());
    useShippedRecords();
    player();
    root->showHud();
  }
  void TearDown() override {
    kelmora::AchievementService::instance().initialize();
    ShellTest::TearDown();
  }

  // A finished building of the class at the cell, reached.
  template <typename Kind>
  std::shared_ptr<Kind> build(const std::string& id, MapPair cell = {8, 8}) {
    auto b = std::make_shared<Kind>(colony()->getMap()->getObjectLayer(), game().getMainTaskQueue());
    b->loadConfig(Value(id), kelmora::config()["buildings"][id], 1, 1);
    game().addMapObject(b, cell);
    b->initializeAfterConstruction({}, Value::list({1}));
    b->checkIsReachable();
    b->updatePower();
    return b;
  }
  // A construction site of the id as the placement makes it.
  std::shared_ptr<colony::Foundation> site(const std::string& id, MapPair cell = {8, 8}) {
    auto made = std::dynamic_pointer_cast<colony::Foundation>(colony::BuildingFactory().createFoundation(id));
    if (!made) return nullptr;
    game().addMapObject(made, cell);
    made->setConstructionNumber(1);
    made->initializeFoundation();
    return made;
  }
  // The popup the Info action opens for the object, on top of the window stack.
  template <typename P>
  std::shared_ptr<P> open(const std::shared_ptr<kelmora::MapObject>& object) {
    colony()->getBuildingSelector()->select(object);
    game().getHudController()->getSelectionController()->_onInfoButton();
    const auto& windows = game().getWindowController()->getWindows();
    return windows.empty() ? nullptr : std::dynamic_pointer_cast<P>(windows.back());
  }
  static std::string shown(InfoPopup& popup, const char* tag) { return text(popup.getMainSkeleton(), tag); }
  static std::string countOf(const kelmora::nui::PanelPtr& item) { return text(skeletonOf(item), "RESOURCE_BOX_COUNT"); }
  static std::string targetOf(const kelmora::nui::PanelPtr& item) { return text(skeletonOf(item), "TARGET_NUMBER"); }
  static std::string skinOf(const kelmora::nui::PanelPtr& panel) {
    auto s = skeletonOf(panel);
    return s ? s->getSkin() : "";
  }
  std::shared_ptr<kelmora::Object> topWindow() {
    const auto& windows = game().getWindowController()->getWindows();
    return windows.empty() ? nullptr : windows.back();
  }
  std::shared_ptr<kelmora::Object> topPopup() {
    const auto& popups = game().getPopupController()->getWindows();
    return popups.empty() ? nullptr : popups.back();
  }
};

}  // namespace korvane::test
