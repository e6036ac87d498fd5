// The ships on the colony map: their catalogue records and the records they give back. The
// hovering ship flying away for the space map is the root's test (HoveringShipTest).
#include <gtest/gtest.h>

#include "game/colony/ColonyTestSupport.h"
#include "game/colony/ColonyClasses.h"
#include "game/colony/objects/StoryShips.h"
#include "kelmora/foundation/serialization/Deserializer.h"
#include "kelmora/foundation/serialization/Serializer.h"
#include "platform/core/Json.h"
#include "support/Rotations.h"

namespace korvane::test {
namespace {

TEST_F(ColonyTest, ShipsStandWhereTheirCatalogueRecordsSay) {
  colony();
  kelmora::config().set("buildings", Value::record({{"merchant_ship", Value::record({{"position", Value::list({4, 7})},
                                                                                  {"rotations", kelmora::test::rotation(2, 2)}})}}));
  auto merchant = std::make_shared<MerchantShip>(StoryShip::mapLayer());
  EXPECT_EQ(merchant->getId(), Value("merchant_ship"));
  EXPECT_EQ(merchant->getCellPos(), (MapPair{4, 7}));
  EXPECT_EQ(merchant->getCellSize(), (MapPair{2, 2}));
  EXPECT_EQ(merchant->getLayer(), game().getMapController()->getMap()->getObjectLayer());
  EXPECT_EQ(static_cast<const TypedMapObject&>(*merchant).getType(), "building");
  game().addMapObject(merchant);
  EXPECT_EQ(game().getMapObjectsOfType("building").size(), 1u);

  // Saved with the map objects: the record it was loaded from comes back unchanged.
  kelmora::ClassRegistry table;
  registerColonyClasses(table);
  kelmora::Deserializer reader;
  reader.setCreationTable(std::move(table));
  const std::string saved = R"({"o":{"__id":"class korvane.game.map.objects.MerchantShip","cell":[4,7]}})";
  auto loaded = reader.deserialize(kelmora::json::decode(saved))["o"].as<MerchantShip>();
  ASSERT_TRUE(loaded);
  kelmora::Serializer writer;
  writer.setSerializationTable(Value::record({{"o", Value(loaded)}}));
  EXPECT_EQ(kelmora::json::encode(writer.serialize()), saved);
}

}  // namespace
}  // namespace korvane::test
