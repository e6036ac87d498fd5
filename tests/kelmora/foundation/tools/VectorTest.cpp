#include <gtest/gtest.h>

#include <memory>

#include "kelmora/foundation/tools/AABB.h"
#include "kelmora/foundation/tools/TableHelpers.h"
#include "kelmora/foundation/tools/Vector.h"
#include "platform/core/Json.h"

using namespace kelmora;

namespace {
void expectVec(const Vector& v, double x, double y, double z) {
  EXPECT_DOUBLE_EQ(v.x, x);
  EXPECT_DOUBLE_EQ(v.y, y);
  EXPECT_DOUBLE_EQ(v.z, z);
}
}  // namespace

TEST(Vector, ConstructionSetAndRecords) {
  expectVec(Vector(3), 3, 0, 0);
  expectVec(Vector(), 0, 0, 0);
  Vector v(1, 2, 3);
  EXPECT_EQ(&v.set(std::nullopt, 9), &v);
  expectVec(v, 1, 9, 3);
  v.serializeIn(Value::record({{"z", 7}, {"x", "not a number"}}));
  expectVec(v, 1, 9, 7);
  EXPECT_EQ(json::encode(v.serializeOut()), R"({"x":1,"y":9,"z":7})");
  auto [x, y, z] = v.unpack();
  EXPECT_EQ(x + y + z, 17);
  expectVec(v.zero(), 0, 0, 0);
  EXPECT_EQ(Vector(1, 2.5, 0).toString(), "class Vector(1, 2.5, 0)");
  EXPECT_EQ(Value(std::make_shared<Vector>(1, 2.5)).toString(), "class Vector(1, 2.5, 0)");
}

TEST(Vector, OperatorsBuildNewVectors) {
  Vector a(1, 2, 3), b(4, 5, 6);
  expectVec(a + b, 5, 7, 9);
  expectVec(b - a, 3, 3, 3);
  expectVec(-a, -1, -2, -3);
  expectVec(a * 2, 2, 4, 6);
  expectVec(b / 2, 2, 2.5, 3);
  expectVec(b / 0, 4, 5, 6);
  expectVec(a, 1, 2, 3);
  EXPECT_TRUE(Vector(1, 2, 3) == a);
  EXPECT_FALSE(Vector(1, 2, 3.0001) == a);
}

TEST(Vector, InPlaceOperationsChain) {
  Vector v(1, 1, 1);
  v.add(Vector(1, 2, 3)).mul(2).sub(Vector(1, 1, 1)).unm();
  expectVec(v, -3, -5, -7);
  v.div(0);
  expectVec(v, -3, -5, -7);
  v.div(-1);
  expectVec(v, 3, 5, 7);
}

TEST(Vector, LengthsNormalizeAndProducts) {
  Vector v(3, 4, 0);
  EXPECT_DOUBLE_EQ(v.length(), 5);
  EXPECT_DOUBLE_EQ(v.lengthSquare(), 25);
  EXPECT_DOUBLE_EQ(v.distance(Vector(0, 0, 0)), 5);
  EXPECT_DOUBLE_EQ(v.distanceSquare(Vector(3, 0, 0)), 16);
  Vector copy = v.normalize(true);
  expectVec(copy, 0.6, 0.8, 0);
  expectVec(v, 3, 4, 0);
  v.normalize();
  expectVec(v, 0.6, 0.8, 0);
  Vector zero;
  zero.normalize();
  expectVec(zero, 0, 0, 0);
  EXPECT_DOUBLE_EQ(Vector(1, 2, 3).dot(Vector(4, 5, 6)), 32);
  expectVec(Vector(1, 0, 0).cross(Vector(0, 1, 0)), 0, 0, 1);
  Vector a(0, 0, 0), b(10, 20, 30);
  expectVec(a.lerp(b, 2), 10, 20, 30);
  expectVec(a.lerp(b, -1), -10, -20, -30);
  expectVec(a.lerp(b, 0.5), 5, 10, 15);
  Vector up = Vector::angle(90);
  EXPECT_NEAR(up.x, 0, 1e-12);
  EXPECT_DOUBLE_EQ(up.y, 1);
}

TEST(Vector, TablesCompareAndCopyByContent) {
  auto a = std::make_shared<Vector>(1, 2, 3);
  Value list = Value::list({Value(std::make_shared<Vector>(9, 9, 9)), Value(a)});
  EXPECT_TRUE(_::include(list, Value(std::make_shared<Vector>(1, 2, 3))));
  EXPECT_EQ(_::indexOf(list, Value(std::make_shared<Vector>(1, 2, 3))), 2u);
  Value copy = _::deepcopy(list);
  auto copied = copy[2].as<Vector>();
  ASSERT_TRUE(copied);
  EXPECT_NE(copied.get(), a.get());
  EXPECT_TRUE(*copied == *a);
  copied->x = 100;
  EXPECT_EQ(a->x, 1);
}

TEST(AABB, EdgesAndIntersections) {
  AABB box({3, 4}, {1, 2});
  EXPECT_EQ(box.toString(), "{3,4} [1,2]");
  struct Case {
    double x, y;
    bool inside;
  } cells[] = {
      {2, 2, true},    // low corner is inside
      {3, 4, true},
      {4, 4, false},   // high x edge is outside
      {3, 6, false},   // high y edge is outside
      {1.99, 4, false},
      {3.99, 5.99, true},
  };
  for (const auto& c : cells) {
    EXPECT_EQ(box.containsPoint(c.x, c.y), c.inside) << c.x << "," << c.y;
    EXPECT_EQ(box.containsObject(Value::list({c.x, c.y})), c.inside);
  }
  EXPECT_FALSE(box.containsObject(Value()));

  AABB right({5, 4}, {1, 2});   // shares the edge x = 4
  AABB apart({5.5, 4}, {1, 2});
  AABB overlap({4.5, 5}, {1, 2});
  EXPECT_TRUE(box.intersectsAABB(right));
  EXPECT_FALSE(box.intersectsAABBNoEdges(right));
  EXPECT_FALSE(box.intersectsAABB(apart));
  EXPECT_TRUE(box.intersectsAABB(overlap));
  EXPECT_TRUE(box.intersectsAABBNoEdges(overlap));

  EXPECT_TRUE(box.intersectsCircleNoEdges(3, 4, 0.5)) << "centre inside";
  EXPECT_FALSE(box.intersectsCircleNoEdges(6, 4, 2)) << "only touches";
  EXPECT_TRUE(box.intersectsCircleNoEdges(6, 4, 2.01));
  box.update({0, 0}, {1, 1});
  EXPECT_TRUE(box.containsPoint(-1, -1));
}
