// The colony's save record and its load: the save document written and read through the sync
// controller (Base64 with its checksum sidecar, the bundle's default save as the fallback), and
// the catch-up of the time away, on manual clocks.
#include <atomic>
#include <thread>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "game/core/CoreClasses.h"
#include "game/root/GameController.h"
#include "game/root/GameTestSupport.h"
#include "game/root/SyncController.h"
#include "kelmora/achievements/AchievementService.h"
#include "game/battle/BattleController.h"
#include "game/core/dailygoals/GameVersioningWrapper.h"
#include "game/core/items/Exoskeleton.h"
#include "game/colony/ColonyClasses.h"
#include "game/colony/special/CollectablesPackController.h"
#include "game/space/SpaceMap.h"
#include "kelmora/foundation/serialization/Serializable.h"
#include "kelmora/foundation/serialization/Serializer.h"
#include "kelmora/render/system/RenderService.h"
#include "kelmora/foundation/tools/FileHandler.h"
#include "platform/os/BackgroundWorker.h"
#include "platform/core/Engine.h"
#include "platform/core/Json.h"
#include "platform/os/TempFolder.h"
#include "support/LogCapture.h"

namespace korvane::test {
namespace {

using kelmora::config;
using kelmora::FileHandler;

// This equals 17 / 7200, so an exoskeleton with the maximum power of 17 set below recharges from
// empty in exactly two hours. The catch-up test uses this: 1800 seconds give 4.25, 7200 seconds
// give 17, and longer absences stay at 17.
constexpr double kRate = 0.002361111111111111;

// A map object saved with its id, cell and a note.
class SavedThing : public Thing, public kelmora::Serializable {
  KEL_CLASS(SavedThing, "tests.game.SavedThing", Thing)
 public:
  // The registry's factory needs a constructor without arguments. The id and the cell given here
  // are placeholders that deserialize() overwrites with the saved ones.
  SavedThing() : Thing("saved", {0, 0}) {}
  SavedThing(const std::string& id, MapPair cell) : Thing(id, cell) {}
  Value serialize() override {
    return Value::record({{"id", getId()}, {"cell", Value::list({getCellPos().x, getCellPos().y})}, {"note", note}});
  }
  // Lists are indexed from 1, so the saved cell {3, 4} reads back as x = cell[1] and y = cell[2].
  // The id is written straight to the field, because the object was built with the placeholder id.
  void deserialize(const Value& data, const Value&) override {
    _id = data["id"];
    setCellPos({data["cell"][1].asNumber(), data["cell"][2].asNumber()});
    note = data["note"];
  }
  Value note;
};

// Reads the whole file as it stands. A file that cannot be opened gives an empty string, not an
// error.
std::string readText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives each test its own documents and bundle folders, a cut-down default save, the registered
// game classes and an online scripted server. Tests usually call firstLoad() once and then
// reload() for every later load.
struct ColonyRecordTest : GameTest {
  kelmora::test::TempFolder root;
  // The class registry is global to the process. The names present before the constructor
  // registers its own are kept here, so that the destructor takes out just the ones this fixture
  // added and leaves the registry as other tests expect it.
  std::set<std::string> classesBefore;

  ColonyRecordTest() {
    // The fades and loops step on the engine's own clock; the wall clock stays the fixture's.
    kelmora::Engine::resetForTest();
    // Save times follow this clock, which moves when a test calls wall->advance(), while loops and
    // fades follow the engine's frames. A test can therefore let hours pass between two saves
    // without running a single frame.
    kelmora::Clocks::setWall(wall);
    // Documents go to the temporary folder, so a test starts without a stored save and leaves none
    // behind for the next one.
    config()["game"].set("documents_path", root.path() + "/documents");
    // Without the variable the path falls back to "build", which is relative to the working
    // directory.
    const char* binary = std::getenv("KEL_BINARY_DIR");
    // The bundle's default save without its map objects: the mine spots and hives need the shipped
    // catalogue and map, which the desktop runs load; this 20 x 20 ground has no room for them.
    const std::string bundle = std::string(binary ? binary : "build") + "/resources/Bundle/";
    // The real default save is decoded, stripped of its map objects and written to the temporary
    // bundle, so the shipped file is read but not changed.
    Value defaultSave = kelmora::json::decode(readText(bundle + "default/user_data.json"));
    defaultSave["gameController"].set("mapObjects", Value());
    std::filesystem::create_directories(root.path() + "/bundle/default");
    std::ofstream(root.path() + "/bundle/default/user_data.json") << kelmora::json::encode(defaultSave);
    // A new player's save runs the current quest set; this binary has none of the game's task kinds.
    std::filesystem::create_directories(root.path() + "/bundle/config/quests");
    // An empty object is a readable set without quests, so loading a new player's save logs no
    // error about the file. The quest set tests overwrite it with sets of their own.
    std::ofstream(root.path() + "/bundle/config/quests/quests_release.json") << "{}";
    config()["game"].set("bundle_path", root.path() + "/bundle/");
    config()["game"].set("default_path", "default/");
    config().set("data", Value::record({{"user_data", "user_data.json"}}));
    config().set("exoskeleton_power_recharge_per_sec", kRate);
    config().set("items", Value::record({{"exoskeleton", Value::record({{"data", Value::record({{"max_power", 17}})}})}}));
    auto& classes = kelmora::ClassRegistry::global();
    // This has to run before the registrations that follow. Names taken afterwards would count as
    // already present, and the destructor would leave them in the global registry.
    for (const auto& name : classes.names()) classesBefore.insert(name);
    registerCoreClasses(classes);
    registerColonyClasses(classes);
    // The factory ignores the record it is given and returns a blank object, whose fields
    // deserialize() fills in afterwards. Without this entry a saved SavedThing could not be
    // rebuilt from its record.
    classes.add<SavedThing>([](const Value&) -> kelmora::ObjectPtr { return std::make_shared<SavedThing>(); });
    colony();
    server = online();
  }
  std::shared_ptr<kelmora::ScriptedSocketClient> server;
  ~ColonyRecordTest() override {
    auto& classes = kelmora::ClassRegistry::global();
    for (const auto& name : classes.names()) {
      if (!classesBefore.count(name)) classes.remove(name);
    }
  }

  SyncController& sync() { return *game().getSyncController(); }
  // The stored save document, decoded; nil when it does not read back.
  static Value stored() {
    // Reading goes through the same handler and Base64 mode as the save itself, so the checksum is
    // tested too. A document whose sidecar does not match gives nil here, just like a missing one.
    auto text = FileHandler::instance().readFile("user_data.json", FileHandler::PATH_TYPE::Documents, FileHandler::ARGS::Base64);
    return text ? kelmora::json::decode(*text) : Value();
  }
  // The game's first load in this run: what the document or the default save holds.
  void firstLoad() {
    // Saving is refused while this flag is false, so it is set by hand for tests that skip
    // _loadGame(). Without it the later sync().save() calls would write nothing.
    sync()._lockReload = true;
    ASSERT_TRUE(sync().load());
  }
  // A full load as the sync controller makes it: the map cleared first.
  void reload() {
    // Clearing frees the cells that the saved objects go back to. An object whose cell is still
    // taken is left out of the load with an error line.
    game().clearMap();
    ASSERT_TRUE(sync().load());
  }
  // 61 frames of 1/60 second make about 1.017 seconds, just over a full second, so a fade begun by
  // opening or closing the space map has run out when this returns.
  static void fade() { kelmora::Engine::get().stepFrames(61, 1.0 / 60); }
};

// The document as JSON text without its save times.
std::string withoutTimes(Value document) {
  // Tables are shared between values, so setting a field on the parameter would also change the
  // caller's document. The round trip through JSON makes a separate copy that can be altered
  // freely.
  document = kelmora::json::decode(kelmora::json::encode(document));
  document.set("timestamp", Value());
  document["gameController"].set("deviceTimeAtThisSave", Value());
  return kelmora::json::encode(document);
}

// Saves a colony, loads it ten seconds later and saves it again. The two documents may differ in
// their save times and in the crates' counter, which the catch-up moves; any other difference
// means that a load or a save lost or changed something.
TEST_F(ColonyRecordTest, ADocumentReadBackAndSavedAgainEqualsItselfApartFromItsTimes) {
  firstLoad();
  game().addMapObject(std::make_shared<SavedThing>("silo", MapPair{3, 4}));
  auto dome = std::make_shared<SavedThing>("dome", MapPair{6, 6});
  dome->note = Value::record({{"stock", Value::list({1, 2, 3})}});
  game().addMapObject(dome);
  game().getPlayer()->addCredits(250);
  game().setUIState(Value::record({{"build_button", true}, {"space_button", false}}));
  game().update(42);
  sync().save();
  Value first = stored();
  ASSERT_TRUE(first.isTable());

  Value colonyRecord = first["gameController"];
  std::vector<std::string> keys;
  for (const auto& [key, value] : colonyRecord.asTable()->entries()) keys.push_back(key.asString());
  // The entries are compared as a list and not as a set, so this fixes the order of the keys as
  // well as their names. A new field in the colony record has to be added here at its place in the
  // written order.
  EXPECT_EQ(keys, (std::vector<std::string>{"__id", "gameVersioningWrapper", "dailygoals", "player", "mapObjects",
                                            "timeSinceLastResidentCreation", "deviceTimeAtThisSave", "colonyAge",
                                            "collectablesPackController", "roads", "campaign", "merchant", "tips",
                                            "dynamicDialogs", "uiState"}));
  EXPECT_EQ(colonyRecord["__id"], Value("class korvane.game.GameController"));
  EXPECT_EQ(colonyRecord["deviceTimeAtThisSave"], Value(game().getTime()));
  EXPECT_EQ(first["timestamp"], Value(game().getTime()));
  EXPECT_EQ(colonyRecord["mapObjects"].len(), 2u);
  EXPECT_EQ(colonyRecord["colonyAge"], Value(42));

  // The ten seconds away show up as the catch-up time and in the crates, while the colony's age
  // stays at 42: time away is not added to the age.
  wall->advance(10);
  reload();
  EXPECT_EQ(game().getMapObjects().size(), 2u);
  EXPECT_EQ(game().getColonyAge(), 42);
  EXPECT_EQ(game().getLastCatchUpTime(), 10);
  sync().save();
  Value second = stored();
  EXPECT_NE(second["timestamp"], first["timestamp"]);
  // The crates count the time away towards the next drop; nothing else moves.
  Value crates = second["gameController"]["collectablesPackController"];
  EXPECT_EQ(crates["timeSincePackPickup"].asNumber(),
            first["gameController"]["collectablesPackController"]["timeSincePackPickup"].asNumber() + 10);
  // The crates value shares its table with the second document, so putting the first document's
  // number back here changes that document too. The comparison that follows then sees no
  // difference from the catch-up.
  crates.set("timeSincePackPickup", first["gameController"]["collectablesPackController"]["timeSincePackPickup"]);
  EXPECT_EQ(withoutTimes(second), withoutTimes(first));
}

// The saved text is what encoding the objects' converted record, the quest engine's included,
// with the save time set after it, writes: byte for byte, awkward shapes included; a quest record
// of the wrong shapes restores what it can.
// A saved cell is the document's word: one off the map or taken by an object loaded before leaves
// that object out with an error line, and the rest of the colony loads.
TEST_F(ColonyRecordTest, ASavedObjectThatDoesNotFitOnTheMapIsLeftOutOfTheLoad) {
  firstLoad();
  game().addMapObject(std::make_shared<SavedThing>("silo", MapPair{3, 4}));
  game().addMapObject(std::make_shared<SavedThing>("dome", MapPair{6, 6}));
  sync().save();
  Value document = stored();
  // This is a handle on the list inside the document, so the edits that follow end up in the text
  // written back to disk.
  Value objects = document["gameController"]["mapObjects"];
  ASSERT_EQ(objects.len(), 2u);
  // Lists count from 1, so this is the dome, the second object saved. The silo comes earlier in
  // the list and has the cell by the time the dome is placed, so the dome is the one left out.
  objects[2].set("cell", Value::list({3, 4}));  // on the silo
  // The copy has to be a separate table. Setting the id and the cell on objects[1] itself would
  // move the silo off the map instead of adding a third object.
  Value faraway = kelmora::json::decode(kelmora::json::encode(objects[1]));
  faraway.set("id", "faraway");
  faraway.set("cell", Value::list({500, 500}));
  objects.append(faraway);
  // Writing through the file handler renews the checksum along with the text. Otherwise the load
  // would reject the edited document and fall back to the default save, and no object would be
  // tested for its place.
  FileHandler::instance().writeFile("user_data.json", kelmora::json::encode(document), FileHandler::PATH_TYPE::Documents,
                                    FileHandler::ARGS::Base64);

  kelmora::test::LogCapture logs;
  reload();
  ASSERT_EQ(game().getMapObjects().size(), 1u);
  EXPECT_EQ(game().getMapObjects().front()->getId(), Value("silo"));
  int errors = 0;
  for (const auto& line : logs.lines()) {
    if (line.level >= kelmora::LogLevel::Error && line.message.find("does not fit on the map") != std::string::npos) ++errors;
  }
  EXPECT_EQ(errors, 2) << "one line for the dome, one for the far one";
}

// Compares the stored bytes with an encoding made independently from the same live objects. This
// pins down key order, number formatting and the treatment of odd tables, none of which a
// comparison of decoded values would show.
TEST_F(ColonyRecordTest, TheSavedTextIsTheEncodingOfTheConvertedRecordAndTheTime) {
  firstLoad();
  auto odd = std::make_shared<SavedThing>("odd", MapPair{1, 2});
  Value holes = Value::table();
  // Keys 1 and 3 without a 2 make a table that is neither a plain list nor a record with text
  // keys. Together with the NaN, the negative zero and the numeric key 7 it tries the encoder
  // where two ways of writing could easily differ.
  holes.set(1, "a");
  holes.set(3, "c");
  odd->note = Value::record({{"holes", holes}, {"nan", std::nan("")}, {"negativeZero", -0.0}, {7, "seven"},
                             {"big", 1e21}, {"round", 100000}, {"nested", Value::list({Value::table(), Value::list({1.5})})}});
  game().addMapObject(odd);
  game().addMapObject(std::make_shared<SavedThing>("plain", MapPair{4, 4}));
  sync().save();
  // A stored document whose quest record has wrong shapes, read back by a full load.
  const std::string achievements =
      R"({"__id":"class kelmora.events.AchievementService","completedQuests":{"mission_a":true,"7":{"x":-0.0}},)"
      R"("quests":[1,null,{"a":[]}],"currentQuests":"caf\u00e9","achievements":{"e":{}},"dailygoals":7})";
  Value document = stored();
  ASSERT_TRUE(document.isTable());
  // The quest record is replaced as a whole with one whose fields have unexpected types: a text
  // for the current quests, a number for the daily goals and a list with a null for the quests.
  // The load has to survive it and still restore the completed quests.
  document.set("achievements", kelmora::json::decode(achievements));
  const std::string written = kelmora::json::encode(document);
  FileHandler::instance().writeFile("user_data.json", written, FileHandler::PATH_TYPE::Documents, FileHandler::ARGS::Base64);
  wall->advance(5);
  reload();
  // getData() is compared before the next save, so it still holds what the load read, with the
  // wrong shapes unchanged.
  EXPECT_EQ(kelmora::json::encode(sync().getData()), kelmora::json::encode(kelmora::json::decode(written)))
      << "the record as read";
  EXPECT_TRUE(kelmora::AchievementService::instance().isQuestCompleted("mission_a"));
  sync().save();

  // The serializer gets the colony, the battle and the achievements in the order of the saved
  // document. Since the result is compared as text, another order would fail even with equal
  // contents.
  kelmora::Serializer serializer;
  serializer.setSerializationTable(Value::record(
      {{"gameController", Value(GameController::shared())},
       {"battleController", Value(game().getBattleController())},
       {"achievements", Value(kelmora::Services::get().instance<kelmora::AchievementService>())}}));
  Value expected = serializer.serialize();
  // Completed quests are written back as plain flags: the table stored under "7" becomes true, and
  // "7" now comes before "mission_a", although the document listed them the other way round.
  EXPECT_EQ(kelmora::json::encode(expected["achievements"]["completedQuests"]), R"({"7":true,"mission_a":true})");
  // The time is added after the serialization because it is the last key of the saved text. The
  // wall clock has not moved since the save, so getTime() gives the same number that the save
  // wrote.
  expected.set("timestamp", game().getTime());
  auto text = FileHandler::instance().readFile("user_data.json", FileHandler::PATH_TYPE::Documents, FileHandler::ARGS::Base64);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, kelmora::json::encode(expected));
}

TEST_F(ColonyRecordTest, ADocumentThatDoesNotReadBackFallsBackToTheDefaultSaveAndTheNextSaveIsValid) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; the one that alters
    // a file on disk gets the documents folder as its argument. A null text in the next field
    // means that no log line is expected.
    void (*spoil)(const std::string& documents);
    const char* logged;
  };
  const Case cases[] = {
      {"sidecar altered",
       [](const std::string& documents) { std::ofstream(documents + "/user_data.json.checksum") << "0123456789abcdef0123456789abcdef"; },
       "Incorrect checksum when reading from file"},
      {"no record inside",
       [](const std::string&) {
         // The text is valid JSON and its checksum matches, so it passes the read. It is refused
         // later, because a list holds no colony record.
         FileHandler::instance().writeFile("user_data.json", "[1, 2]", FileHandler::PATH_TYPE::Documents, FileHandler::ARGS::Base64);
       },
       "the default save is loaded"},
      {"no document", [](const std::string&) { FileHandler::instance().deleteFile("user_data.json", FileHandler::PATH_TYPE::Documents); },
       nullptr},
  };
  firstLoad();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The colony needs an age above 0 before each reload. The age of 0 expected afterwards then
    // proves that the default save was loaded and not the stored document.
    game().update(42);
    sync().save();
    ASSERT_EQ(stored()["gameController"]["colonyAge"], Value(game().getColonyAge()));
    c.spoil(root.path() + "/documents");
    kelmora::test::LogCapture logs;
    reload();
    if (c.logged) {
      EXPECT_TRUE(logs.contains(c.logged));
    }
    EXPECT_EQ(game().getColonyAge(), 0) << "the default save's colony";
    // This save replaces the spoiled document and its sidecar with a valid pair, which also gives
    // the next round a sound start.
    sync().save();
    EXPECT_TRUE(FileHandler::instance().getChecksum("user_data.json", FileHandler::PATH_TYPE::Documents).has_value());
    Value written = stored();
    ASSERT_TRUE(written.isTable()) << "the document reads back with its checksum";
    EXPECT_EQ(written["gameController"]["colonyAge"], Value(0));
    EXPECT_TRUE(written["gameController"]["deviceTimeAtThisSave"].isNumber());
  }
}

TEST_F(ColonyRecordTest, TheDefaultSaveLoadsANewColonyWithoutAnErrorLine) {
  kelmora::test::LogCapture logs;
  firstLoad();
  for (const auto& line : logs.lines()) {
    // Comparing levels catches error lines from every logger, and the message names the logger and
    // its text, so a failure shows at once what complained.
    EXPECT_LT(line.level, kelmora::LogLevel::Error) << line.logger << ": " << line.message;
  }
  ASSERT_TRUE(game().getPlayer());
  EXPECT_TRUE(game().getMapObjects().empty()) << "a record without map objects restores none";
  EXPECT_EQ(game().getLastCatchUpTime(), 0) << "a record without a save time catches up nothing";
  EXPECT_TRUE(game().getDailygoalsController());
  Value raw = sync().getData();
  EXPECT_TRUE(raw["gameController"]["campaign"].isNil()) << "a new player's save";
  EXPECT_TRUE(raw["gameController"]["deviceTimeAtThisSave"].isNil());
  EXPECT_TRUE(game().getPlayer()->hasSetProductionBonusConfig().isNumber()) << "one is drawn for a new colony";
}

TEST_F(ColonyRecordTest, TheCatchUpIsTheTimeSinceTheSaveNeverNegative) {
  struct Case {
    const char* name;
    // Seconds between the save and now. A negative number puts the save in the future, as after a
    // clock set back, and an empty value leaves the save time out of the record.
    std::optional<double> savedAgo;
    double caughtUp;
    double power;
  };
  // The expected power is the caught-up time multiplied by the rate, capped at 17. Ten hours would
  // give 36000 * kRate = 85 and so end at 17, while half an hour gives 4.25. A clock moved back
  // counts as no time at all, not as a loss.
  const Case cases[] = {
      {"just saved", 0, 0, 0},
      {"ten hours", 36000, 36000, 17},
      {"twenty hours", 72000, 72000, 17},
      {"two hours", 7200, 7200, 17},
      {"half an hour", 1800, 1800, 1800 * kRate},
      {"the clock moved back", -3600, 0, 0},
      {"no save time", std::nullopt, 0, 0},
  };
  player();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    game().clearMap();
    auto depot = std::make_shared<MainDepot>("main_warehouse", MapPair{2, 2});
    auto exoskeleton = std::make_shared<Exoskeleton>();
    exoskeleton->initialize();
    // The power is set to 0 so that whatever the exoskeleton holds after the load comes from the
    // catch-up alone.
    exoskeleton->deserialize(Value::record({{"power", 0}}), {});
    auto slot = depot->slotOf(Exoskeleton::TYPE);
    slot->reservePlacing();
    slot->placeContent(exoskeleton);
    auto centre = std::make_shared<fakes::FakeExpeditionCenter>("expedition_center", MapPair{5, 5});
    // The record holds live objects instead of saved tables, the form in which the colony receives
    // them once they have been rebuilt. The test can therefore keep its own pointers and look at
    // the same objects after the load.
    Value record = Value::record({{"mapObjects", Value::list({Value(depot), Value(centre)})}});
    if (c.savedAgo) record.set("deviceTimeAtThisSave", game().getTime() - *c.savedAgo);
    // The map is cleared for each round but the crates' counter runs on, so the test measures the
    // growth during this load and not the total.
    const double cratesBefore = game().getCollectablesPackController()->getTimeSincePackPickup();

    game().deserialize(record, {});
    EXPECT_EQ(game().getLastCatchUpTime(), c.caughtUp);
    EXPECT_NEAR(exoskeleton->getPower(), c.power, 1e-9);
    ASSERT_TRUE(centre->calls.called("passedTimeOffline"));
    EXPECT_EQ(centre->calls.calls().back().args[0], Value(c.caughtUp)) << "the expedition centre is handed the time";
    EXPECT_EQ(game().getCollectablesPackController()->getTimeSincePackPickup() - cratesBefore, c.caughtUp)
        << "and the crates";
  }
}

// The saved list is read in place where it can be: a hole and an entry that is no map object are
// passed over, and a list with a lookup fallback is read through lookups (the fallback fills a hole).
TEST_F(ColonyRecordTest, TheSavedObjectsAreTakenInTheirOrderPastHolesAndStrangers) {
  struct Case {
    const char* name;
    bool fallback;
    std::vector<std::string> loaded;
  };
  const Case cases[] = {
      {"a plain list", false, {"main_warehouse", "expedition_center"}},
      {"a hole a fallback answers", true, {"main_warehouse", "stand_in", "expedition_center"}},
  };
  player();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    game().clearMap();
    auto depot = std::make_shared<MainDepot>("main_warehouse", MapPair{2, 2});
    auto centre = std::make_shared<fakes::FakeExpeditionCenter>("expedition_center", MapPair{5, 5});
    auto standIn = std::make_shared<fakes::FakeExpeditionCenter>("stand_in", MapPair{8, 8});
    // The list holds the depot at 1, a nil at 2, a text at 3 and the centre at 4. Raw appends keep
    // the nil in its place, so the entries after it do not move up.
    Value objects = Value::table();
    objects.tablePtr()->appendRaw(Value(depot));
    objects.tablePtr()->appendRaw(Value());
    objects.tablePtr()->appendRaw(Value("a stranger"));
    objects.tablePtr()->appendRaw(Value(centre));
    if (c.fallback) {
      objects.tablePtr()->setIndexFallback([standIn](const kelmora::Table&, const Value& key) {
        return key == Value(2) ? Value(std::static_pointer_cast<kelmora::Object>(standIn)) : Value();
      });
    }
    kelmora::test::LogCapture logs;
    game().deserialize(Value::record({{"mapObjects", objects}}), {});
    std::vector<std::string> loaded;
    for (const auto& object : game().getMapObjects()) loaded.push_back(object->getId().asString());
    EXPECT_EQ(loaded, c.loaded);
    // The number in the message is the position in the saved list, counted from 1 with the hole
    // included, so the text entry is reported as 3 in both rounds.
    EXPECT_TRUE(logs.contains("map object 3 is no map object", kelmora::LogLevel::Error));
  }
}

TEST_F(ColonyRecordTest, AStayOnTheSpaceMapIsCaughtUpByTheLoadThatClosesItOnly) {
  recordEvents();
  // Without a document the closing load reads the default save, which has no save time: only
  // the stay counts.
  game().openSpaceMap();
  fade();
  wall->advance(600);
  game().closeSpaceMap();
  fade();
  EXPECT_EQ(game().getLastCatchUpTime(), 600);
  EXPECT_EQ(game().getTimeSpentInSpaceMap(), 0) << "used by that load";

  // Until here the flag was not set, so opening the space map could not save and the first closing
  // load had no document to read. From now on the same steps do write one.
  sync()._lockReload = true;
  sync().save();
  // These 50 seconds lie between the save and the stay. If the catch-up were counted from this
  // save it would come to 1850 seconds instead of the expected 1800.
  wall->advance(50);
  game().openSpaceMap();  // saves: the document's save time is now
  fade();
  wall->advance(1800);
  game().closeSpaceMap();  // disabling the space map writes the save time of the moment
  fade();
  EXPECT_EQ(game().getLastCatchUpTime(), 1800) << "the stay, not the stay plus the time since the last save";

  // A later full load (say, after a long pause) counts the time since that save, not the stay again.
  wall->advance(300);
  // The save time was renewed when the space map closed, so the 300 seconds since then are all
  // that is left to catch up. A stay counted twice would give 2100.
  reload();
  EXPECT_EQ(game().getLastCatchUpTime(), 300);
}

TEST_F(ColonyRecordTest, AGameStartShowsTheLoadedColonyAndSavesItEverySyncTime) {
  config().set("misc", Value::record({{"sync_time", 60}}));
  auto& render = kelmora::RenderService::instance();
  render.showLoadingScreen("loading.png");
  ASSERT_TRUE(render.isLoading());
  // start() and _loadGame() are called directly one after the other, so the colony is loaded here
  // without waiting for a login to trigger it.
  game().start(true);
  sync()._loadGame();
  EXPECT_FALSE(render.isLoading()) << "the loaded colony shows";
  ASSERT_TRUE(stored().isTable()) << "the state just loaded is written at once";
  EXPECT_EQ(stored()["gameController"]["colonyAge"], Value(0));
  // Stops half a second short of the 60-second sync time, when the document must still be the one
  // written at the load. The next second crosses the mark, and the stored age has to jump to about
  // a minute.
  kelmora::Engine::get().stepSeconds(59.5, 1.0 / 60);
  EXPECT_EQ(stored()["gameController"]["colonyAge"], Value(0));
  kelmora::Engine::get().stepSeconds(1, 1.0 / 60);
  EXPECT_GE(stored()["gameController"]["colonyAge"].asNumber(), 59) << "the save timer wrote the colony again";
  game().stop();
  // The age is read after the stop, so just a save made later could change it. The 61 seconds that
  // follow are longer than one sync interval, enough for a timer still running to show itself.
  double age = stored()["gameController"]["colonyAge"].asNumber();
  kelmora::Engine::get().stepSeconds(61, 1.0 / 60);
  EXPECT_EQ(stored()["gameController"]["colonyAge"].asNumber(), age) << "a stopped game saves no more";
}

// Notes, for each loaded event, whether the crates had caught up yet.
class CatchUpProbe : public kelmora::EventHandler {
 public:
  // The crates' counter serves as the sign of the catch-up: it stands at 0 until the time away is
  // added to it. This tells the two apart only if the loaded record lies some time in the past, as
  // the 60 seconds in the test below make sure.
  void handleEvent(const std::string& event, const kelmora::Args&) override {
    bool caughtUp = GameController::instance().getCollectablesPackController()->getTimeSincePackPickup() > 0;
    notes.push_back(event + (caughtUp ? " after" : " before"));
  }
  std::vector<std::string> notes;
};

TEST_F(ColonyRecordTest, TheObjectsAreLoadedBeforeTheCatchUpAndTheSpaceMapClosedAfterIt) {
  player();
  auto probe = std::make_shared<CatchUpProbe>();
  kelmora::Events::instance().addEventHandler(
      probe, std::vector<std::string>{GameController::EVENT_ALL_OBJECTS_DESERIALIZED, GameController::EVENT_CLOSED_SPACE_MAP});
  game().deserialize(Value::record({{"deviceTimeAtThisSave", game().getTime() - 60}}), {});
  EXPECT_EQ(probe->notes, (std::vector<std::string>{"all_objects_deserialized before", "closed_space_map after"}));
}

// Two sets told apart by their settings and their one quest, whose task waits for ever (this
// binary knows only the framework's task kinds).
Value questSet(int maxQuests, const std::string& quest) {
  // The event is not fired by any of these tests, so the quest stays current after a load and its
  // id shows which set was used.
  Value task = Value::record({{"id", "wait_for_event"}, {"event", "never_fired"}});
  Value level = Value::record({{"task", task}});
  return Value::record({{"max_quests", maxQuests},
                        {"achievements", Value::record({{quest, Value::record({{"levels", Value::list({level})}})}})}});
}

// The save's choice of quest set, on the same ground: which set a save runs, what is written back,
// and that a load builds its quests from the chosen set.
struct QuestSetChoiceTest : ColonyRecordTest {
  Value startupSet = questSet(7, "startup_quest");

  // The base constructor has already written an empty current set, which is replaced here. The two
  // sets differ in max_quests, 11 for the file and 7 for the start-up configuration, so one number
  // tells which of them is running.
  QuestSetChoiceTest() {
    writeCurrentSet(kelmora::json::encode(questSet(11, "current_quest")));
    config().set("quests", startupSet);
  }
  void writeCurrentSet(const std::string& text) {
    // Opening the stream truncates the file, so each call replaces the whole set.
    std::ofstream(root.path() + "/bundle/config/quests/quests_release.json") << text;
  }
  GameVersioningWrapper& versions() { return *game().getGameVersioningWrapper(); }
  static void store(const Value& document) {
    FileHandler::instance().writeFile("user_data.json", kelmora::json::encode(document), FileHandler::PATH_TYPE::Documents,
                                      FileHandler::ARGS::Base64);
  }
  void load() {
    game().clearMap();
    ASSERT_TRUE(sync().load());
  }
};

TEST_F(QuestSetChoiceTest, ASaveRunsTheSetOfItsVersionAndANewPlayersSaveTheCurrentOne) {
  struct Case {
    const char* what;
    Value colony;
    Value version;  // written back
    bool current;
  };
  auto saved = [](Value versions, bool campaign) {
    Value colony = Value::record({{"gameVersioningWrapper", versions}});
    // The presence of a campaign record marks a save as an existing player's. Without it the save
    // counts as a new player's, whatever version it carries.
    if (campaign) colony.set("campaign", Value::table());
    return colony;
  };
  // A new player's save is written back as version 3 even if it said 1. For an existing player a
  // missing version becomes 1, while unknown ones such as 0 and 4 run the start-up set but keep
  // their number in the next save.
  const Case cases[] = {
      {"a new player's save, whatever it holds", saved(Value::record({{"questsVersion", 1}}), false), Value(3), true},
      {"a new player's save without versions", Value::table(), Value(3), true},
      {"a current-set save", saved(Value::record({{"questsVersion", 3}}), true), Value(3), true},
      {"a save without versions", saved(Value(), true), Value(1), false},
      {"a version below the first", saved(Value::record({{"questsVersion", 0}}), true), Value(0), false},
      {"a first-set save", saved(Value::record({{"questsVersion", 1}}), true), Value(1), false},
      {"a version no set has", saved(Value::record({{"questsVersion", 4}}), true), Value(4), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    versions().setData(Value::record({{"gameController", c.colony}}));
    EXPECT_EQ(versions().serialize()["questsVersion"], c.version);
    EXPECT_EQ(config()["quests"]["max_quests"], Value(c.current ? 11 : 7));
    if (!c.current) {
      EXPECT_EQ(config()["quests"], startupSet) << "the very start-up set";
    }
  }
}

TEST_F(QuestSetChoiceTest, TheFusionCellVersionIsWrittenBackAsSaved) {
  // The record has no campaign and so is a new player's, whose quest version would be replaced by
  // 3. The fusion cell version is not treated that way and keeps its 2.
  versions().setData(Value::record({{"gameController", Value::record({{"gameVersioningWrapper",
                                                                        Value::record({{"fusionCellVersion", 2}})}})}}));
  EXPECT_EQ(versions().serialize()["fusionCellVersion"], Value(2));
  EXPECT_EQ(versions().getFusionCellsInput()["photon_capacitor"], Value(1));
}

TEST_F(QuestSetChoiceTest, EveryLoadBuildsTheQuestsOfTheSetItsSaveChose) {
  auto& quests = kelmora::AchievementService::instance();
  sync()._lockReload = true;
  // The default save is a new player's: the current set, saved as version 3.
  load();
  EXPECT_EQ(quests.getMaxQuests(), 11);
  EXPECT_TRUE(quests.getQuest("current_quest"));
  EXPECT_FALSE(quests.getQuest("startup_quest"));
  EXPECT_EQ(quests.getCurrentQuestIds(), std::vector<std::string>{"current_quest"});
  sync().save();
  Value document = stored();
  ASSERT_TRUE(document["gameController"]["campaign"].isTable()) << "every save the game writes is no new player's";
  EXPECT_EQ(document["gameController"]["gameVersioningWrapper"]["questsVersion"], Value(3));
  EXPECT_TRUE(document["achievements"].isTable());

  // Read back, it stays on the current set.
  load();
  EXPECT_TRUE(quests.getQuest("current_quest"));
  EXPECT_EQ(quests.getCurrentQuestIds(), std::vector<std::string>{"current_quest"});

  // A save of the first set in the same run: nothing of the last load carries over.
  document["gameController"]["gameVersioningWrapper"].set("questsVersion", 1);
  store(document);
  load();
  EXPECT_EQ(quests.getMaxQuests(), 7);
  EXPECT_FALSE(quests.getQuest("current_quest"));
  EXPECT_EQ(quests.getCurrentQuestIds(), std::vector<std::string>{"startup_quest"})
      << "the saved current quest is no quest of this set";
}

TEST_F(QuestSetChoiceTest, AnUnreadableCurrentSetIsLoggedAndTheStartUpSetRuns) {
  // The text breaks off in the middle of an object, so the file exists but does not decode. This
  // is a different failure from the missing file tried for the second set.
  writeCurrentSet("{not json");
  kelmora::test::LogCapture logs;
  versions().setData(Value::record({{"gameController", Value::table()}}));
  EXPECT_TRUE(logs.containsFrom("korvane.ui.hud.GameVersioningWrapper", "cannot be read"));
  EXPECT_EQ(config()["quests"], startupSet);
  // The failed read changes the set in use but not the version in the save, so a later load with a
  // readable file can go back to the current set.
  EXPECT_EQ(versions().serialize()["questsVersion"], Value(3)) << "still a save of the current set";
}

}  // namespace
}  // namespace korvane::test

namespace korvane::test {
namespace {

TEST_F(QuestSetChoiceTest, TheSecondSetComesFromItsFileAndAMissingOnePlaysTheFirstSet) {
  auto second = Value::record({{"gameController", Value::record({{"campaign", Value::table()},
                                                                   {"gameVersioningWrapper",
                                                                    Value::record({{"questsVersion", 2}})}})}});
  {
    kelmora::test::LogCapture logs;
    versions().setData(second);
    EXPECT_TRUE(logs.contains("cannot be read", kelmora::LogLevel::Error));
    EXPECT_EQ(config()["quests"], startupSet);
    EXPECT_TRUE(logs.contains("Case 2 - old user with old VERSIONED save: true"));
    EXPECT_TRUE(logs.contains("Case 3 - new user: false"));
  }
  std::ofstream(root.path() + "/bundle/config/quests/quests_2.json") << kelmora::json::encode(questSet(9, "second_quest"));
  // The same record is given again after the file has appeared, and its quests are now found. The
  // earlier failure is therefore not remembered: every call looks for the file anew.
  versions().setData(second);
  EXPECT_EQ(config()["quests"]["max_quests"], Value(9));
  EXPECT_EQ(versions().serialize()["questsVersion"], Value(2)) << "written back unchanged";
  // A later save without versions in the same run is decided from itself: the first set.
  versions().setData(Value::record({{"gameController", Value::record({{"campaign", Value::table()}})}}));
  EXPECT_EQ(config()["quests"], startupSet);
}

// --- saves and pushes against the server ------------------------------------------------------------

std::vector<Value> pushes(const kelmora::ScriptedSocketClient& socket) { return socket.sentOf("pushState"); }

TEST_F(ColonyRecordTest, SavesAreRefusedUntilLoadedWhileSwitchedOffAndOfflineWithoutADocument) {
  struct Case {
    const char* what;
    bool loaded;
    bool canSave;
    bool offline;
    bool document;  // one stored before
    bool writes;
  };
  const Case cases[] = {
      {"before the first load", false, true, false, false, false},
      {"saving switched off", true, false, false, false, false},
      {"offline with no document yet", true, true, true, false, false},
      {"offline with a document", true, true, true, true, true},
      {"online, first save", true, true, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each round begins without a document, since whether one exists decides if an offline save
    // may write.
    std::filesystem::remove_all(root.path() + "/documents");
    // Loading sets the flag that allows saving, so the document some rounds need can be stored
    // first. The round's own settings are applied after that and affect just the save under test.
    firstLoad();
    if (c.document) sync().save();
    const auto before = stored();
    sync()._lockReload = c.loaded;
    sync().setCanSave(c.canSave);
    if (c.offline) sync().getClient()->disconnect();
    kelmora::test::LogCapture logs;
    // The clock moves so that a save that does write gets a new timestamp. That timestamp is how
    // the check below tells a fresh document from the one stored before.
    wall->advance(5);
    sync().save();
    EXPECT_EQ(stored().isTable() && stored()["timestamp"] != before["timestamp"], c.writes);
    EXPECT_EQ(logs.contains("Can't save without setting proper configs"), c.offline && !c.document);
    sync().setCanSave(true);
    if (c.offline) {
      auto& client = *sync().getClient();
      // A new socket is connected because the old one was closed. The next round has to be online
      // again: its preparing save, made after the documents were removed, would otherwise be
      // refused for being offline without a document. The fixture's server is replaced as well, so
      // it stays the socket in use.
      server = std::make_shared<kelmora::ScriptedSocketClient>();
      client.setSocketFactory([s = server] { return s; });
      client.connect();
      server->acceptConnection();
      kelmora::Engine::get().step(1.0 / 60);
    }
  }
}

TEST_F(ColonyRecordTest, IdenticalRecordsPushOnceAndTheConfirmationClearsThePendingPush) {
  firstLoad();
  sync().save();
  ASSERT_EQ(pushes(*server).size(), 1u);
  const Value push = pushes(*server)[0];
  auto text = FileHandler::instance().readFile("user_data.json", FileHandler::PATH_TYPE::Documents);
  ASSERT_TRUE(text);
  EXPECT_EQ(push["data"], Value(*text)) << "the stored Base64 text itself";
  EXPECT_EQ(push["checksum"], Value(*FileHandler::instance().getChecksum("user_data.json", FileHandler::PATH_TYPE::Documents)));
  EXPECT_TRUE(sync().isPushPending());

  // The wall clock has not moved, so even the timestamps are equal and the record matches the one
  // already pushed.
  sync().save();  // the same game time: the same record
  EXPECT_EQ(pushes(*server).size(), 1u);
  server->deliver("statePushed", Value::record({{"checksum", push["checksum"]}}));
  // The delivered message is handled when the engine steps, so the pending push is looked at after
  // a frame.
  kelmora::Engine::get().step(1.0 / 60);
  EXPECT_FALSE(sync().isPushPending());

  wall->advance(1);
  sync().getClient()->disconnect();
  sync().save();
  EXPECT_TRUE(sync().isPushPending()) << "a changed save pushes also while offline";
}

TEST_F(ColonyRecordTest, ThePeriodicSaveWritesOnTheWorkerAndPushesTheSameDocumentAfterTheWrite) {
  firstLoad();
  sync().save();
  const std::size_t before = pushes(*server).size();
  auto storedText = [] { return FileHandler::instance().readFile("user_data.json", FileHandler::PATH_TYPE::Documents); };
  wall->advance(7);
  sync().saveTick();
  kelmora::platform::BackgroundWorker::shared().waitIdle();
  EXPECT_EQ(pushes(*server).size(), before) << "written, but the push follows on the game thread";
  // waitIdle() covers the worker's part alone. The follow-up that pushes the document waits for
  // the next engine frame, and this step runs it.
  kelmora::Engine::get().step(1.0 / 60);
  ASSERT_EQ(pushes(*server).size(), before + 1);
  const auto periodic = storedText();
  ASSERT_TRUE(periodic);
  EXPECT_EQ(pushes(*server).back()["data"], Value(*periodic)) << "the stored Base64 text itself";
  EXPECT_EQ(pushes(*server).back()["checksum"],
            Value(*FileHandler::instance().getChecksum("user_data.json", FileHandler::PATH_TYPE::Documents)));
  // A save made at once of the same colony writes the very same bytes, so it pushes nothing.
  sync().save();
  EXPECT_EQ(storedText(), periodic);
  EXPECT_EQ(pushes(*server).size(), before + 1);

  // A save made while the periodic one is on the worker waits for it: both land and push, in order.
  wall->advance(1);
  sync().saveTick();
  wall->advance(1);
  // A save made at once has to finish the periodic one first; otherwise the older document could
  // land last and overwrite the newer. Starting from before + 1, the two pushes bring the count to
  // before + 3.
  sync().save();
  ASSERT_EQ(pushes(*server).size(), before + 3);
  EXPECT_NE(pushes(*server)[before + 1]["data"], pushes(*server)[before + 2]["data"]);
  EXPECT_EQ(pushes(*server).back()["data"], Value(*storedText())) << "the later save's document is the one stored";
  // The periodic save's push was already made while the second save waited for it. This frame
  // would show a follow-up still queued, which would push the same document again.
  kelmora::Engine::get().step(1.0 / 60);
  EXPECT_EQ(pushes(*server).size(), before + 3) << "each pushed once";
}

// The periodic save takes its record on the frame: a colony changed right after the save starts,
// while the worker has not begun to encode it, is saved as it was at the start, and the document
// is the one a save made at once at that moment writes, byte for byte (fractions included).
TEST_F(ColonyRecordTest, APeriodicSaveHoldsTheColonyAsItWasWhenItStarted) {
  firstLoad();
  auto dome = std::make_shared<SavedThing>("dome", MapPair{6, 6});
  // A third, 2e21 and 1.25 are numbers whose text depends on how the encoder formats them, so the
  // byte comparison covers that as well.
  dome->note = Value::record({{"stock", Value::list({1.25, 2e21, 1.0 / 3})}});
  game().addMapObject(dome);
  game().update(42);
  wall->advance(5);
  // This is the reference: the wall clock stands still from here to the end of the test, so the
  // periodic save carries the same times and can match it byte for byte.
  sync().save();
  const auto atOnce = FileHandler::instance().readFile("user_data.json", FileHandler::PATH_TYPE::Documents);
  ASSERT_TRUE(atOnce);
  // The worker is held until the colony has changed.
  std::atomic<bool> release{false};
  auto& worker = kelmora::platform::BackgroundWorker::shared();
  // The job keeps the worker busy, so the periodic save's encoding waits behind it. The flag has
  // to be set before waitIdle() is called, or both threads would wait for ever.
  worker.submit([&release] {
    while (!release.load()) std::this_thread::yield();
    return true;
  });
  sync().saveTick();
  // The changes touch the note, the cell, the age and the object list, after saveTick() has
  // returned. If the save shared any of these with the live colony, one of them would show up in
  // the document: an age of 49, for example, instead of 42.
  dome->note = Value::record({{"stock", Value::list({9.5})}});
  dome->setCellPos({1, 1});
  game().update(7);
  game().addMapObject(std::make_shared<SavedThing>("silo", MapPair{3, 4}));
  release = true;
  worker.waitIdle();
  kelmora::Engine::get().step(1.0 / 60);
  EXPECT_EQ(FileHandler::instance().readFile("user_data.json", FileHandler::PATH_TYPE::Documents), atOnce);
  Value saved = stored()["gameController"];
  ASSERT_EQ(saved["mapObjects"].len(), 1u);
  EXPECT_EQ(saved["mapObjects"][1]["note"]["stock"][3], Value(1.0 / 3));
  EXPECT_EQ(saved["colonyAge"], Value(42));
}

TEST_F(ColonyRecordTest, AStopKeepsTheConnectionOnlyWhileAPushIsPending) {
  // The round with a pending push comes first because it leaves the connection open. The other one
  // closes it, and nothing in this test connects again.
  for (bool pending : {true, false}) {
    SCOPED_TRACE(pending);
    firstLoad();
    sync().save();
    ASSERT_TRUE(sync().isPushPending());
    // Reporting a push as confirmed clears the pending state without a message from the server, so
    // the stop finds nothing left to wait for.
    if (!pending) sync().onStatePushed(Value::table());
    const int closes = server->closes();
    sync().stop();
    EXPECT_EQ(server->closes() > closes, !pending);
    EXPECT_EQ(sync().getClient()->isOffline(), !pending);
  }
}

TEST_F(ColonyRecordTest, AFallbackToTheDefaultSavePushesNothingAcrossARestartUntilTheLoginSettlesIt) {
  firstLoad();
  sync().save();
  ASSERT_FALSE(sync().isDefaultSaveFallback());
  const auto pushed = pushes(*server).size();
  // The stored document no longer passes its checksum.
  std::ofstream(root.path() + "/documents/user_data.json.checksum") << "0123456789abcdef0123456789abcdef";
  reload();
  EXPECT_TRUE(sync().isDefaultSaveFallback());
  // The clock moves before each of these saves, so the record differs from the last one. A missing
  // push is then due to the fallback mark and not to an unchanged document.
  wall->advance(3);
  sync().save();
  EXPECT_EQ(stored()[SyncController::DEFAULT_SAVE_FALLBACK], Value(true));
  EXPECT_EQ(pushes(*server).size(), pushed) << "the server's state is not replaced";

  // A restart reads the mark back from the document.
  sync().clearDefaultSaveFallback();
  reload();
  EXPECT_TRUE(sync().isDefaultSaveFallback());
  wall->advance(3);
  sync().save();
  EXPECT_EQ(pushes(*server).size(), pushed);

  // The login settled it: the next changed save pushes and carries no mark.
  sync().clearDefaultSaveFallback();
  wall->advance(3);
  sync().save();
  EXPECT_EQ(pushes(*server).size(), pushed + 1);
  EXPECT_TRUE(stored()[SyncController::DEFAULT_SAVE_FALLBACK].isNil());
  reload();
  EXPECT_FALSE(sync().isDefaultSaveFallback());
}

TEST_F(ColonyRecordTest, AGameStartThatLoadsNothingLeavesTheMarkClearAndSavesNothing) {
  // No document has been stored either, so both sources of a save are gone and the load has
  // nothing to return.
  std::filesystem::remove(root.path() + "/bundle/default/user_data.json");
  sync()._loadGame();
  EXPECT_FALSE(sync()._lockReload) << "no later login may resume a game that never loaded";
  EXPECT_FALSE(stored().isTable());
  EXPECT_TRUE(pushes(*server).empty());
  game().stopUpdates();
}

TEST_F(ColonyRecordTest, AResumeRestartsTheGameWithoutLoadingRewardingOrSaving) {
  sync()._loadGame();
  ASSERT_TRUE(sync()._lockReload);
  EXPECT_EQ(server->sentOf("getNotifications").size(), 1u);
  EXPECT_EQ(server->sentOf("getMarketPlaceList").size(), 1u);
  EXPECT_EQ(server->sentOf("getCurrentTime").size(), 1u) << "the daily reward asks the server's time";
  // The updates are stopped first, so finding the game running afterwards shows that the second
  // _loadGame() started it again.
  game().stopUpdates();
  const auto sent = server->sent.size();
  // The watch is created after the first full load, so it counts from zero what the resume does.
  // The flag left set by that load is what makes the second call a resume instead of another load.
  SyncWatch watch;
  sync()._loadGame();
  EXPECT_TRUE(game().isRunning());
  EXPECT_EQ(watch.loads(), 0u);
  EXPECT_EQ(watch.saves(), 0u);
  EXPECT_EQ(server->sent.size(), sent) << "no notifications, reward or shelf requests";
  game().stopUpdates();
}

}  // namespace
}  // namespace korvane::test
