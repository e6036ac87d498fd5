// The finder of the objects that offer an operation: it answers what a cast answers, for objects
// of classes met in any order, though it casts a class that offers nothing only once.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/buildings/BuildingHooks.h"

namespace korvane {
namespace {

struct Thing {
  virtual ~Thing() = default;
  int weight = 0;
};
struct Plain : Thing {};
// The operation's base second, so that the offered pointer differs from the object's.
struct Offering : Thing, OfflineCatchUp {
  void passedTimeOffline(double seconds) override { away += seconds; }
  double away = 0;
};
struct LaterOffering : Offering {};
struct PlainAgain : Plain {};

TEST(OfferedBy, AnswersWhatACastAnswersForEveryClassInAnyOrder) {
  std::vector<std::unique_ptr<Thing>> things;
  things.push_back(std::make_unique<Plain>());
  things.push_back(std::make_unique<Offering>());
  things.push_back(std::make_unique<Plain>());
  things.push_back(std::make_unique<PlainAgain>());
  things.push_back(std::make_unique<LaterOffering>());
  things.push_back(std::make_unique<Offering>());
  things.push_back(std::make_unique<PlainAgain>());
  OfferedBy<OfflineCatchUp> offers;
  int offering = 0;
  for (int round = 0; round < 2; ++round) {
    for (std::size_t i = 0; i < things.size(); ++i) {
      SCOPED_TRACE(i);
      OfflineCatchUp* found = offers(things[i].get());
      EXPECT_EQ(found, dynamic_cast<OfflineCatchUp*>(things[i].get()));
      if (found) {
        found->passedTimeOffline(1);
        ++offering;
      }
    }
  }
  EXPECT_EQ(offering, 6);
  EXPECT_EQ(dynamic_cast<LaterOffering&>(*things[4]).away, 2) << "the offered base itself, not the object's start";
  EXPECT_EQ(offers(static_cast<Thing*>(nullptr)), nullptr);
}

}  // namespace
}  // namespace korvane
