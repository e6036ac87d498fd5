#pragma once
// Recording stand-ins of what the colony asks of the layers above it: the story's dialogues and
// quick tips, and the ground battle on the hives. A colony test's world installs them; the test
// reads the calls in order. None of them does anything else.

#include <memory>

#include "game/core/CallLog.h"
#include "game/core/GroundBattleRequests.h"
#include "game/core/StoryRequests.h"
#include "platform/core/Value.h"

namespace korvane::fakes {

class ColonyDialogs : public DialogRequests, public CallLog {
 public:
  void addDialog(const kelmora::Value& pages, const kelmora::Value& position = {},
                 const kelmora::Value& inSpace = {}) override {
    record("addDialog", {pages, position, inSpace});
  }
};

class ColonyTips : public TipRequests, public CallLog {
 public:
  void showQuickTip(const kelmora::Value& tip) override { record("showQuickTip", {tip}); }
};

class ColonyBattles : public GroundBattleRequests, public CallLog {
 public:
  void startHiveBattle(const std::shared_ptr<kelmora::MapObject>& hive, int warriorCount) override {
    record("startHiveBattle", {kelmora::Value(std::static_pointer_cast<kelmora::Object>(hive)), warriorCount});
  }
  void hiveExterminated(const std::shared_ptr<kelmora::MapObject>& hive) override {
    record("hiveExterminated", {kelmora::Value(std::static_pointer_cast<kelmora::Object>(hive))});
  }
  void removePeep(const std::shared_ptr<kelmora::GameObject>& peep) override {
    record("removePeep", {kelmora::Value(std::static_pointer_cast<kelmora::Object>(peep))});
  }
  void addBattleObject(const std::shared_ptr<kelmora::GameObject>& object) override {
    record("addBattleObject", {kelmora::Value(std::static_pointer_cast<kelmora::Object>(object))});
  }
  void removeBattleObject(const kelmora::GameObject* /*object*/) override { record("removeBattleObject"); }
  Figures getBattleFigures() const override { return figures; }

  Figures figures;
};

}  // namespace korvane::fakes
