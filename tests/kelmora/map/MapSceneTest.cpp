// The map's layer, origin and tile-value overlay, drawn into a recording context.
#include <gtest/gtest.h>

#include <vector>

#include "kelmora/map/Map.h"
#include "kelmora/map/MapGridProp.h"
#include "kelmora/map/MapTestSupport.h"
#include "platform/core/Engine.h"
#include "kelmora/map/MapBackground.h"
#include "kelmora/map/TileGrid.h"
#include "platform/gfx/Renderer.h"

using namespace kelmora;

namespace {

// Collects the centres of the quads a prop emits.
class RecordingContext : public platform::gfx::DrawContext {
 public:
  void setState(const std::vector<platform::gfx::TexturePtr>&, platform::gfx::Shader*, platform::gfx::BlendMode, const std::optional<platform::gfx::Rect>&) override {
    ++states;
  }
  void pushQuad(const std::array<platform::gfx::Vec2, 4>& corners, const std::array<float, 8>& uv, std::uint32_t) override {
    double x = 0, y = 0;
    for (const auto& c : corners) {
      x += c.x / 4;
      y += c.y / 4;
    }
    centres.push_back({x, y});
    uvs.push_back(uv);
  }
  int states = 0;
  std::vector<MapPair> centres;
  std::vector<std::array<float, 8>> uvs;
};

TEST(MapScene, LayerCarriesTheOriginAndTheOverlay) {
  test::OpenMap map;
  ASSERT_EQ(map.getLayers().size(), 1u);
  EXPECT_EQ(map.getLayers()[0], map.getObjectLayer());
  EXPECT_TRUE(map.getObjectLayer()->hasProp(map.getOrigin()));
  EXPECT_EQ(map.getOrigin()->getLoc().x, 0);
  EXPECT_EQ(map.getOrigin()->getScl().x, 1);
  EXPECT_EQ(map.getProp(), map.getOrigin());
  EXPECT_EQ(map.getObjectGridProp(), nullptr);

  test::initGrid(map, 4, 8);
  auto overlay = map.getObjectGridProp();
  ASSERT_TRUE(overlay);
  EXPECT_TRUE(map.getObjectLayer()->hasProp(overlay));
  EXPECT_EQ(overlay->getPriority(), Map::OBJECT_GRID_PRIORITY);
  EXPECT_EQ(overlay->getParent(), map.getOrigin());
  EXPECT_EQ(overlay->getColor().a, 0);  // invisible until faded in
}

TEST(MapScene, GridTextureDefaultsToThreeByOneTiles) {
  test::OpenMap map;
  test::initGrid(map, 4, 8);
  map.initGridTexture(nullptr);
  auto deck = std::dynamic_pointer_cast<platform::gfx::TileDeck>(map.getObjectGridProp()->getDeck());
  ASSERT_TRUE(deck);
  EXPECT_EQ(deck->columns(), 3);
  EXPECT_EQ(deck->rows(), 1);
  map.initGridTexture(nullptr, 6, 1);
  deck = std::dynamic_pointer_cast<platform::gfx::TileDeck>(map.getObjectGridProp()->getDeck());
  EXPECT_EQ(deck->columns(), 6);
}

TEST(MapScene, OverlayFadesInAndOutOverHalfASecond) {
  test::OpenMap map;
  test::initGrid(map, 4, 8);
  auto overlay = map.getObjectGridProp();
  map.fadeInGrid();
  Engine::get().step(0.25);
  EXPECT_NEAR(overlay->getColor().a, 0.5, 1e-6);
  // Fading out half-way stops the fade in: the colour only goes down from here.
  map.fadeOutGrid();
  Engine::get().step(0.25);
  EXPECT_NEAR(overlay->getColor().a, 0.25, 1e-6);
  Engine::get().stepFrames(2, 0.25);
  EXPECT_NEAR(overlay->getColor().a, 0, 1e-6);
  map.fadeInGrid();
  Engine::get().stepFrames(3, 0.25);
  EXPECT_NEAR(overlay->getColor().r, 1, 1e-6);
  EXPECT_NEAR(overlay->getColor().a, 1, 1e-6);
}

TEST(MapScene, OverlayDrawsEveryNonZeroTileAtItsCentreWithItsTile) {
  test::OpenMap map;
  map.initMapObjectGrid(Value::list({0, 2, 0, 0, 1, 0}), {2, 3}, {128, 96}, MapBox{{0, 0}, {9, 9}});
  map.initGridTexture(nullptr, 3, 1);
  auto overlay = map.getObjectGridProp();
  RecordingContext ctx;
  overlay->draw(ctx);
  EXPECT_TRUE(ctx.centres.empty());  // still transparent

  overlay->setColor(1, 1, 1, 1);
  overlay->draw(ctx);
  // Row 1 (bottom) holds 1 at gx 1; row 3 (top) holds 2 at gx 2.
  ASSERT_EQ(ctx.centres.size(), 2u);
  EXPECT_EQ(ctx.centres[0], map.gridToWorld(1, 1));
  EXPECT_EQ(ctx.centres[1], map.gridToWorld(2, 3));
  const float third = 1.0f / 3;
  EXPECT_NEAR(ctx.uvs[0][0], 0, 1e-6);  // tile 1 of 3
  EXPECT_NEAR(ctx.uvs[1][0], third, 1e-6);  // tile 2 of 3
  // The overlay shows the current grid as it is written.
  ctx.centres.clear();
  map.setObjectGridValue(2, 2, 3);
  overlay->draw(ctx);
  EXPECT_EQ(ctx.centres.size(), 3u);
}

}  // namespace

namespace {

class FakeBackground : public MapBackground {
 public:
  explicit FakeBackground(platform::gfx::LayerPtr layer) : layer(std::move(layer)), main(std::make_shared<platform::gfx::Prop>()) {}
  void setPropTree(std::shared_ptr<Object> t) override { tree = std::move(t); }
  void setCustomOrderFunc(std::function<double(double)> f) override { orderFunc = std::move(f); }
  void load(const platform::gfx::PropPtr& p, const Value& d, const std::string& f, const Order& o) override {
    parent = p;
    data = d;
    folder = f;
    order = o;
  }
  double getOrder() const override { return 40; }
  void disableRendering() override { rendering = false; }
  void enableRendering() override { rendering = true; }
  platform::gfx::PropPtr getMainProp() const override { return main; }

  platform::gfx::LayerPtr layer;
  platform::gfx::PropPtr main;
  std::shared_ptr<Object> tree;
  std::function<double(double)> orderFunc;
  platform::gfx::PropPtr parent;
  Value data = "unset";
  std::string folder;
  Order order;
  bool rendering = true;
};

namespace {
// The default background class is process-wide: tests that change it put the tile grid back, so
// later tests in the same run load their backgrounds as usual.
struct DefaultBackgroundGuard {
  ~DefaultBackgroundGuard() {
    Map::setDefaultBackgroundFactory([](const platform::gfx::LayerPtr& l) { return std::make_shared<TileGrid>(l); });
  }
};
}  // namespace

TEST(MapScene, BackgroundLoadsBeneathTheOverlay) {
  DefaultBackgroundGuard restore;
  test::OpenMap map;
  test::initGrid(map, 4, 8);
  std::shared_ptr<FakeBackground> made;
  auto factory = [&](const platform::gfx::LayerPtr& layer) {
    made = std::make_shared<FakeBackground>(layer);
    return made;
  };
  auto tree = std::make_shared<Object>();
  map.initBackground("maps/missing_colony.json", MapPair{4, 8}, MapPair{128, 96}, tree, factory);
  ASSERT_TRUE(made);
  EXPECT_EQ(map.getBackground(), made);
  EXPECT_EQ(made->layer, map.getObjectLayer());
  EXPECT_EQ(made->tree, tree);
  EXPECT_EQ(made->parent, map.getOrigin());
  EXPECT_TRUE(made->data.isNil());  // the file is missing: nothing to lay out
  EXPECT_EQ(made->folder, "maps/");
  ASSERT_TRUE(made->order.customOrder);
  EXPECT_EQ(*made->order.customOrder, 128 * 8);
  EXPECT_FALSE(made->order.layers);
  // Props ordered by y use the map's y-based priority: full height (cw * H) - y.
  EXPECT_EQ(made->orderFunc(100), 128 * 8 - 100);
  EXPECT_EQ(map.getBackgroundGridFinalPriority(), 40);
  EXPECT_EQ(map.getObjectGridProp()->getPriority(), 41);

  map.disableRendering();
  EXPECT_FALSE(made->rendering);
  map.enableRendering();
  EXPECT_TRUE(made->rendering);
  map._setBackgroundGridOffset({12, -7});
  EXPECT_EQ(made->main->getLoc().x, 12);
  EXPECT_EQ(made->main->getLoc().y, -7);

  // A layer test takes the place of the numeric order; the default class serves when none is given.
  Map::setDefaultBackgroundFactory(factory);
  map.initBackground("colony.json", std::nullopt, std::nullopt, nullptr, {},
                     [](const std::string& name) { return name == "objects"; });
  Map::setDefaultBackgroundFactory({});
  EXPECT_FALSE(made->order.customOrder);
  ASSERT_TRUE(made->order.layers);
  EXPECT_TRUE(made->order.layers("objects"));
  EXPECT_EQ(made->folder, "");
}

TEST(MapScene, NoBackgroundClassLoadsNothing) {
  DefaultBackgroundGuard restore;
  Map::setDefaultBackgroundFactory({});
  test::OpenMap map;
  test::initGrid(map, 4, 8);
  map.initBackground("colony.json");
  EXPECT_EQ(map.getBackground(), nullptr);
  EXPECT_EQ(map.getBackgroundGridFinalPriority(), 0);
  map.disableRendering();  // harmless without one
}

}  // namespace
