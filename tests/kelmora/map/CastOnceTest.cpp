// Casts across the bases of map objects answer as dynamic_cast does, whatever order the classes
// come in.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/core/Cast.h"
#include "kelmora/map/MapTestSupport.h"

using namespace kelmora;

namespace {

struct Tagged {
  virtual ~Tagged() = default;
  int tag = 0;
};

// The mixins in other orders and with other bases before them, so that the distance from the
// placeable base to the others differs by class.
struct Padding {
  virtual ~Padding() = default;
  double pad[3] = {};
};
class TaggedBlock : public Padding, public test::Block, public Tagged {
 public:
  TaggedBlock() : Block("tagged", {1, 1}) {}
};
class BlockThenTag : public Tagged, public test::Block {
 public:
  BlockThenTag() : Block("tagFirst", {2, 2}) {}
};

TEST(CastOnce, AnswersAsDynamicCastForEveryClassInAnyOrder) {
  std::vector<std::shared_ptr<MapPlaceable>> objects;
  for (int round = 0; round < 3; ++round) {
    objects.push_back(std::make_shared<test::Block>("plain", MapPair{1, 1}));
    objects.push_back(std::make_shared<TaggedBlock>());
    objects.push_back(std::make_shared<test::Crate>("crate", MapPair{1, 1}));
    objects.push_back(std::make_shared<BlockThenTag>());
    objects.push_back(std::make_shared<TaggedBlock>());
  }
  for (const auto& o : objects) {
    MapPlaceable* p = o.get();
    const MapPlaceable* c = o.get();
    EXPECT_EQ(castOnce<Object>(p), dynamic_cast<Object*>(p));
    EXPECT_EQ(castOnce<Tagged>(p), dynamic_cast<Tagged*>(p));
    EXPECT_EQ(castOnce<test::Crate>(p), dynamic_cast<test::Crate*>(p));
    EXPECT_EQ(castOnce<Tagged>(c), dynamic_cast<const Tagged*>(c));
    ASSERT_NE(castOnce<Object>(p), nullptr);
    // Back again from the object base.
    Object* base = castOnce<Object>(p);
    EXPECT_EQ(castOnce<MapPlaceable>(base), p);
  }
  MapPlaceable* none = nullptr;
  EXPECT_EQ(castOnce<Object>(none), nullptr);
}

}  // namespace
