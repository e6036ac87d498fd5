// The building bases: the type each kind is indexed under, the is-a tree that core code tests
// against, and the answers the bases give for every kind.
#include <gtest/gtest.h>

#include "fakes/InertSides.h"
#include "game/buildings/ExpeditionCenter.h"
#include "game/buildings/Foundation.h"
#include "game/buildings/Garage.h"
#include "game/buildings/ProductionBuilding.h"
#include "game/buildings/Residence.h"
#include "game/buildings/UnbuiltMine.h"
#include "game/buildings/Warehouse.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/map/WorldTestSupport.h"

using namespace korvane;
using kelmora::Value;

namespace {

// Every pure operation answers nothing: the cases below read only what the bases answer.
#define NO_STAFF                                                                           \
  void placeStaff(const StaffSlotPtr&, const PeepPtr&) override {}                         \
  void staffLeaves(const PeepPtr&) override {}                                             \
  const Value& getSurroundingCells() override { return cells; }                            \
  std::optional<kelmora::MapPair> getRandomSurroundingCell(std::optional<double>,          \
                                                           std::optional<kelmora::MapPair>) override { \
    return std::nullopt;                                                                   \
  }                                                                                        \
  Value cells;

// Concrete only so that make_shared can build it: the inherited constructor takes the layer, and
// the type, class and unlock answers are left to the bases.
struct AnyWarehouse : MainWarehouse {
  using MainWarehouse::MainWarehouse;
  // NO_STAFF also declares the member cells, an empty Value. getSurroundingCells returns it by
  // reference, so it must be a member and not a temporary.
  KOR_NO_ITEMS NO_STAFF
  int getFreeSpaceCount(const std::string&) override { return 0; }
  int getNumUnreservedContent(const std::string&) override { return 0; }
  const SlotMap& getCollectablesSlots() override { return noSlots(); }
  void onDeserializedExoskeleton(const std::shared_ptr<Exoskeleton>&) override {}
  int getUsableExoskeletonCount() override { return 0; }
  void removeFtuePeep(const PeepPtr&) override {}
  void forEachExoskeletonPower(const std::function<void(double)>&) const override {}
};
struct AnyProduction : ProductionBuilding {
  using ProductionBuilding::ProductionBuilding;
  KOR_NO_ITEMS NO_STAFF
  const Value& getInputTypes() override { return cells; }
  const SlotMap& getOutput() override { return noSlots(); }
  void recalculateWorkPriority() override {}
  bool tryMineFast() override { return true; }
};
// The refusal to unlock on EVENT_BUILDING_BUILT, which sets a foundation apart from the other five
// kinds, is left to the base.
struct AnySite : Foundation {
  using Foundation::Foundation;
  KOR_NO_ITEMS NO_STAFF
  bool isConstructing() const override { return false; }
  Value getTotalConstructionResources() override { return {}; }
};
// isPeepAllowedToLeave is left to ExpeditionCenter, the one kind here whose base says no.
struct AnyCentre : ExpeditionCenter {
  using ExpeditionCenter::ExpeditionCenter;
  KOR_NO_ITEMS NO_STAFF
  bool canStartExpedition(const std::string&) override { return false; }
  void passedTimeOffline(double) override {}
  void returningToWork(const PeepPtr&) override {}
};
struct AnyGarage : Garage {
  using Garage::Garage;
  KOR_NO_ITEMS NO_STAFF KOR_NO_VEHICLES
};
struct AnyResidence : Residence {
  using Residence::Residence;
  KOR_NO_ITEMS NO_STAFF
  void cameToEat(const PeepPtr&) override {}
  void cameToRest(const PeepPtr&) override {}
  void _removePeep(const PeepPtr&) override {}
};

}  // namespace

TEST(BuildingBases, KindsKeepTheirTypeAndAnswers) {
  auto layer = kelmora::test::layer();
  struct Case {
    // Held as the common base, so the calls below go through Building and virtual dispatch has to
    // find the kind's own answer.
    std::shared_ptr<Building> building;
    std::string_view type;
    bool isWarehouse;
    // Expected answer of canUnlockTech for an item produced; the next field is the one for a
    // building finished.
    bool unlocksOnProduction;
    bool unlocksOnBuilt;
    bool letsWorkersLeave;
  };
  // A production building is filed under the plain "building" type. Only that row unlocks on
  // production, only the foundation fails to unlock when built, and only the expedition centre
  // holds its workers.
  const Case cases[] = {
      {std::make_shared<AnyWarehouse>(layer), "warehouse", true, false, true, true},
      {std::make_shared<AnyProduction>(layer), "building", false, true, true, true},
      {std::make_shared<AnySite>(layer), "foundation", false, false, false, true},
      {std::make_shared<AnyCentre>(layer), "expedition_center", false, false, true, false},
      {std::make_shared<AnyGarage>(layer), "garage", false, false, true, true},
      {std::make_shared<AnyResidence>(layer), "residence", false, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.building->className());
    // The registry reads the type through the object, whatever the static type in hand.
    const TypedMapObject& typed = *c.building;
    EXPECT_EQ(typed.getType(), c.type);
    // Checked in both directions: the five other kinds must answer false, so a wrong parent in the
    // class tree shows up.
    EXPECT_EQ(c.building->isInstanceOf(Warehouse::staticClass()), c.isWarehouse);
    // The arguments are empty, so the answer has to follow from the event alone.
    EXPECT_EQ(c.building->canUnlockTech(ProductionBuilding::EVENT_ITEM_PRODUCED, {}), c.unlocksOnProduction);
    EXPECT_EQ(c.building->canUnlockTech(Building::EVENT_BUILDING_BUILT, {}), c.unlocksOnBuilt);
    // With a null worker the answer can depend only on the kind of building, and must be given
    // without touching the peep.
    EXPECT_EQ(c.building->isPeepAllowedToLeave(nullptr), c.letsWorkersLeave);
    EXPECT_TRUE(c.building->isInstanceOf(Building::staticClass()));
    EXPECT_TRUE(c.building->getSlots().empty());
  }
  // The main warehouse is a logistics centre is a warehouse, all filed under "warehouse".
  EXPECT_TRUE(MainWarehouse::staticClass().isSubclassOf(&LogisticsCenter::staticClass()));
  // Wreckage counts as a warehouse in the tree as well, though it has no row above.
  EXPECT_TRUE(Wreckage::staticClass().isSubclassOf(&Warehouse::staticClass()));
  EXPECT_EQ(LogisticsCenter::TYPE, "warehouse");
  // An unbuilt mine is a map object of its own type, not a building.
  UnbuiltMine mine(layer);
  // The cast reads the type as the registry does, through TypedMapObject.
  EXPECT_EQ(static_cast<const TypedMapObject&>(mine).getType(), "unbuilt_mine");
  EXPECT_FALSE(mine.isInstanceOf(Building::staticClass()));
  EXPECT_TRUE(mine._unbuiltMine);
}

TEST(BuildingBases, CollectablesAreKeptApartByCategory) {
  // isItemTypeCollectable takes only a name, so the categories have to be in the shared config
  // before it is called.
  kelmora::config().set("items", Value::record({{"graphene", Value::record({{"category", "collectable"}})},
                                                {"dust", Value::record({{"category", "raw"}})}}));
  EXPECT_TRUE(Warehouse::isItemTypeCollectable("graphene"));
  EXPECT_FALSE(Warehouse::isItemTypeCollectable("dust"));
  // An item without a config entry answers false instead of failing.
  EXPECT_FALSE(Warehouse::isItemTypeCollectable("no_such_item"));
}
