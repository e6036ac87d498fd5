// The background tile map: loading Tiled JSON documents (isometric converted to staggered),
// orders, decks and flips, decorations, rendering switch and swaying decks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "kelmora/map/TileGrid.h"
#include "kelmora/map/WorldTestSupport.h"
#include "platform/core/Engine.h"
#include "platform/core/Json.h"
#include "support/LogCapture.h"
#include "support/TestFolders.h"

using namespace kelmora;

namespace {

// Decodes the file anew on each call, so a test may change its document without touching another
// test's.
Value fixture(const std::string& name) { return json::decode(test::sourceText("tests/kelmora/map/fixtures/" + name)); }

Value doc(const std::string& text) { return json::decode(text); }

// What most tests here load through. The members are initialised in the order they stand, so layer
// must come before grid, which is built on it. The constructor body runs after all three, which
// still puts the bundle in place before load can look for an image.
struct Loaded {
  Loaded() { test::useGeneratedBundle(); }
  platform::gfx::LayerPtr layer = test::layer();
  platform::gfx::PropPtr origin = std::make_shared<platform::gfx::Prop>();
  std::shared_ptr<TileGrid> grid = std::make_shared<TileGrid>(layer);
  // The folder is fixed, so image names in inline documents are looked up beside those of the
  // fixture, wherever the JSON text itself came from.
  void load(const Value& d, MapBackground::Order order = {}) { grid->load(origin, d, "maps/worldtest/", order); }
};

// The world centre of staggered tile (column, row from the top, both from 0) of a grid `rows`
// high, as the diamond grid draws it.
std::pair<double, double> staggeredCentre(int column, int row, int rows, double tw, double th) {
  // The grid counts rows from 1 at the bottom, the data from 0 at the top. Rows lie half a tile
  // height apart and even grid rows sit half a tile to the right. Column 1 of data row 0 in 8 rows
  // of 64 x 32 tiles has gy = 8, so x = 64 + 32 + 32 = 128 and y = 7 * 16 + 8 = 120.
  const int gy = rows - row;
  return {column * tw + tw / 2 + (gy % 2 == 0 ? tw / 2 : 0), (gy - 1) * th / 2 + th / 4};
}

}  // namespace

TEST(TileGrid, LoadsTheIsometricFixture) {
  // Stands before the load so that the child made for the decoration is recorded; its
  // configuration is read back further down through made[0].
  test::FakeChildren fakes;
  Loaded l;
  auto tree = std::make_shared<BackgroundPropTree>(AABB({0, 0}, {1000, 1000}));
  // Refusing this one layer name is what keeps the decoration out of the tree, so the query at the
  // end finds the tree and the two rocks and nothing else.
  tree->filter = [](const std::string& name) { return name != "spine_objects"; };
  l.grid->setPropTree(tree);
  l.load(fixture("worldtest.json"));
  // Every layer takes a step, every object of an unordered layer one more.
  EXPECT_EQ(l.grid->getOrder(), 14);
  // The size stays that of the isometric map, while its converted grid below is 4 wide and 8 high.
  // Code that needs the number of staggered rows has to ask the grid.
  EXPECT_EQ(l.grid->getSize(), (MapPair{4, 4}));
  ASSERT_TRUE(l.grid->getMainProp());
  EXPECT_EQ(l.grid->getMainProp()->getParent(), l.origin);
  EXPECT_TRUE(l.layer->hasProp(l.grid->getMainProp()));
  // The empty tile layer makes no grid.
  ASSERT_EQ(l.grid->getGrids().size(), 1u);
  ASSERT_TRUE(l.grid->getMainGrid());
  EXPECT_EQ(l.grid->getMainGrid(), l.grid->getGrids().at("ground"));
  EXPECT_EQ(l.grid->getMainGrid()->width, 4);
  EXPECT_EQ(l.grid->getMainGrid()->height, 8);
  EXPECT_EQ(l.grid->getMainGrid()->prop->getPriority(), 1);

  const auto& props = l.grid->getProps();
  ASSERT_EQ(props.size(), 4u);  // the grid, the tree and two rocks
  EXPECT_EQ(props[1]->getPriority(), 5);
  EXPECT_EQ(props[2]->getPriority(), 6);
  EXPECT_EQ(props[3]->getPriority(), 7);
  EXPECT_EQ(props[1]->getRot(), -10);
  EXPECT_EQ(props[1]->getColor().a, 0.5);
  EXPECT_EQ(props[1]->getParent(), l.grid->getMainProp());
  EXPECT_EQ(l.grid->getPropByName("tree_01.png"), props[1]);
  // Both rocks come from the same image, and the lookup by name gives the first of them in list
  // order.
  EXPECT_EQ(l.grid->getPropByName("rock.png"), props[2]);
  EXPECT_EQ(l.grid->getPropByName("missing.png"), nullptr);

  // The mirrored rock has a deck of its own, drawn right to left; the plain one is upright.
  auto mirrored = std::dynamic_pointer_cast<BackgroundDeck>(props[2]->getDeck());
  auto plain = std::dynamic_pointer_cast<BackgroundDeck>(props[3]->getDeck());
  ASSERT_TRUE(mirrored && plain);
  // The flip lies in the deck's rectangle, not in the prop. With one deck for both rocks the plain
  // one would be mirrored too.
  EXPECT_NE(mirrored, plain);
  EXPECT_GT(mirrored->image()->rect().xMin, mirrored->image()->rect().xMax);
  EXPECT_LT(plain->image()->rect().xMin, plain->image()->rect().xMax);
  EXPECT_EQ(plain->image()->rect().yMin, 0);  // the location is the image's bottom centre
  EXPECT_EQ(plain->name, "rock.png");

  // One decoration: the tile without a file is skipped.
  ASSERT_EQ(l.grid->getSpineObjects().size(), 1u);
  const auto& deco = l.grid->getSpineObjects()[0];
  // The id is compared as text: the Value is built from a string, not from the number 20.
  EXPECT_EQ(deco->getId(), Value("20"));
  EXPECT_EQ(deco->prop->getParent(), l.grid->getMainProp());
  EXPECT_EQ(deco->getPriority(), 12);
  const Value spine = fakes.made[0]->cfg["spine"];
  EXPECT_EQ(spine["runtime"], Value("extended"));
  EXPECT_EQ(spine["file"], Value("spine/plant.json"));
  EXPECT_EQ(spine["scale"], Value(2));
  const std::string picked = spine["animations"]["idle"]["name"].asString();
  // The name may be either of two and the start time anything from 0 up to, but not including,
  // 1000, so neither is compared with one exact value.
  EXPECT_TRUE(picked == "sway" || picked == "idle") << picked;
  EXPECT_GE(spine["animations"]["idle"]["startTime"].asNumber(), 0);
  EXPECT_LT(spine["animations"]["idle"]["startTime"].asNumber(), 1000);

  // Decor went into the tree as one-prop lists; the filtered-out layer did not.
  std::vector<BackgroundPropItem> found;
  tree->queryRange(AABB({0, 0}, {1000, 1000}), found);
  ASSERT_EQ(found.size(), 3u);
  for (const auto& item : found) {
    EXPECT_FALSE(item.decoration);
    EXPECT_EQ(item.props.size(), 1u);
  }
}

TEST(TileGrid, SquareConversionKeepsTheKnownPositions) {
  Value data = Value::table();
  // Lists in a Value count from 1, which is why the first layer is read as layers[1] and the first
  // tile as data[1].
  for (int i = 1; i <= 16; ++i) data.append(i);
  Value d = Value::record({{"orientation", "isometric"}, {"width", 4}, {"height", 4}, {"tilewidth", 64}, {"tileheight", 32},
                           {"layers", Value::list({Value::record({{"type", "tilelayer"}, {"width", 4}, {"height", 4}, {"data", data}}),
                                                   Value::record({{"type", "objectgroup"},
                                                                  {"objects", Value::list({Value::record({{"x", 0}, {"y", 0}})})}})})}});
  TileGrid::_convertIsometricToStaggered(d);
  EXPECT_EQ(d["orientation"], Value("staggered"));
  const Value layer = d["layers"][1];
  EXPECT_EQ(layer["width"], Value(4));
  EXPECT_EQ(layer["height"], Value(8));
  // Half of the 32 slots stay empty for 16 tiles. A tile's row from the top is x + y, and its slot
  // is row * 4 + column, with columns from 1. Tile (3, 0) lies in row 3, column 4, slot 16; tile
  // (0, 3) in row 3, column 1, slot 13; tile (3, 3) in row 6, column 2, slot 26.
  ASSERT_EQ(layer["data"].len(), 32u);
  // Isometric tile (x, y) holds gid 1 + x + 4y.
  EXPECT_EQ(layer["data"][2], Value(1));    // (0, 0)
  EXPECT_EQ(layer["data"][16], Value(4));   // (3, 0)
  EXPECT_EQ(layer["data"][13], Value(13));  // (0, 3)
  EXPECT_EQ(layer["data"][26], Value(16));  // (3, 3)
  const Value object = d["layers"][2]["objects"][1];
  // An object at the isometric origin is moved as well: (0, 0) becomes (128, 144).
  EXPECT_EQ(object["x"], Value(4 * 64 / 2));
  EXPECT_EQ(object["y"], Value(4 * 32 + 16));
  // The column comes back counted from 1 and the row from 0, so (4, 3) means slot 3 * 4 + 4 = 16,
  // the one checked above for this tile.
  EXPECT_EQ(TileGrid::_getIsoToStagCoords(3, 0, 4), std::make_pair(4, 3));
  // This fits Tiled's rule that isometric object positions measure both axes in tile heights: 64 /
  // 32 = 2 tiles along x, each going 32 right and 16 down, which makes (64, 32).
  EXPECT_EQ(TileGrid::_getIsoToWorldCoords(64, 0, 64, 32), std::make_pair(64.0, 32.0));
}

TEST(TileGrid, EveryConvertedTileLandsOnceInsideTheGridWhereTheIsometricMapDrawsIt) {
  struct Case {
    int w, h;
  };
  // Beside even squares the list has wide, tall, odd-sized and one-column maps, because a row's
  // sideways shift depends on whether its number is odd or even.
  for (const Case& c : {Case{4, 4}, Case{6, 6}, Case{3, 5}, Case{5, 2}, Case{1, 7}, Case{8, 3}, Case{2, 2}}) {
    Value data = Value::table();
    // Each tile gets a gid of its own, so a gid found after the conversion tells which tile it
    // was: in a map 3 wide, gid 5 is x = 4 % 3 = 1, y = 4 / 3 = 1.
    for (int i = 1; i <= c.w * c.h; ++i) data.append(i);
    Value d = Value::record({{"orientation", "isometric"}, {"width", c.w}, {"height", c.h}, {"tilewidth", 64},
                             {"tileheight", 32},
                             {"layers", Value::list({Value::record({{"type", "tilelayer"}, {"width", c.w}, {"height", c.h},
                                                                    {"data", data}})})}});
    TileGrid::_convertIsometricToStaggered(d);
    const Value layer = d["layers"][1];
    const int W = layer["width"].asInt(), H = layer["height"].asInt();
    ASSERT_EQ(layer["data"].len(), std::size_t(W * H));
    // Catches both kinds of error: a failed insert is a tile placed twice, and a final size below
    // w * h is a tile lost.
    std::set<int> seen;
    std::optional<std::pair<double, double>> shift;
    for (int slot = 0; slot < W * H; ++slot) {
      const int gid = layer["data"][slot + 1].asInt();
      if (gid == 0) continue;
      EXPECT_TRUE(seen.insert(gid).second) << c.w << "x" << c.h << " gid " << gid << " twice";
      // Where the isometric map draws tile (x, y), up to one shift for the whole map.
      const int x = (gid - 1) % c.w, y = (gid - 1) / c.w;
      const auto at = staggeredCentre(slot % W, slot / W, H, 64, 32);
      // World y grows upwards while isometric rows run down the screen, hence the minus sign.
      const std::pair<double, double> iso{(x - y) * 32.0, -(x + y) * 16.0};
      // The first tile found sets the shift and every later one must agree with it. In the 4 x 4
      // map tile (0, 0) lands at (128, 120), which is the shift. Tile (3, 0) lands at (224, 72)
      // and belongs at (96, -48), a difference of (128, 120) again.
      if (!shift) shift = std::make_pair(at.first - iso.first, at.second - iso.second);
      EXPECT_DOUBLE_EQ(at.first - iso.first, shift->first) << c.w << "x" << c.h << " tile " << x << "," << y;
      EXPECT_DOUBLE_EQ(at.second - iso.second, shift->second) << c.w << "x" << c.h << " tile " << x << "," << y;
    }
    EXPECT_EQ(seen.size(), std::size_t(c.w * c.h)) << c.w << "x" << c.h;
  }
}

TEST(TileGrid, OrientationIsCheckedIgnoringCase) {
  struct Case {
    const char* orientation;
    bool loads;
  };
  for (const Case& c : {Case{"Isometric", true}, Case{"STAGGERED", true}, Case{"orthogonal", false}, Case{"", false}}) {
    // Has to be listening before the load, as the message is written during it.
    test::LogCapture logs;
    Loaded l;
    l.load(doc(std::string(R"({"orientation": ")") + c.orientation + R"(", "width": 2, "height": 2, "tilewidth": 64,
      "tileheight": 32, "tilesets": [{"firstgid": 1, "name": "g", "image": "ground.png", "imagewidth": 128,
      "imageheight": 32, "tilewidth": 64, "tileheight": 32}],
      "layers": [{"type": "tilelayer", "name": "g", "width": 2, "height": 2, "data": [1, 2, 2, 1]}]})"));
    EXPECT_EQ(l.grid->getProps().size(), c.loads ? 1u : 0u) << c.orientation;
    EXPECT_EQ(l.grid->getOrder(), c.loads ? 1 : 0);
    // Holds for refused documents too: the main prop is made and put in the layer even when no
    // grid follows.
    EXPECT_TRUE(l.layer->hasProp(l.grid->getMainProp()));
    EXPECT_EQ(logs.contains("Map orientation is not staggered. Will not load grid."), !c.loads) << c.orientation;
  }
}

TEST(TileGrid, StaggeredRightDownUsesTheRenderOffset) {
  Loaded l;
  l.load(doc(R"({"orientation": "staggered", "renderorder": "right-down", "width": 4, "height": 10, "tilewidth": 64,
    "tileheight": 31, "tilesets": [{"firstgid": 1, "name": "d", "tiles": {"0": {"image": "rock.png"}}}],
    "layers": [{"type": "objectgroup", "name": "decor", "objects": [
      {"gid": 1, "x": 100, "y": 40, "width": 32, "height": 32}, {"gid": 1, "x": 0, "y": 0, "width": 32, "height": 32}]}]})"));
  ASSERT_EQ(l.grid->getProps().size(), 2u);
  const auto p = l.grid->getProps()[0];
  // The location is the object's bottom centre, so half its width is added: 100 + 32 / 2 = 116.
  EXPECT_EQ(p->getLoc().x, 116);
  // The offset is the row count times the tile height plus one, halved: 10 * 32 / 2 = 160. The
  // object's y counts down from there, so 40 becomes 120.
  EXPECT_EQ(p->getLoc().y, 10 * 32 * 0.5 - 40);
  // With the offset objects take no steps of their own.
  EXPECT_EQ(l.grid->getOrder(), 1);
  EXPECT_EQ(p->getPriority(), 1);
}

TEST(TileGrid, CustomOrders) {
  const char* text = R"({"orientation": "staggered", "width": 4, "height": 4, "tilewidth": 64, "tileheight": 32,
    "tilesets": [{"firstgid": 1, "name": "d", "tiles": {"0": {"image": "rock.png"}}}],
    "layers": [{"type": "objectgroup", "name": "ZORDERED", "draworder": "topdown", "objects": [
      {"gid": 1, "x": 10, "y": 40, "width": 32, "height": 20}, {"gid": 1, "x": 0, "y": 90, "width": 32, "height": 20}]},
      {"type": "objectgroup", "name": "plain", "objects": [{"gid": 1, "x": 0, "y": 5, "width": 32, "height": 20}]}]})";
  {
    // A number: p = number - y - height / 2, and the order rises to the highest p.
    Loaded l;
    // Set before the load, because the priorities are worked out while the layers are read.
    l.grid->setBaseLayerPriority("plain", 1000);
    MapBackground::Order order;
    order.customOrder = 500;
    l.load(doc(text), order);
    const auto& props = l.grid->getProps();
    ASSERT_EQ(props.size(), 3u);
    EXPECT_EQ(props[0]->getLoc().y, 90);  // top-down: highest y first
    // The values of p are 400 and 450 here and 485 for the object in the layer "plain".
    EXPECT_EQ(props[0]->getPriority(), 500 - 90 - 10);
    EXPECT_EQ(props[1]->getPriority(), 500 - 40 - 10);
    EXPECT_EQ(props[2]->getPriority(), 1000 + 500 - 5 - 10);
    // The base of 1000 raises the prop's priority to 1485 but not the running order, which ends at
    // the highest p without it, 485.
    EXPECT_EQ(l.grid->getOrder(), 500 - 5 - 10);
  }
  {
    // A layer filter: accepted layers take the y-based function, the others the running order.
    Loaded l;
    l.grid->setCustomOrderFunc([](double y) { return 10000 - y; });
    MapBackground::Order order;
    order.layers = [](const std::string& name) { return name == "ZORDERED"; };
    order.customOrder = 500;  // the filter wins
    l.load(doc(text), order);
    const auto& props = l.grid->getProps();
    // The function gets the bare y: unlike p above, half the object's height is not taken off.
    EXPECT_EQ(props[0]->getPriority(), 10000 - 90);
    EXPECT_EQ(props[1]->getPriority(), 10000 - 40);
    // Two layers and three objects make 5 steps, so the objects of the accepted layer move the
    // running order on although their own priorities don't come from it.
    EXPECT_EQ(props[2]->getPriority(), 5);
    EXPECT_EQ(l.grid->getOrder(), 5);
  }
}

TEST(TileGrid, GridsReadRowsFromTheBottomAndShareTheirTilesetDeck) {
  Loaded l;
  l.load(doc(R"({"orientation": "staggered", "width": 2, "height": 2, "tilewidth": 64, "tileheight": 32,
    "tilesets": [{"firstgid": 5, "name": "g", "image": "ground.png", "imagewidth": 128, "imageheight": 32,
      "tilewidth": 64, "tileheight": 32}],
    "layers": [{"type": "tilelayer", "name": "a", "width": 2, "height": 2, "x": 3, "y": 4, "data": [0, 5, 6, 0]},
      {"type": "tilelayer", "name": "b", "width": 2, "height": 2, "data": [6, 6, 6, 6]},
      {"type": "tilelayer", "name": "foreign", "width": 2, "height": 2, "data": [77, 0, 0, 0]}]})"));
  // The image holds two tiles, gids 5 and 6. The layer "foreign" names gid 77 and makes no grid.
  ASSERT_EQ(l.grid->getGrids().size(), 2u);
  const auto& a = *l.grid->getGrids().at("a");
  EXPECT_EQ(a.get(1, 2), 0);  // the top data row is the top grid row
  // A cell holds the tile's number within its tileset, counted from 1, with 0 for empty: gid 5
  // less firstgid 5 plus 1 is 1, and gid 6 gives 2.
  EXPECT_EQ(a.get(2, 2), 1);
  EXPECT_EQ(a.get(1, 1), 2);
  EXPECT_EQ(a.prop->getLoc().x, 3);
  EXPECT_EQ(a.prop->getLoc().y, 4);
  EXPECT_EQ(a.prop->getDeck(), l.grid->getGrids().at("b")->prop->getDeck());
  auto deck = std::dynamic_pointer_cast<platform::gfx::TileDeck>(a.prop->getDeck());
  ASSERT_TRUE(deck);
  // Image width over tile width: 128 / 64.
  EXPECT_EQ(deck->columns(), 2);
  EXPECT_EQ(l.grid->getPropByName("ground.png"), nullptr);  // grid decks have no name
}

TEST(TileGrid, RenderingSwitch) {
  test::FakeChildren fakes;
  Loaded l;
  l.load(fixture("worldtest.json"));
  // Counted while everything is shown, so that a prop inserted twice by the second enableRendering
  // would show up as a higher number.
  const std::size_t all = l.layer->propCount();
  l.grid->disableRendering();
  // Props are taken out of the layer, while decorations stay and are made invisible. Both have to
  // be restored on switching back.
  for (const auto& p : l.grid->getProps()) EXPECT_FALSE(l.layer->hasProp(p));
  EXPECT_FALSE(l.grid->getSpineObjects()[0]->isVisible());
  l.grid->enableRendering();
  for (const auto& p : l.grid->getProps()) EXPECT_TRUE(l.layer->hasProp(p));
  EXPECT_TRUE(l.grid->getSpineObjects()[0]->isVisible());
  l.grid->enableRendering();  // already on: nothing twice
  EXPECT_EQ(l.layer->propCount(), all);
  l.grid->clear();
  EXPECT_FALSE(l.grid->getMainProp());
  EXPECT_EQ(l.grid->getOrder(), 0);
  EXPECT_TRUE(l.grid->getProps().empty());
}

TEST(TileGrid, SwayingDecksMoveTheirTopEdgeWhileRenderingIsOn) {
  Loaded l;
  l.load(doc(R"({"orientation": "staggered", "width": 4, "height": 4, "tilewidth": 64, "tileheight": 32,
    "tilesets": [{"firstgid": 1, "name": "d", "tiles": {"0": {"image": "tree_01.png"}, "1": {"image": "rock.png"}}}],
    "layers": [{"type": "objectgroup", "name": "decor", "objects": [
      {"gid": 1, "x": 0, "y": 0}, {"gid": 1, "x": 50, "y": 0}, {"gid": 2, "x": 90, "y": 0}]}]})"));
  // No object uses the cactus image. A listed name without a deck makes no task and is no error.
  l.grid->setupWindAnimations({"tree_01.png", "cactus_01.png"});
  ASSERT_EQ(l.grid->getWindTasks().size(), 1u);  // one task for the deck the two trees share
  auto tree = std::dynamic_pointer_cast<BackgroundDeck>(l.grid->getProps()[0]->getDeck());
  auto rock = std::dynamic_pointer_cast<BackgroundDeck>(l.grid->getProps()[2]->getDeck());
  Engine::get().stepFrames(3, 0.1);
  ASSERT_TRUE(tree->getQuad());
  EXPECT_FALSE(rock->getQuad());
  const auto q = *tree->getQuad();
  const double W = tree->realSize.x, H = tree->realSize.y;
  // The corners run from the top left clockwise: 0 top left, 1 top right, 2 bottom right, 3 bottom
  // left.
  EXPECT_EQ(q[2].x, 0.5 * W);  // the bottom edge stays
  EXPECT_EQ(q[3].y, 0);
  EXPECT_EQ(q[0].y, H);
  // The top edge moves sideways by at most a tenth of the width. Both top corners move by the same
  // amount, so the picture leans without getting wider.
  EXPECT_LE(std::abs(q[0].x + 0.5 * W), 0.1 * W + 1e-9);
  EXPECT_DOUBLE_EQ(q[1].x - q[0].x, W);
  l.grid->disableRendering();
  // The frames give the task a chance to run and finish after the switch; its end is not checked
  // right after disableRendering.
  Engine::get().stepFrames(2, 0.1);
  EXPECT_TRUE(l.grid->getWindTasks()[0]->isFinished());
  l.grid->enableRendering();
  // Still one: the finished task is not kept beside the running one, so switching off and on
  // doesn't pile up tasks.
  EXPECT_EQ(l.grid->getWindTasks().size(), 1u);
  EXPECT_TRUE(l.grid->getWindTasks()[0]->isAlive());
}

TEST(TileGrid, MalformedDocumentsLoadWhatTheyCan) {
  struct Case {
    const char* text;
    std::size_t props;
    double order;  // every layer entry takes a step, every object of an unordered layer one more
    MapPair size;
  };
  const Case cases[] = {
      // Not a map: nothing.
      {R"([1, 2, 3])", 0, 0, {0, 0}},
      // No list of layers: nothing to read.
      {R"({"orientation": "isometric", "layers": 5})", 0, 0, {0, 0}},
      // A tile layer without data and a map without a size: the layer takes its step, no grid.
      {R"({"orientation": "isometric", "width": "x", "tilewidth": 0, "layers": [{"type": "tilelayer"}]})", 0, 1, {0, 0}},
      // Bad tilesets, a layer that is a number, objects with gids no tileset has and a tile layer of
      // absurd size: the size is read, the object of gid 1 gets its prop (its tile names no image),
      // the other objects and the number still take their steps, and the huge layer makes no grid.
      {R"({"orientation": "staggered", "width": 2, "height": 2, "tilewidth": 64, "tileheight": 32,
           "tilesets": [{"firstgid": 1, "tiles": {"0": {}}}, {"firstgid": "a"}, 7],
           "layers": [7, {"type": "objectgroup", "objects": [{"gid": -4}, {"gid": 1e30}, {"gid": 1}]},
                      {"type": "tilelayer", "width": 1e12, "height": 2, "data": [1]}]})",
       1, 6, {2, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Loaded l;
    l.load(doc(c.text));
    EXPECT_TRUE(l.grid->getGrids().empty());
    EXPECT_FALSE(l.grid->getMainGrid());
    EXPECT_EQ(l.grid->getProps().size(), c.props);
    // In the last document three layer entries and three objects make 6 steps, though a single
    // prop comes out. Steps are counted for entries that yield nothing as well.
    EXPECT_EQ(l.grid->getOrder(), c.order);
    // A width that is text and a height that is absent both read as 0.
    EXPECT_EQ(l.grid->getSize().x, c.size.x);
    EXPECT_EQ(l.grid->getSize().y, c.size.y);
    EXPECT_TRUE(l.grid->getSpineObjects().empty());
  }
}

TEST(TileGrid, TileLayersOfTilesetsWithoutATileSizeMakeNoGrid) {
  // A tileset of single images, or one whose sizes are missing or zero, cannot be cut into tiles.
  for (const char* tileset : {R"({"firstgid": 1, "name": "d", "tiles": {"0": {"image": "rock.png"}}})",
                              R"({"firstgid": 1, "name": "g", "image": "ground.png", "imagewidth": 128,
                                  "imageheight": 32, "tilewidth": 64, "tileheight": 0, "tiles": {"0": {}}})",
                              R"({"firstgid": 1, "name": "g", "image": "ground.png", "imagewidth": 0,
                                  "imageheight": 32, "tilewidth": 64, "tileheight": 32, "tiles": {"0": {}}})"}) {
    Loaded l;
    l.load(doc(std::string(R"({"orientation": "staggered", "width": 2, "height": 2, "tilewidth": 64, "tileheight": 32,
      "tilesets": [)") + tileset + R"(], "layers": [{"type": "tilelayer", "name": "ground", "width": 2, "height": 2,
      "data": [1, 1, 1, 1]}]})"));
    // All four cells name gid 1, which does belong to the tileset, so it is the missing or zero
    // size that stops the grid and not an unknown gid.
    EXPECT_TRUE(l.grid->getGrids().empty()) << tileset;
    EXPECT_TRUE(l.grid->getProps().empty()) << tileset;
  }
}

TEST(TileGrid, HugeTileLayersAreRefused) {
  // Both orientations are tried because an isometric layer goes through the conversion first, and
  // that must not build the huge list either. 100000 * 100000 is 10^10 cells, more than a 32-bit
  // int can hold.
  for (const char* orientation : {"isometric", "staggered"}) {
    Loaded l;
    l.load(doc(std::string(R"({"orientation": ")") + orientation + R"(", "width": 2, "height": 2, "tilewidth": 64,
      "tileheight": 32, "tilesets": [{"firstgid": 1, "name": "g", "image": "ground.png", "imagewidth": 128,
      "imageheight": 32, "tilewidth": 64, "tileheight": 32}],
      "layers": [{"type": "tilelayer", "name": "ground", "width": 100000, "height": 100000, "data": [1]}]})"));
    EXPECT_TRUE(l.grid->getGrids().empty()) << orientation;
    EXPECT_EQ(l.grid->getOrder(), 1) << orientation;
  }
}

TEST(OrderedTileGrid, EachLayerStartsAboveTheLayerBefore) {
  test::useGeneratedBundle();
  auto layer = test::layer();
  auto origin = std::make_shared<platform::gfx::Prop>();
  auto grid = std::make_shared<OrderedTileGrid>(layer);
  auto tree = std::make_shared<BackgroundPropTree>(AABB({0, 0}, {5000, 5000}));
  grid->setPropTree(tree);
  grid->load(origin, doc(R"({"orientation": "staggered", "width": 2, "height": 4, "tilewidth": 64, "tileheight": 32,
    "tilesets": [{"firstgid": 1, "name": "g", "image": "ground.png", "imagewidth": 128, "imageheight": 32,
                  "tilewidth": 64, "tileheight": 32},
                 {"firstgid": 3, "name": "d", "tiles": {"0": {"image": "rock.png"}}}],
    "layers": [{"type": "tilelayer", "name": "ground", "width": 2, "height": 4, "data": [1, 2, 2, 1, 1, 1, 2, 2]},
      {"type": "objectgroup", "name": "first", "objects": [{"gid": 3, "x": 0, "y": 10}, {"gid": 3, "x": 40, "y": 50}]},
      {"type": "objectgroup", "name": "second", "objects": [{"gid": 3, "x": 0, "y": 0}]}]})"),
             "maps/worldtest/", {});
  // With these numbers offsetY is 4 * 33 / 2 = 66 and top is 256.
  const double offsetY = 4 * 33 * 0.5;
  const double top = 4 * 64;
  EXPECT_EQ(grid->getLayerOrder("ground"), 0);
  EXPECT_EQ(grid->getLayerOrder("first"), 0);
  const auto& props = grid->getProps();
  ASSERT_EQ(props.size(), 4u);
  // Reverse list order, half a tile to the right, y below the render offset.
  EXPECT_EQ(props[1]->getLoc().x, 40 + 32);
  EXPECT_EQ(props[1]->getLoc().y, offsetY - 50);
  // The object at y = 50 lies at 66 - 50 = 16 and gets 256 - 16 = 240. The one at y = 10 lies at
  // 56 and gets 200: what is lower on the screen is drawn in front.
  EXPECT_EQ(props[1]->getPriority(), top - (offsetY - 50));
  EXPECT_EQ(props[2]->getPriority(), top - (offsetY - 10));
  const double firstEnd = top - (offsetY - 50);
  // 2 * 240 = 480, well above both priorities of the first layer.
  EXPECT_EQ(grid->getLayerOrder("second"), 2 * firstEnd);
  EXPECT_EQ(props[3]->getPriority(), 2 * firstEnd + top - offsetY);
  // The last object's own value, 256 - 66 = 190, is compared without its layer's start, so the
  // order stays at 480 while that prop has priority 480 + 190 = 670.
  EXPECT_EQ(grid->getOrder(), std::max(2 * firstEnd, top - offsetY));
  EXPECT_FALSE(grid->getLayerOrder("missing"));
  // The deck is moved right by half its width, once.
  auto deck = std::dynamic_pointer_cast<BackgroundDeck>(props[1]->getDeck());
  // The rock is 32 wide and centred, so its left edge goes from -16 to 0. A second move would put
  // it at 16.
  EXPECT_EQ(deck->image()->rect().xMin, 0);
  // Even data rows start one tile in; no tile is lost.
  const auto& g = *grid->getMainGrid();
  // Two columns of data and one more to take the shifted rows: data row 2, which is [2, 1],
  // becomes [0, 2, 1].
  EXPECT_EQ(g.width, 3);
  EXPECT_EQ(g.get(1, 4), 1);  // data row 1 (odd) as it stands
  EXPECT_EQ(g.get(1, 3), 0);  // data row 2 (even) shifted
  EXPECT_EQ(g.get(2, 3), 2);
  EXPECT_EQ(g.get(3, 3), 1);
  std::vector<BackgroundPropItem> found;
  tree->queryRange(AABB({0, 0}, {5000, 5000}), found);
  // The three objects; the ground grid is not entered in the tree.
  EXPECT_EQ(found.size(), 3u);
}

TEST(TileGrid, IsTheMapsDefaultBackground) {
  test::useGeneratedBundle();
  test::OrderMap map(Map::ZOrderAlgorithm::YLoc);
  map.grid(4, 8);
  // The fixture's images sit beside it in the bundle's map folder.
  const char* bin = std::getenv("KEL_BINARY_DIR");
  const std::string target = std::string(bin ? bin : "build") + "/resources/Bundle/maps/worldtest/worldtest_map.json";
  {
    // The stream lives in a block of its own, so the file is written out and closed before
    // initBackground reads it.
    std::ofstream out(target);
    out << json::encode(fixture("worldtest.json"));
  }
  map.initBackground("maps/worldtest/worldtest_map.json");
  auto background = std::dynamic_pointer_cast<TileGrid>(map.getBackground());
  ASSERT_TRUE(background);
  EXPECT_EQ(map.getBackgroundGridFinalPriority(), 14);
  // One above the background's last order of 14, so the map's object grid is drawn over all of it.
  EXPECT_EQ(map.getObjectGridProp()->getPriority(), 15);
  EXPECT_EQ(background->getMainProp()->getParent(), map.getOrigin());
  ASSERT_TRUE(background->getPropByName("rock.png"));
  auto deck = std::dynamic_pointer_cast<BackgroundDeck>(background->getPropByName("rock.png")->getDeck());
  EXPECT_EQ(deck->realSize.x, 32);  // found through the document's folder
  std::filesystem::remove(target);
}

TEST(TileGrid, TileListsOfLaterFormatVersionsByTheirIds) {
  Loaded l;
  l.load(doc(R"({"orientation": "staggered", "width": 2, "height": 2, "tilewidth": 64, "tileheight": 32,
    "tilesets": [{"firstgid": 1, "name": "d", "tiles": [{"id": 4, "image": "rock.png"}, {"id": 0, "image": "tree_01.png"}]}],
    "layers": [{"type": "objectgroup", "name": "decor", "objects": [{"gid": 5, "x": 0, "y": 0}, {"gid": 1, "x": 9, "y": 0},
      {"gid": 2, "x": 9, "y": 0}]}]})"));
  // A tile is found by gid less firstgid, matched with its id and not its place in the list: gid 5
  // is id 4, the rock, and gid 1 is id 0, the tree, though the rock stands first. Gid 2 would be
  // id 1, which the list lacks, and gets no prop.
  ASSERT_EQ(l.grid->getProps().size(), 2u);
  EXPECT_EQ(l.grid->getPropByName("rock.png"), l.grid->getProps()[0]);
  EXPECT_EQ(l.grid->getPropByName("tree_01.png"), l.grid->getProps()[1]);
}
