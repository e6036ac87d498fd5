#pragma once
// The UI root on a headless window with the bundle's placeholder skeletons, and taps on skeleton
// touch regions through the touch service, as a finger would give them. Built on a fixture whose
// game(), player() and colony() the UI root goes into: the shell's own world (ShellTest) or, for
// the root's tests, the game root (ShellTestOn<GameTest>).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kelmora/map/WorldTestSupport.h"
#include "kelmora/ui/nui/panels/Panel.h"
#include "kelmora/ui/nui/visuals/SkeletonAdapter.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/render/system/RenderService.h"
#include "kelmora/render/system/Unpacker.h"
#include "kelmora/foundation/touches/TouchInputService.h"
#include "platform/core/Engine.h"
#include "support/BundleFonts.h"
#include "support/TestFolders.h"
#include "game/ui/UIController.h"
#include "game/ui/UiTestSupport.h"

namespace korvane::test {

template <typename Base>
struct ShellTestOn : Base {
  static constexpr int W = 1136, H = 640;
  std::shared_ptr<UIController> root;

  void SetUp() override {
    if (!kelmora::test::bundleHas("ui/popups/popup_general_big.json")) GTEST_SKIP() << "the bundle is not assembled";
    kelmora::RenderService::instance().createWindow({double(W), double(H)});
    kelmora::test::useGeneratedBundle();
    kelmora::test::useBundleFonts();
    auto one = Value::function([](const kelmora::Args&) { return Value(0.5); }, "half");
    kelmora::Unpacker::instance().initFunctions(Value::record({{"default", one}, {"ui", one}, {"popups", one}}));
    this->recordEvents();
    root = std::make_shared<UIController>(this->colony());
    kelmora::TouchInputService::instance().addTouchReceiver(root);
  }
  void TearDown() override {
    kelmora::test::dropBundleFonts();
    Base::TearDown();
  }

  static std::shared_ptr<kelmora::spine::SpineObject> skeletonOf(const kelmora::nui::PanelPtr& panel) {
    return panel ? kelmora::nui::extendedSkeleton(panel->getSpine()) : nullptr;
  }
  // What a text slot of the skeleton shows; "<none>" without the slot.
  static std::string text(const std::shared_ptr<kelmora::spine::SpineObject>& s, const char* tag) {
    auto box = s ? s->getTextbox(tag) : nullptr;
    if (!box) return "<none>";
    auto v = box->getString();
    return v.isString() ? v.asString() : v.toString();
  }
  static void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) kelmora::Engine::get().step(1.0 / 60);
  }
  // A finger down and up on the middle of a slot's picture.
  static void tap(const kelmora::nui::PanelPtr& panel, const std::string& slot) {
    auto s = skeletonOf(panel);
    ASSERT_TRUE(s) << "no skeleton for " << slot;
    auto attachment = s->getInternalAttachment(slot, std::nullopt, true);
    ASSERT_TRUE(attachment) << "no slot " << slot;
    auto at = attachment->worldLocation();
    tapAt(at.x, at.y);
  }
  static void tapAt(double x, double y) {
    auto& touches = kelmora::TouchInputService::instance();
    touches.onTouch(kelmora::Touch::TYPE::Down, Value(7), {x + W / 2.0, H / 2.0 - y});
    touches.onTouch(kelmora::Touch::TYPE::Up, Value(7), {x + W / 2.0, H / 2.0 - y});
  }
};

using ShellTest = ShellTestOn<UiTest>;

}  // namespace korvane::test
