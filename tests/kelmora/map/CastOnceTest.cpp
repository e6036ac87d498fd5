// Casts across the bases of map objects answer as dynamic_cast does, whatever order the classes
// come in.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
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

// Many classes of one base, every other one with the mixin: more pairs than the cache holds at
// first, met in an order that revisits old ones after new ones were added.
template <int N>
struct Numbered : Padding {
  double more[N % 3 + 1] = {};
};
template <int N>
struct NumberedTagged : Numbered<N>, Tagged {};

template <int... N>
std::vector<std::unique_ptr<Padding>> manyClasses(std::integer_sequence<int, N...>) {
  std::vector<std::unique_ptr<Padding>> made;
  (made.push_back(std::make_unique<Numbered<N>>()), ...);
  (made.push_back(std::make_unique<NumberedTagged<N>>()), ...);
  return made;
}

TEST(CastOnce, KeepsEveryAnswerAcrossManyClasses) {
  const auto objects = manyClasses(std::make_integer_sequence<int, 60>());
  for (int round = 0; round < 3; ++round) {
    // Forwards, then backwards, then striding: each pass asks pairs learned in another order.
    for (std::size_t k = 0; k < objects.size(); ++k) {
      const std::size_t i = round == 0 ? k : round == 1 ? objects.size() - 1 - k : (k * 7) % objects.size();
      Padding* p = objects[i].get();
      EXPECT_EQ(castOnce<Tagged>(p), dynamic_cast<Tagged*>(p)) << "object " << i << " round " << round;
      EXPECT_EQ(castOnce<Padding>(castOnce<Tagged>(p)), dynamic_cast<Tagged*>(p) ? p : nullptr);
    }
  }
}

}  // namespace
