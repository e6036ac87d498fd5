#pragma once
// The space game's screen tests: the bundle's screens at the popups' scale, and a tap on a
// skeleton slot as a finger makes it.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "game/core/config/ShipCatalogue.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/touches/TouchInputService.h"
#include "kelmora/foundation/touches/TouchReceiver.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/render/system/RenderService.h"
#include "kelmora/map/WorldTestSupport.h"
#include "kelmora/render/system/Unpacker.h"
#include "support/TestFolders.h"

namespace korvane::test {

// A w x h window drawing the generated bundle at half scale, with the ship and space item
// catalogues and the space map's settings read from it.
inline void useBundledSpaceScreens(int w, int h) {
  kelmora::RenderService::instance().createWindow({double(w), double(h)});
  kelmora::test::useGeneratedBundle();
  auto half = kelmora::Value::function([](const kelmora::Args&) { return kelmora::Value(0.5); }, "half");
  kelmora::Unpacker::instance().initFunctions(
      kelmora::Value::record({{"default", half}, {"ui", half}, {"popups", half}, {"vertical_ui", half}}));
  kelmora::config().set("ships", shipcatalogue::build(kelmora::test::bundleConfig("ships")));
  kelmora::config().set("space_items", kelmora::test::bundleConfig("space_items"));
  kelmora::config().set("space_map", kelmora::test::bundleConfig("space_map"));
}

// A finger down and up on the middle of a slot's picture, offered to `handle` as the game's touch
// chain offers it, on a w x h screen whose world origin is its middle; fails the test when the
// slot is missing or no touch was taken.
inline void tapSlot(const std::shared_ptr<kelmora::spine::SpineObject>& skeleton, const std::string& slot, double w,
                    double h, std::function<bool(const kelmora::TouchPtr&)> handle) {
  ASSERT_TRUE(skeleton) << "no skeleton for " << slot;
  auto attachment = skeleton->getInternalAttachment(slot, std::nullopt, true);
  ASSERT_TRUE(attachment) << "no slot " << slot;
  const auto at = attachment->worldLocation();
  struct Receiver : kelmora::TouchReceiver {
    bool handleTouch(const kelmora::TouchPtr& touch) override {
      const bool t = handle(touch);
      taken = taken || t;
      return t;
    }
    std::function<bool(const kelmora::TouchPtr&)> handle;
    bool taken = false;
  };
  auto receiver = std::make_shared<Receiver>();
  receiver->handle = std::move(handle);
  auto& touches = kelmora::TouchInputService::instance();
  touches.addTouchReceiver(receiver);
  touches.onTouch(kelmora::Touch::TYPE::Down, kelmora::Value(7), {at.x + w / 2.0, h / 2.0 - at.y});
  touches.onTouch(kelmora::Touch::TYPE::Up, kelmora::Value(7), {at.x + w / 2.0, h / 2.0 - at.y});
  touches.removeTouchReceiver(receiver);
  EXPECT_TRUE(receiver->taken) << slot << " took no touch";
}

}  // namespace korvane::test
