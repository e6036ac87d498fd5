// The saved classes of the core and the colony keep their class strings, and the stand-ins among
// them give back the records they were loaded from.
#include <gtest/gtest.h>

#include "game/core/CoreClasses.h"
#include "game/battle/BattleController.h"
#include "game/colony/ColonyClasses.h"
#include "game/colony/special/CollectablesPackController.h"
#include "game/core/player/FriendManager.h"
#include "game/core/player/TechTree.h"
#include "kelmora/foundation/serialization/Deserializer.h"
#include "kelmora/foundation/serialization/Serializer.h"
#include "platform/core/Json.h"

namespace korvane {
namespace {

using kelmora::Value;

// Loads a saved record, writes the resulting objects out again and expects the very same text.
// Objects come from two sources: the battle controller already exists and is offered in the fill
// table under its class string, while the friends, crates and tech are created through the
// registry, which must have its classes registered first. Both tables are set before the record is
// deserialized.
TEST(SavedStandIns, RecordsComeBackUnchangedUnderTheirClassStrings) {
  kelmora::ClassRegistry registry;
  registerCoreClasses(registry);
  registerColonyClasses(registry);
  auto battle = std::make_shared<BattleController>();
  kelmora::Value fill = Value::table();
  fill.set(BattleController::staticClass().text(), battle);

  // The final comparison is on text, so the order of the keys, the number format and the class
  // strings here must be exactly what the serializer writes.
  const char* saved = R"({"battleController":{"__id":"class game.battle.BattleController","peeps_lost":2,"hives_destroyed":1,"aliens_killed":31,"shots_fired":70},)"
                      R"("friends":{"__id":"class korvane.game.player.FriendManager","friends":{"a":{"userid":"a","gifts":{"n1":true}}},"invited_friends":{"f1":1}},)"
                      R"("crates":{"__id":"class game.map.special.CollectablesPackController","timeSincePackPickup":12,"timeSinceShipParts":0,"openedShipPartPacks":2,"openedResourcePacks":0},)"
                      R"("tech":{"__id":"class korvane.game.player.TechTree","unlocked":{"house_tech":true},"missionTech":{},)"
                      R"("discoveredVisible":{"rocky_mountain":true},"discoveredBuildable":{}}})";
  Value data = kelmora::json::decode(saved);
  kelmora::Deserializer deserializer;
  deserializer.setFillTable(fill);
  deserializer.setCreationTable(registry);
  Value rebuilt = deserializer.deserialize(data);

  auto crates = rebuilt["crates"].as<CollectablesPackController>();
  ASSERT_TRUE(crates);
  EXPECT_EQ(crates->getOpenedShipPartPacks(), 2);
  ASSERT_TRUE(rebuilt["friends"].as<FriendManager>());
  ASSERT_TRUE(rebuilt["tech"].as<TechTree>());
  EXPECT_TRUE(rebuilt["tech"].as<TechTree>()->isUnlocked("house_tech"));

  kelmora::Serializer serializer;
  // The existing battle object is written, not the entry from the rebuilt table. Its numbers, such
  // as 31 for aliens_killed, can only match if loading filled that same object.
  serializer.setSerializationTable(Value::record({{"battleController", battle},
                                                  {"friends", rebuilt["friends"]},
                                                  {"crates", rebuilt["crates"]},
                                                  {"tech", rebuilt["tech"]}}));
  EXPECT_EQ(kelmora::json::encode(serializer.serialize()), saved);
}

}  // namespace
}  // namespace korvane
