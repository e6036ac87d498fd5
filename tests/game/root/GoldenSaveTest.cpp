// The golden save: one document holding every saved class of the colony's buildings and map in
// its telling states (both construction site states, a mine spot, a house mid-upgrade, an
// expedition away, wreckage, a locked crate, a hive, roads, battle totals, a menu state), read
// through the sync controller on the shipped map and catalogue and written back. Each record must
// come back as it was; a difference names the record.
//
// The fixture is the document as the game writes it. When a saved class gains a field, run this
// test with KORVANE_GOLDEN_OUT=<file> to have the written document put there, check that the
// change is the intended one, and copy it over tests/game/root/fixtures/golden_save.json.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "game/root/ColonyOnRoot.h"
#include "game/core/CoreClasses.h"
#include "game/root/SyncController.h"
#include "game/space/CampaignMissionController.h"
#include "game/core/spacemap/TemporaryInventory.h"
#include "game/space/SpaceMap.h"
#include "game/space/SpaceMapCampaignButton.h"
#include "game/space/SpaceMapMissionArrows.h"
#include "game/colony/BuildingMap.h"
#include "game/buildings/MapObjectType.h"
#include "kelmora/map/camera/Nikon.h"
#include "game/core/Player.h"
#include "platform/core/Engine.h"
#include "game/colony/MapController.h"
#include "kelmora/render/system/RenderService.h"
#include "support/Screenshot.h"
#include "game/colony/ColonyClasses.h"
#include "kelmora/foundation/tools/FileHandler.h"
#include "platform/core/Json.h"
#include "platform/os/TempFolder.h"
#include "support/LogCapture.h"

namespace korvane::test {
namespace {

using kelmora::FileHandler;

std::string readText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A text form that does not depend on the order of a table's entries.
std::string canonical(const Value& v) {
  auto t = v.tablePtr();
  if (!t) return kelmora::json::encode(v);
  std::vector<std::string> entries;
  t->forEach([&](const Value& key, const Value& value) { entries.push_back(kelmora::json::encode(key) + ":" + canonical(value)); });
  std::sort(entries.begin(), entries.end());
  std::string out = "{";
  for (const auto& e : entries) out += e + ",";
  return out + "}";
}

// The keys of a record, sorted.
std::set<std::string> keysOf(const Value& record) {
  std::set<std::string> keys;
  if (const auto* t = record.tablePtr()) t->forEach([&](const Value& key, const Value&) { keys.insert(key.toString()); });
  return keys;
}

struct GoldenSaveTest : BundledColonyTest {
  kelmora::test::TempFolder root;
  std::set<std::string> classesBefore;

  void SetUp() override {
    BundledColonyTest::SetUp();
    if (IsSkipped()) return;
    kelmora::config()["game"].set("documents_path", root.path() + "/documents");
    kelmora::config().set("data", Value::record({{"user_data", "user_data.json"}}));
    // The colony's records are what is compared; the achievements table and the daily goals need
    // the game's task kinds, which this binary does not link, so the quest service starts on none.
    kelmora::config().set("achievements", Value::table());
    kelmora::config().set("dailygoals", Value::table());
    // The save runs the start-up set, which the configuration loader left with the bundle's quests.
    kelmora::config().set("quests", Value::table());
    auto& classes = kelmora::ClassRegistry::global();
    for (const auto& name : classes.names()) classesBefore.insert(name);
    registerCoreClasses(classes);
    registerColonyClasses(classes);
  }
  void TearDown() override {
    game().clearMap();
    auto& classes = kelmora::ClassRegistry::global();
    for (const auto& name : classes.names()) {
      if (!classesBefore.count(name)) classes.remove(name);
    }
    BundledColonyTest::TearDown();
  }

  SyncController& sync() { return *game().getSyncController(); }
  static Value stored() {
    auto text = FileHandler::instance().readFile("user_data.json", FileHandler::PATH_TYPE::Documents, FileHandler::ARGS::Base64);
    return text ? kelmora::json::decode(*text) : Value();
  }
};

// Compares one record of the fixture with the one written back, naming it when they differ.
void expectSameRecord(const std::string& name, const Value& expected, const Value& actual) {
  EXPECT_EQ(canonical(actual), canonical(expected)) << "the record " << name << " does not come back as it was saved";
}

// The dotted paths (list places from 1) under which two documents differ; a value that is a
// record on one side only differs as a whole.
void differences(const Value& a, const Value& b, const std::string& at, std::set<std::string>& out) {
  if (a.isTable() && b.isTable()) {
    std::vector<std::pair<std::string, Value>> keys;
    std::set<std::string> seen;
    for (const Value* side : {&a, &b}) {
      side->tablePtr()->forEach([&](const Value& key, const Value&) {
        if (seen.insert(key.toString()).second) keys.emplace_back(key.toString(), key);
      });
    }
    for (const auto& [name, key] : keys) differences(a[key], b[key], at.empty() ? name : at + "." + name, out);
    return;
  }
  if (kelmora::json::encode(a) != kelmora::json::encode(b)) out.insert(at);
}

std::set<std::string> differences(const Value& a, const Value& b) {
  std::set<std::string> out;
  differences(a, b, "", out);
  return out;
}

Value fixture(const char* name) {
  const char* src = std::getenv("KEL_SOURCE_DIR");
  return kelmora::json::decode(readText(std::string(src ? src : ".") + "/tests/game/root/fixtures/" + name));
}

Value goldenSave() {
  const char* src = std::getenv("KEL_SOURCE_DIR");
  return kelmora::json::decode(readText(std::string(src ? src : ".") + "/tests/game/root/fixtures/golden_save.json"));
}

// The nth map object of a class in the document's colony record.
Value objectOf(const Value& document, const std::string& className, int nth = 1) {
  const Value objects = document["gameController"]["mapObjects"];
  for (std::size_t i = 1; i <= objects.len(); ++i) {
    if (objects[static_cast<int>(i)]["__id"] == Value("class " + className) && --nth == 0) return objects[static_cast<int>(i)];
  }
  return Value();
}

// A fixture regenerated after a change must still hold the states it is there for; a load that
// finished the upgrade or ended the expedition would otherwise go unnoticed in a fixture that no
// longer has them.
TEST(GoldenSave, TheFixtureHoldsTheTellingStates) {
  const Value golden = goldenSave();
  ASSERT_TRUE(golden.isTable());
  const std::string B = "korvane.game.map.buildings.";
  struct Case {
    const char* what;
    Value actual;
    Value expected;
  };
  const Case cases[] = {
      {"a gathering site", objectOf(golden, B + "Foundation", 1)["state"], Value(1)},
      {"its gathered materials", objectOf(golden, B + "Foundation", 1)["stateData"]["input"]["building_block"]["numContent"], Value(5)},
      {"a site under construction", objectOf(golden, B + "Foundation", 2)["state"], Value(2)},
      {"its progress", objectOf(golden, B + "Foundation", 2)["stateData"]["progress"], Value(500)},
      {"a mine spot", objectOf(golden, B + "UnbuiltMine")["id"], Value("copper_mine")},
      {"a house mid-upgrade", objectOf(golden, B + "Residence")["isUpgrading"], Value(true)},
      {"its upgrade time so far", objectOf(golden, B + "Residence")["upgradeProgress"], Value(2)},
      {"an expedition away", objectOf(golden, B + "ExpeditionCenter")["state"], Value(6)},
      {"its time away so far", objectOf(golden, B + "ExpeditionCenter")["stateData"]["progress"], Value(600)},
      {"wreckage with remains", objectOf(golden, B + "Wreckage")["slots"]["titanium"]["numContent"], Value(7)},
      {"a locked crate", objectOf(golden, "korvane.game.map.special.CollectablesPack")["locked"], Value(true)},
      {"a hive with aliens", objectOf(golden, "korvane.game.map.objects.AlienHive")["aliens"]["grunt"], Value(2)},
      {"a wounded hive", objectOf(golden, "korvane.game.map.objects.AlienHive")["health"], Value(50)},
      {"roads", Value(static_cast<double>(keysOf(golden["gameController"]["roads"]).size())), Value(8)},
      {"battle totals", golden["battleController"]["aliens_killed"], Value(9)},
      {"a menu state", golden["gameController"]["player"]["menuState"]["id"], Value("building_buyer")},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
}

TEST_F(GoldenSaveTest, EveryRecordOfTheGoldenSaveIsWrittenBackAsItWasRead) {
  const Value golden = goldenSave();
  ASSERT_TRUE(golden.isTable()) << "the fixture reads";
  // Saved at this very moment, so the load catches up no time away.
  wall->set(golden["gameController"]["deviceTimeAtThisSave"].asNumber());
  FileHandler::instance().writeFile("user_data.json", kelmora::json::encode(golden), FileHandler::PATH_TYPE::Documents,
                                    FileHandler::ARGS::Base64);

  kelmora::test::LogCapture logs;
  sync()._lockReload = true;
  ASSERT_TRUE(sync().load());
  for (const auto& line : logs.lines()) {
    // The generated bundle's stand-in skeletons carry only some of the animations the buildings
    // ask for; that is the art's gap, not the load's.
    if (line.logger == "kelmora.spine.NativeSkeleton" && line.message.find("Animation not found") != std::string::npos) continue;
    EXPECT_LT(line.level, kelmora::LogLevel::Error) << line.logger << ": " << line.message;
  }
  sync().save();
  const Value written = stored();
  ASSERT_TRUE(written.isTable()) << "the document written back reads";
  if (const char* out = std::getenv("KORVANE_GOLDEN_OUT")) std::ofstream(out) << kelmora::json::encode(written);

  EXPECT_EQ(keysOf(written), keysOf(golden));
  // The whole document, byte for byte as the game writes it: no record reordered or reformatted.
  EXPECT_EQ(kelmora::json::encode(written), kelmora::json::encode(golden));
  for (const auto& key : keysOf(golden)) {
    if (key == "gameController") continue;
    expectSameRecord(key, golden[key], written[key]);
  }
  const Value colony = golden["gameController"], colonyBack = written["gameController"];
  EXPECT_EQ(keysOf(colonyBack), keysOf(colony));
  for (const auto& key : keysOf(colony)) {
    if (key == "mapObjects" || key == "player") continue;
    expectSameRecord("gameController." + key, colony[key], colonyBack[key]);
  }
  const Value player = colony["player"], playerBack = colonyBack["player"];
  EXPECT_EQ(keysOf(playerBack), keysOf(player));
  for (const auto& key : keysOf(player)) expectSameRecord("player." + key, player[key], playerBack[key]);

  const Value objects = colony["mapObjects"], objectsBack = colonyBack["mapObjects"];
  ASSERT_EQ(objectsBack.len(), objects.len()) << "every map object is written back";
  for (std::size_t i = 1; i <= objects.len(); ++i) {
    const Value object = objects[static_cast<int>(i)];
    expectSameRecord("mapObjects[" + std::to_string(i) + "] (" + object["__id"].asString("?") + ")", object,
                     objectsBack[static_cast<int>(i)]);
  }
}

// A teardown leaves nothing of the colony behind: no object on the map, in the world's lists or
// in its layer (the golden colony's wreckage was made from a building with a smoke emitter), no
// task of its buildings; a second load then makes the colony of the first, down to the order the
// map's range search finds its objects in and the document it saves.
TEST_F(GoldenSaveTest, ATeardownEmptiesTheMapAndASecondLoadMakesTheFirstColonyAgain) {
  const Value golden = goldenSave();
  ASSERT_TRUE(golden.isTable()) << "the fixture reads";
  wall->set(golden["gameController"]["deviceTimeAtThisSave"].asNumber());
  FileHandler::instance().writeFile("user_data.json", kelmora::json::encode(golden), FileHandler::PATH_TYPE::Documents,
                                    FileHandler::ARGS::Base64);
  kelmora::Map* map = game().getColonyMap();
  ASSERT_TRUE(map && map->getObjectLayer());
  const auto& queue = game().getMainTaskQueue();
  ASSERT_TRUE(queue);
  const std::size_t propsBefore = map->getObjectLayer()->propCount();
  const std::size_t tasksBefore = queue->getSize();

  struct Colony {
    std::vector<std::string> objects, found, types;
    std::size_t units = 0, props = 0, tasks = 0;
    std::string saved;
  };
  auto look = [&] {
    Colony c;
    for (const auto& o : game().getMapObjects()) {
      c.objects.push_back(o->getId().toString());
      if (auto* typed = dynamic_cast<const TypedMapObject*>(o.get())) c.types.emplace_back(typed->getType());
    }
    for (const auto& o : map->getCloseObjects({0, 0}, {1e6, 1e6})) c.found.push_back(o->getId().toString());
    c.units = game().getUnits().size();
    c.props = map->getObjectLayer()->propCount();
    c.tasks = queue->getSize();
    sync().save();
    Value document = stored();
    document.set("timestamp", Value());
    document["gameController"].set("deviceTimeAtThisSave", Value());
    c.saved = kelmora::json::encode(document);
    return c;
  };

  sync()._lockReload = true;
  ASSERT_TRUE(sync().load());
  const Colony first = look();
  ASSERT_FALSE(first.objects.empty());
  EXPECT_EQ(first.found.size(), first.objects.size()) << "the range search finds every placed object";

  game().stopUpdates();
  game().clearMap();
  EXPECT_TRUE(game().getMapObjects().empty());
  EXPECT_TRUE(game().getUnits().empty());
  EXPECT_TRUE(map->getCloseObjects({0, 0}, {1e6, 1e6}).empty()) << "the map's search tree is empty";
  ASSERT_FALSE(first.types.empty());
  for (const auto& type : first.types) EXPECT_TRUE(game().getMapObjectsOfType(type).empty()) << type;
  EXPECT_EQ(map->getObjectLayer()->propCount(), propsBefore) << "the layer holds what it held before the load";
  EXPECT_EQ(queue->getSize(), tasksBefore) << "no task of a building outlives it";

  ASSERT_TRUE(sync().load());
  const Colony second = look();
  EXPECT_EQ(second.objects, first.objects);
  EXPECT_EQ(second.found, first.found);
  EXPECT_EQ(second.units, first.units);
  EXPECT_EQ(second.props, first.props);
  EXPECT_EQ(second.tasks, first.tasks);
  EXPECT_EQ(second.saved, first.saved);
}

// The document fuzzer's seeds of damaged colony records (unknown ids, wrong types, numbers out of
// range), read as a load from the documents folder reads them: the load takes what it can, and the
// colony it made saves a document that reads back.
TEST_F(GoldenSaveTest, DamagedColonyRecordsLoadWhatTheyCanAndTheColonySavesAgain) {
  const char* src = std::getenv("KEL_SOURCE_DIR");
  for (const char* seed : {"colony_unknown.json", "colony_types.json", "colony_range.json"}) {
    SCOPED_TRACE(seed);
    // The fuzzer's first byte is its own (the case it picks); the document follows.
    const std::string text = readText(std::string(src ? src : ".") + "/tests/fuzz/corpus/" + seed).substr(1);
    ASSERT_TRUE(kelmora::json::decode(text).isTable());
    FileHandler::instance().writeFile("user_data.json", text, FileHandler::PATH_TYPE::Documents, FileHandler::ARGS::Base64);
    game().clearMap();
    sync()._lockReload = true;
    ASSERT_TRUE(sync().load());
    sync().save();
    const Value written = stored();
    ASSERT_TRUE(written.isTable()) << "the colony saves a document that reads back";
    EXPECT_TRUE(written["gameController"]["mapObjects"].isTable());
  }
}

// --- the space map's save ------------------------------------------------------------------------

struct SpaceMapSaveTest : GoldenSaveTest {
  Value golden = goldenSave();
  void SetUp() override {
    GoldenSaveTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(golden.isTable());
    wall->set(golden["gameController"]["deviceTimeAtThisSave"].asNumber());
    storeGolden();
    sync()._lockReload = true;
    ASSERT_TRUE(sync().load());
  }
  void storeGolden() {
    FileHandler::instance().writeFile("user_data.json", kelmora::json::encode(golden), FileHandler::PATH_TYPE::Documents,
                                      FileHandler::ARGS::Base64);
  }
  SpaceMap& map() { return *game().getSpaceMap(); }
  static void frames(int n) { kelmora::Engine::get().stepFrames(n, 1.0 / 60); }
};

// The colony is not in memory during a stay: a save patches the ten space records of the stored
// document and leaves every other record as the last colony save wrote it. Closing writes them
// even while the sync controller's saves are off.
TEST_F(SpaceMapSaveTest, ASaveInSpacePatchesOnlyTheSpaceRecordsOfTheStoredDocument) {
  auto player = game().getPlayer();
  const std::string liveShip = canonical(player->getShip()->serialize());
  map().enable();
  ASSERT_TRUE(map().isShowing());
  player->deductCredits(10, "refill");
  player->setPermanentTrigger("space_visited");
  player->setPvpState(Player::PVP_STATE::QuestDone);
  wall->advance(50);
  for (bool savesOn : {true, false}) {
    SCOPED_TRACE(savesOn ? "a save while saves are on" : "closing while saves are off");
    storeGolden();
    sync().setCanSave(savesOn);
    sync().save();
    if (!savesOn) {
      EXPECT_TRUE(stored()["temporaryInventory"].isNil()) << "a switched-off save writes nothing";
      map().disable();
      EXPECT_FALSE(map().isShowing());
    }
    const Value written = stored();
    ASSERT_TRUE(written.isTable());
    std::set<std::string> keys = keysOf(golden);
    keys.insert("temporaryInventory");
    EXPECT_EQ(keysOf(written), keys);
    EXPECT_EQ(written["temporaryInventory"]["credits"], Value(-10));
    expectSameRecord("battleController", golden["battleController"], written["battleController"]);
    EXPECT_EQ(written["timestamp"], Value(game().getTime()));
    const Value achievements = written["achievements"];
    ASSERT_EQ(achievements.len(), 1u) << "a list of one";
    EXPECT_EQ(achievements[1]["__id"], golden["achievements"]["__id"]) << "the quest engine's tagged record";

    const Value colony = golden["gameController"], colonyBack = written["gameController"];
    EXPECT_EQ(keysOf(colonyBack), keysOf(colony));
    for (const auto& key : keysOf(colony)) {
      if (key == "campaign" || key == "deviceTimeAtThisSave" || key == "uiState" || key == "player") continue;
      expectSameRecord("gameController." + key, colony[key], colonyBack[key]);
    }
    EXPECT_EQ(colonyBack["deviceTimeAtThisSave"], Value(game().getTime()));
    const Value playerBack = colonyBack["player"];
    EXPECT_EQ(keysOf(playerBack), keysOf(colony["player"]));
    for (const auto& key : keysOf(colony["player"])) {
      if (key == "permanentTriggers" || key == "shipParts" || key == "ships" || key == "pvpState") continue;
      expectSameRecord("player." + key, colony["player"][key], playerBack[key]);
    }
    EXPECT_EQ(playerBack["credits"], colony["player"]["credits"]) << "the change waits in its own record";
    EXPECT_TRUE(playerBack["permanentTriggers"]["space_visited"].truthy());
    EXPECT_EQ(playerBack["pvpState"], Value(1));
    expectSameRecord("player.ships", colony["player"]["ships"], playerBack["ships"]);
    expectSameRecord("player.shipParts", colony["player"]["shipParts"], playerBack["shipParts"]);
    EXPECT_EQ(canonical(player->getShip()->serialize()), liveShip) << "the empty slots are restored after the save";
  }
}

// Closing reloads the colony, which hands the stay's changes to the player; the stored document
// is saved in full at once, so it never holds both the applied change and its record.
TEST_F(SpaceMapSaveTest, ClosingHandsTheStayOverOnceAndTheStoredDocumentDropsItsRecord) {
  const double credits = game().getPlayer()->getCredits();
  game().openSpaceMap();
  frames(130);
  ASSERT_TRUE(map().isShowing());
  game().getPlayer()->deductCredits(10, "refill");
  EXPECT_EQ(game().getPlayer()->getCredits(), credits - 10);
  game().closeSpaceMap();
  frames(130);
  ASSERT_FALSE(map().isShowing());
  EXPECT_EQ(game().getPlayer()->getCredits(), credits - 10) << "handed over";
  const Value written = stored();
  ASSERT_TRUE(written.isTable());
  EXPECT_TRUE(written["temporaryInventory"].isNil()) << "no record left to pay again";
  EXPECT_EQ(written["gameController"]["player"]["credits"], Value(credits - 10));
  // A game stopped now starts from that document and pays nothing twice.
  ASSERT_TRUE(sync().load());
  EXPECT_EQ(game().getPlayer()->getCredits(), credits - 10);
}

// The golden stay: the golden colony's document after a stay on the space map that won missions
// 1 and 2, bought 20 space food for 5 credits and earned 43 scrap. The space map's save writes it
// byte for byte (the fixture, tests/game/root/fixtures/golden_space_save.json; regenerate it with
// KORVANE_GOLDEN_SPACE_OUT=<file> as the golden save is), changing only the ten records a stay
// may change. A game stopped there starts again in the same colony with the stay handed over
// once, and its first colony save drops the stay's record.
TEST_F(SpaceMapSaveTest, AStayWritesTheGoldenSpaceDocumentAndTheNextColonySaveDropsItsRecord) {
  map().enable();
  ASSERT_TRUE(map().isShowing());
  auto player = game().getPlayer();
  player->deductCredits(5, "refill_space_food");
  player->addScraps(43);
  map().getTemporaryInventory()->changeSpaceFood(20);
  game().getCampaignMissionController()->deserialize(
      kelmora::json::decode(R"({"unlockedMissionIDs": [3], "missionResults": [[3, 1]]})"));
  sync().save();
  const Value inSpace = stored();
  ASSERT_TRUE(inSpace.isTable());
  if (const char* out = std::getenv("KORVANE_GOLDEN_SPACE_OUT")) std::ofstream(out) << kelmora::json::encode(inSpace);
  const std::set<std::string> space = {
      "temporaryInventory", "achievements", "gameController.campaign", "gameController.deviceTimeAtThisSave",
      "gameController.uiState", "gameController.player.permanentTriggers", "gameController.player.shipParts",
      "gameController.player.ships.ship", "gameController.player.ships.spaceStation", "gameController.player.pvpState"};
  for (const auto& path : differences(golden, inSpace)) {
    const bool inside = path == "timestamp" || std::any_of(space.begin(), space.end(), [&](const std::string& p) {
                          return path == p || path.rfind(p + ".", 0) == 0;
                        });
    EXPECT_TRUE(inside) << "a stay's save changed " << path;
  }
  const Value goldenSpace = fixture("golden_space_save.json");
  ASSERT_TRUE(goldenSpace.isTable()) << "the fixture reads";
  EXPECT_EQ(kelmora::json::encode(inSpace), kelmora::json::encode(goldenSpace));

  // Stopped on the space map and started again from the stored document.
  map().disable();
  game().clearMap();
  ASSERT_TRUE(sync().load());
  EXPECT_EQ(game().getPlayer()->getCredits(), golden["gameController"]["player"]["credits"].asNumber() - 5);
  sync().save();
  const Value home = stored();
  ASSERT_TRUE(home.isTable());
  EXPECT_TRUE(home["temporaryInventory"].isNil()) << "handed over, so dropped";
  const Value before = golden["gameController"]["player"], after = home["gameController"]["player"];
  EXPECT_EQ(after["credits"], Value(before["credits"].asNumber() - 5));
  EXPECT_EQ(after["scraps"], Value(before["scraps"].asNumber() + 43));
  EXPECT_EQ(after["spaceFood"], Value(before["spaceFood"].asNumber() + 20));
  EXPECT_EQ(kelmora::json::encode(home["gameController"]["campaign"]), R"({"unlockedMissionIDs":[3],"missionResults":[[3,1]]})");
  // The colony otherwise as it was before the trip.
  for (const auto& path : differences(golden, home)) {
    const bool handedOver = path == "gameController.player.credits" || path == "gameController.player.scraps" ||
                            path == "gameController.player.spaceFood" || path.rfind("gameController.campaign", 0) == 0;
    EXPECT_TRUE(handedOver) << "the trip changed " << path;
  }
  // A second start from that document pays nothing again.
  game().clearMap();
  ASSERT_TRUE(sync().load());
  EXPECT_EQ(game().getPlayer()->getCredits(), before["credits"].asNumber() - 5);
}

// The space map as a player sees it on opening: the star field of its layer list drawn behind
// the unloaded colony, the fade gone.
TEST_F(SpaceMapSaveTest, TheOpenedSpaceMapShowsItsStarField) {
  constexpr int W = 1136, H = 640;
  kelmora::RenderService::instance().createWindow({double(W), double(H)});
  game().openSpaceMap();
  for (int i = 0; i < 600 && !(map().isShowing() && map().canSetTargetAlpha() && map().getAlpha() == 0); ++i) frames(1);
  ASSERT_TRUE(map().isShowing());
  EXPECT_EQ(map().getAlpha(), 0);
  const auto& controller = game().getMapController();
  ASSERT_TRUE(controller);
  const auto& background = controller->getBgLayer();
  ASSERT_TRUE(background);
  EXPECT_GT(background->propCount(), 0u) << "the layers of the list are built";
  background->setViewport(kelmora::platform::gfx::Viewport::pixels(W, H));
  if (!background->getCamera()) background->setCamera(std::make_shared<kelmora::platform::gfx::Camera>());
  const auto picture = kelmora::test::drawOnce({background, kelmora::RenderService::instance().getSystemLayer()}, {0, 0, 0, 1});
  EXPECT_TRUE(kelmora::test::keepScreenshot("space_map", "space_map.png"));
  int lit = 0, samples = 0;
  for (int y = 8; y < H; y += 16) {
    for (int x = 8; x < W; x += 16) {
      const auto c = picture.at(x, y);
      ++samples;
      if (c.r + c.g + c.b > 0.06) ++lit;
    }
  }
  EXPECT_GT(lit * 2, samples) << "the background covers the screen";
}

// The campaign path of the opened map stands on the colony map's object layer, which the world
// draws under its camera: the scene as the player sees it, fade gone
// (build/screenshots/space_map/campaign_path.png).
TEST_F(SpaceMapSaveTest, TheOpenedSpaceMapDrawsItsCampaignPathOnItsObjectLayer) {
  constexpr int W = 1136, H = 640;
  kelmora::RenderService::instance().createWindow({double(W), double(H)});
  game().openSpaceMap();
  for (int i = 0; i < 600 && !(map().isShowing() && map().canSetTargetAlpha() && map().getAlpha() == 0); ++i) frames(1);
  ASSERT_TRUE(map().isShowing());
  const auto& path = map().getMissionPath();
  ASSERT_TRUE(path);
  const auto layer = map().getObjectLayer();
  EXPECT_EQ(path->getLayer(), layer);
  ASSERT_TRUE(map().getCampaignButtonByLevel(1));
  EXPECT_EQ(map().getCampaignButtonByLevel(1)->getLayer(), layer);
  // What the program draws and puts under the world camera while the map shows.
  auto drawn = kelmora::RenderService::instance().getLayers();
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), layer), drawn.end()) << "the layer is drawn";
  auto followed = kelmora::Nikon::shared()->getLayers();
  EXPECT_NE(std::find(followed.begin(), followed.end(), layer), followed.end()) << "the layer follows the camera";
  EXPECT_TRUE(map().getCampaignButtonByLevel(1)->isVisible());
  const auto& controller = *game().getMapController();
  auto layers = controller.getLayers();
  layers.push_back(layer);
  for (const auto& l : layers) l->setViewport(kelmora::platform::gfx::Viewport::pixels(W, H));
  if (!controller.getBgLayer()->getCamera()) controller.getBgLayer()->setCamera(std::make_shared<kelmora::platform::gfx::Camera>());
  if (!layer->getCamera()) layer->setCamera(controller.getBgLayer()->getCamera());
  layers.push_back(kelmora::RenderService::instance().getSystemLayer());
  kelmora::test::drawOnce(layers, {0, 0, 0, 1});
  EXPECT_TRUE(kelmora::test::keepScreenshot("space_map", "campaign_path.png"));
}

// The online side of a save: a ship with an empty slot, friends and an invitation, market offers,
// the quest versions, the PvP readiness, spare ship parts and the social info. Read and written
// again, each of these records comes back as it was.
TEST_F(GoldenSaveTest, TheOnlineRecordsOfASaveAreWrittenBackAsTheyWereRead) {
  const char* src = std::getenv("KEL_SOURCE_DIR");
  const Value saved =
      kelmora::json::decode(readText(std::string(src ? src : ".") + "/tests/game/root/fixtures/online_save.json"));
  ASSERT_TRUE(saved.isTable()) << "the fixture reads";
  wall->set(saved["gameController"]["deviceTimeAtThisSave"].asNumber());
  FileHandler::instance().writeFile("user_data.json", kelmora::json::encode(saved), FileHandler::PATH_TYPE::Documents,
                                    FileHandler::ARGS::Base64);
  sync()._lockReload = true;
  ASSERT_TRUE(sync().load());
  sync().save();
  const Value written = stored();
  ASSERT_TRUE(written.isTable()) << "the document written back reads";

  expectSameRecord("gameController.gameVersioningWrapper", saved["gameController"]["gameVersioningWrapper"],
                   written["gameController"]["gameVersioningWrapper"]);
  const Value player = saved["gameController"]["player"], playerBack = written["gameController"]["player"];
  for (const char* key : {"ships", "friendManager", "market", "pvpState", "shipParts", "socialInfo"}) {
    expectSameRecord(std::string("player.") + key, player[key], playerBack[key]);
  }
  EXPECT_EQ(kelmora::json::encode(playerBack["ships"]["ship"]["items"][2]), "false") << "the empty slot stays empty";
}

}  // namespace
}  // namespace korvane::test
