#pragma once
// The buildings of the repair story and the gifts: the hangar at the port site, which plays the
// repair in three states and tells the quests through "hangar_animation_ended" when each part has
// played; and the jump drive, which plays an animation whenever a gift comes in or goes out.

#include <functional>
#include <memory>
#include <string>

#include "game/buildings/MapObjectHooks.h"
#include "game/colony/buildings/Building.h"
#include "kelmora/foundation/events/Events.h"

namespace korvane::colony {

class Hangar : public Building, public kelmora::EventHandler, public FakeSelectable {
  KEL_CLASS(Hangar, "korvane.game.map.buildings.Hangar", korvane::Building)
  KOR_MAP_OBJECT_TYPE("hangar")
 public:
  enum STATES { CRASHED_SHIP_REPAIR = 1, BUILT_SHIPYARD = 2, REPAIRED_SHIP = 3 };
  static constexpr const char* EVENT_HANGAR_ANIMATION_ENDED = "hangar_animation_ended";
  static constexpr const char* ID = "hangar";
  static constexpr kelmora::MapPair POS{-33, 182};
  static constexpr CellBox FAKE_OBJ_POS{{{-38, -27}, {165, 195}}};
  static constexpr double SKELETON_PRIORITY = 100000;
  using Callback = std::function<void()>;

  using Building::Building;

  // The first time: listens to every event and registers as a fake object.
  void loadConfig(const kelmora::Value& id, const kelmora::Value& record, int variation, int rotation) override;
  using Building::loadConfig;
  // The map's draw-order updates never move the hangar.
  void setPriority(double, bool = false) override {}
  // The first skeleton plays the animation: with a callback once, then the callback; otherwise
  // looping by the flag.
  void setAnimation(const std::string& name, bool loop, Callback callback = {});
  // Ends the animation under way at once, running what waits for its end; the skeleton's
  // completion calls it.
  void endAnimation();
  const std::string& getAnimationName() const { return _animationName; }
  int getState() const { return _state; }
  bool isFakeObject() const { return _fake; }

  void handleEvent(const std::string& event, const kelmora::Args& args) override;
  CellBox getFakeObjPos() const override { return FAKE_OBJ_POS; }

  // The crashed ship's repair, once the trigger "shipyard_built" is set: a hangar rises at POS
  // (the trigger "hangar_built" is set) and plays "construction"; when it ends the wreck is taken
  // off the map and the port's construction site is placed without confirmation at the port's
  // catalogue position. Without the trigger a popup says the resources are lacking. Gives the
  // hangar, or nothing.
  static std::shared_ptr<Hangar> repairCrashedShip();
  // While the repair plays ("hangar_built" set, "hangar_idle_port" not), the port's site and the
  // crashed ship open no selection HUD.
  static bool hidesSelectionHud(const kelmora::MapObject& object);
  // The hangar's part of the repair: the wreck goes and the port's site is placed.
  static void replaceWreckWithPortSite();
  void onMapRemoval() override;
  kelmora::Value serialize() override;
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;
  // Not the building's steps: the hangar is never switched nor counted among the buildings.
  void onDeserialized() override;
  void destroy() override;

 private:
  void registerFake(bool on);
  void removeFromMap();

  int _state = CRASHED_SHIP_REPAIR;
  bool _listening = false;
  bool _fake = false;
  std::string _animationName;
  Callback _onEnd;
};

class JumpDrive : public Building, public kelmora::EventHandler {
  KEL_CLASS(JumpDrive, "korvane.game.map.buildings.JumpDrive", korvane::Building)
  KOR_MAP_OBJECT_TYPE("jump_drive")
 public:
  static constexpr int REPEAT_ANIMATION_ON_SEND = 5;
  static constexpr int REPEAT_ANIMATION_ON_RECEIVE = 5;
  // Fired by the friends popup when the player sends a gift.
  static constexpr const char* SENT_GIFT_EVENT = "sent_gift";

  using Building::Building;

  void loadConfig(const kelmora::Value& id, const kelmora::Value& record, int variation, int rotation) override;
  using Building::loadConfig;
  // A gift in ("Gift") plays "work", a gift out ("sent_gift") "incoming", each again after every
  // pass until its passes exceed the limit, then "idle". A new gift starts the count over.
  void handleEvent(const std::string& event, const kelmora::Args& args) override;
  // A skeleton completed pass `count` of the animation under way: whether it plays again.
  bool _onPass(int count);
  const std::string& getAnimationName() const { return _playing; }
  // Neither the throttle nor the working state touch its animation.
  void stopAnimations(std::optional<double> = std::nullopt) override {}
  void _updateAnimation() override {}
  void destroy() override;

 private:
  void play(const std::string& name, int limit);

  bool _listening = false;
  std::string _playing = "idle";
  int _limit = 0;
  // Each play gets a new number, so passes of an earlier one are ignored.
  int _play = 0;
};

}  // namespace korvane::colony
