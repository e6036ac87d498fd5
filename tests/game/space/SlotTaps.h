#pragma once
// A tap on a skeleton slot as a finger makes it, for the space game's screen tests.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "kelmora/foundation/touches/TouchInputService.h"
#include "kelmora/foundation/touches/TouchReceiver.h"
#include "kelmora/render/spine/SpineObject.h"

namespace korvane::test {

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
