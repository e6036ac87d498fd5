// A small map drawn headless: the background grid, a y-ordered decoration and two overlapping
// buildings placed front first, so only the draw order puts the front one on top. The frame is
// saved under the build folder (screenshots/world_map.png) for a person to look at.
#include <gtest/gtest.h>

#include <filesystem>

#include "kelmora/map/TileGrid.h"
#include "kelmora/map/WorldTestSupport.h"
#include "platform/core/Json.h"
#include "platform/gfx/Stage.h"
#include "platform/gfx/Window.h"

using namespace kelmora;

namespace {

// The width and height are the drawn size of the single image; the footprint stays 1 x 1 cell
// whatever they are.
Value building(const char* texture, double w, double h) {
  Value layer = Value::record({{"texture", texture}, {"size", Value::list({w, h})}});
  return Value::record({{"rotations", Value::list({Value::record({{"size", Value::list({1, 1})},
                                                                  {"layers", Value::list({layer})}})})}});
}

}  // namespace

TEST(WorldScreenshot, ObjectsAreDrawnFrontOverBack) {
  constexpr int S = 256;
  ASSERT_TRUE(platform::gfx::Window::get().open("world", S, S));
  test::useGeneratedBundle();

  test::OrderMap map(Map::ZOrderAlgorithm::YLoc);
  // The box follows from the 4 x 8 cells as in OrderMap::grid: (4 + 8) / 2 = 6 and 4 + 8 = 12.
  map.initMapObjectGrid({}, {4, 8}, {64, 32}, MapBox{{0, 6}, {12, 12}}, 5, 1);
  const auto& layer = map.getObjectLayer();
  // The viewport matches the window's 256 x 256, so one world unit covers one pixel, which the
  // sampling below relies on.
  layer->setViewport(platform::gfx::Viewport::pixels(S, S));
  auto camera = std::make_shared<platform::gfx::Camera>();
  camera->setLoc(176, 16);
  layer->setCamera(camera);

  auto background = std::make_shared<TileGrid>(layer);
  // The background takes its priorities from the map's own y rule, so its decoration sorts on the
  // same scale as the buildings. The map is captured by reference and must outlive this function's
  // use.
  background->setCustomOrderFunc([&](double y) { return map.getYLocPriorityForWorldPos(y); });
  MapBackground::Order order;
  order.layers = [](const std::string& name) { return name == "ZORDERED"; };
  // The ground image holds 128 / 64 = 2 tiles, gids 1 and 2, so the decor set starts at 3 and the
  // object's gid 3 is its tile 0, the tree.
  background->load(map.getOrigin(), json::decode(R"({"orientation": "isometric", "width": 4, "height": 4,
    "tilewidth": 64, "tileheight": 32,
    "tilesets": [{"firstgid": 1, "name": "ground", "image": "ground.png", "imagewidth": 128, "imageheight": 32,
                  "tilewidth": 64, "tileheight": 32},
                 {"firstgid": 3, "name": "decor", "tiles": {"0": {"image": "tree_01.png"}}}],
    "layers": [{"type": "tilelayer", "name": "ground", "width": 4, "height": 4,
                "data": [1, 2, 1, 2, 2, 1, 2, 1, 1, 2, 1, 2, 2, 1, 2, 1]},
               {"type": "objectgroup", "name": "ZORDERED", "objects": [{"gid": 3, "x": 30, "y": 58}]}]})"),
                   "maps/worldtest/", order);

  auto front = std::make_shared<MapObject>(layer);
  front->loadConfig("front", building("maps/worldtest/building.png", 64, 64));
  auto back = std::make_shared<MapObject>(layer);
  back->loadConfig("back", building("maps/worldtest/rock.png", 64, 64));
  ASSERT_TRUE(map.addMapObject(front, {2, 2}));
  ASSERT_TRUE(map.addMapObject(back, {2, 3}));
  // Checked before drawing, so a wrong order shows up here as priorities and not only as a wrong
  // colour.
  ASSERT_GT(front->getPriority(), back->getPriority());
  ASSERT_GT(back->getPriority(), background->getMainGrid()->prop->getPriority());

  auto& stage = platform::gfx::Stage::instance();
  stage.setRenderTable({layer});
  stage.setClearColor({0, 0, 0, 1});
  stage.render();
  platform::gfx::Image img = platform::gfx::Window::get().capture();
  // World y grows upwards and image rows grow downwards, hence the subtraction: the camera's point
  // (176, 16) lands on pixel (128, 127).
  auto at = [&](const platform::gfx::Vec2& world) {
    return img.at(static_cast<int>(S / 2 + world.x - 176), static_cast<int>(S / 2 - 1 - (world.y - 16)));
  };
  const platform::gfx::Vec2 f = (*front->getImages())[0]->worldLoc();
  const platform::gfx::Vec2 b = (*back->getImages())[0]->worldLoc();
  // Both buildings should cover this point, so grey here would mean that the back one was drawn
  // last.
  const platform::gfx::Vec2 overlap{(f.x + b.x) / 2, (f.y + b.y) / 2};
  const platform::gfx::Color blue = at(overlap);
  // building.png is 3050d0, rock.png 808080, ground.png 3a8a3a, tree_01.png c03030.
  EXPECT_NEAR(blue.b, 0xd0 / 255.0, 0.03);
  EXPECT_NEAR(blue.r, 0x30 / 255.0, 0.03);
  // A point of the back building that the front one leaves free: grey shows it was drawn at all.
  const platform::gfx::Color grey = at({b.x + 26, b.y + 20});
  EXPECT_NEAR(grey.r, 0x80 / 255.0, 0.03);
  EXPECT_NEAR(grey.b, 0x80 / 255.0, 0.03);
  // Left of and above the front building, where only the ground should show.
  const platform::gfx::Color ground = at({f.x - 60, f.y + 70});
  EXPECT_NEAR(ground.g, 0x8a / 255.0, 0.03);
  EXPECT_NEAR(ground.r, 0x3a / 255.0, 0.03);
  const platform::gfx::PropPtr tree = background->getPropByName("tree_01.png");
  ASSERT_TRUE(tree);
  const platform::gfx::Vec2 t = tree->worldLoc();
  const platform::gfx::Color red = at({t.x, t.y + 32});
  EXPECT_NEAR(red.r, 0xc0 / 255.0, 0.03);
  EXPECT_NEAR(red.g, 0x30 / 255.0, 0.03);

  // Without the variable the folder is "build" under the working directory. A failed EXPECT above
  // doesn't stop the test, so the picture is still saved when a colour is wrong; a failed ASSERT
  // leaves none.
  const char* bin = std::getenv("KEL_BINARY_DIR");
  const std::filesystem::path dir = std::filesystem::path(bin ? bin : "build") / "screenshots";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(platform::gfx::Window::get().saveScreenshot((dir / "world_map.png").string()));
}
