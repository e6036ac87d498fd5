// The bundle check: every file of the built bundle is read through the reader the game reads it
// with, and a reader's warning or error line fails the check. A file of a kind no reader takes
// fails it too, so every new kind of data file brings its reader here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/core/config/CampaignLevelCheck.h"
#include "game/core/GameWorld.h"
#include "game/core/config/ConfigFiles.h"
#include "game/core/config/GameConfig.h"
#include "game/colony/buildings/Wonder.h"
#include "game/colony/manipulators/BuildingBuyer.h"
#include "game/colony/buildings/SpacePort.h"
#include "game/colony/buildings/StoryBuildings.h"
#include "game/colony/manipulators/BuildingSelector.h"
#include "game/colony/special/CollectablesPack.h"
#include "game/core/GameEvents.h"
#include "game/core/SpaceScreens.h"
#include "game/quests/GameFactories.h"
#include "game/quests/rewards/GameRewards.h"
#include "game/quests/tasks/TutorialTaskWrapper.h"
#include "game/root/GameController.h"
#include "game/root/SyncController.h"
#include "game/space/ShipDesigner.h"
#include "game/space/CombatController.h"
#include "game/space/FlyHereIcon.h"
#include "game/space/Ship.h"
#include "game/ui/hud/shop/ShopController.h"
#include "game/ui/popups/DailygoalsPopup.h"
#include "game/ui/popups/TutorialPopup.h"
#include "kelmora/achievements/AchievementReward.h"
#include "kelmora/achievements/AchievementService.h"
#include "game/ui/hud/DialogBox.h"
#include "kelmora/render/animation/AnimationService.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/map/TileGrid.h"
#include "kelmora/render/particles/ParticlePlugin.h"
#include "kelmora/render/shaders/BundleShaders.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/render/system/DeckService.h"
#include "kelmora/render/system/DeckServiceSkeletons.h"
#include "kelmora/foundation/localization/LocalizedString.h"
#include "kelmora/foundation/tools/FileHandler.h"
#include "platform/audio/Audio.h"
#include "platform/core/CoreLog.h"
#include "platform/core/Json.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Layer.h"
#include "platform/gfx/Texture.h"
#include "platform/gfx/Window.h"

namespace fs = std::filesystem;
using namespace kelmora;

namespace {

// The build folder comes from the environment. Without the variable the path is relative to the
// working directory: build/resources/Bundle.
fs::path bundleRoot() {
  const char* bin = std::getenv("KEL_BINARY_DIR");
  return fs::path(bin ? bin : "build") / "resources/Bundle";
}

// The bundle name of a file: its path under the bundle folder.
std::string nameOf(const fs::path& file) { return fs::relative(file, bundleRoot()).generic_string(); }

// Every warning and error line logged while it is alive, through coreLog or a framework logger.
class Complaints {
 public:
  // The tap captures this object's address. The mutex member keeps the class from being copied or
  // moved, so the address holds until the destructor removes the tap. The lock lets a line arrive
  // from another thread than the one that calls take.
  Complaints() {
    id_ = addLogTap([this](LogLevel level, std::string_view logger, std::string_view message) {
      if (level < LogLevel::Warn) return;
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.push_back(std::string(logger) + ": " + std::string(message));
    });
  }
  ~Complaints() { removeLogTap(id_); }
  // The lines logged since the last call.
  std::vector<std::string> take() {
    std::lock_guard<std::mutex> lock(mutex_);
    // The exchange hands the lines out and leaves an empty list in one step, so no line is
    // returned twice. Calling it and dropping the result clears what earlier work logged, which
    // the tests do before a read they want to judge by itself.
    return std::exchange(lines_, {});
  }

 private:
  int id_ = 0;
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Read straight from the file, not from the loaded configuration, so the building tests need no
// game configuration loaded first and see the records as they are written.
Value buildingCatalogue() {
  return FileHandler::instance().readJsonFile((bundleRoot() / "config/buildings.json").string(),
                                              FileHandler::PATH_TYPE::Absolute);
}

// Visits the list part of a value, whose indexes run from 1 to its length. Callers pass optional
// fields without a check, such as the member tasks of a task that has none, so a missing list has
// to count as length 0.
void eachEntry(const Value& list, const std::function<void(const Value&)>& f) {
  for (std::size_t i = 1; i <= list.len(); ++i) f(list[static_cast<int>(i)]);
}

// One value for each reader. A new one needs a branch in kindOf and a test that passes it to
// check: with the branch alone, EveryFileHasAReader accepts the files although no test reads them.
enum class Kind { Configuration, Json, Atlas, Skeleton, FrameAnimations, TileMap, Particles, Image, Font, Sound, Shader };

// Which reader a bundle file goes to; none for a kind the game has no reader of.
std::optional<Kind> kindOf(const fs::path& file) {
  // The extension decides first. JSON files are then told apart by folder, and those outside the
  // two known folders by their content. The order matters: a file under config/ is configuration
  // data even if it has a table named bones.
  const std::string name = nameOf(file);
  const std::string ext = file.extension().string();
  if (ext == ".png") return Kind::Image;
  if (ext == ".ttf") return Kind::Font;
  if (ext == ".ogg") return Kind::Sound;
  if (ext == ".pex" || ext == ".plist") return Kind::Particles;
  if (ext == ".atlas") return Kind::Atlas;
  if (ext == ".vsh" || ext == ".fsh") return Kind::Shader;
  if (ext != ".json") return std::nullopt;
  // Searching backwards from position 0 can match at the very start alone, so this is a prefix
  // test: config/a.json passes, while ui/config/a.json does not.
  if (name.rfind("config/", 0) == 0) return Kind::Configuration;
  if (name.rfind("maps/", 0) == 0) return Kind::TileMap;
  Value doc = FileHandler::instance().readJsonFile(file.string(), FileHandler::PATH_TYPE::Absolute);
  // A skeleton is known by either of two tables. Frame animations are a list whose first record
  // has an animation table. Any other JSON file counts as plain data, so this last step leaves no
  // .json file without a kind.
  if (doc["skeleton"].isTable() || doc["bones"].isTable()) return Kind::Skeleton;
  if (doc[1]["animation"].isTable()) return Kind::FrameAnimations;
  return Kind::Json;
}

// Shared ground of the bundle tests: a window, the bundle path in the configuration and the deck
// service, set up anew before each test. Complaints is a member, so it already listens while SetUp
// runs and holds those lines too until somebody takes them.
class BundleCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip or a failed fatal assertion in SetUp keeps the test body from running, so the bodies
    // can take the bundle folder and the window for granted.
    if (!fs::exists(bundleRoot())) GTEST_SKIP() << "no built bundle at " << bundleRoot();
    ASSERT_TRUE(platform::gfx::Window::get().open("bundle check", 320, 240));
    Value game = config()["game"];
    // The configuration outlives a single test, so an existing game table is kept and its other
    // settings stay. A new table is put into the configuration first and filled through the local
    // value afterwards, which counts on both sharing one table.
    if (!game.isTable()) {
      game = Value::table();
      config().set("game", game);
    }
    game.set("bundle_path", bundleRoot().string() + "/");
    // Comes last, once the window is open and the bundle path is set.
    DeckService::instance().initService();
  }

  // Reads every bundle file of the kind and fails on each complaint, naming the file.
  void check(Kind kind, const std::function<void(const fs::path&)>& read) {
    int seen = 0;
    for (const auto& entry : fs::recursive_directory_iterator(bundleRoot())) {
      // A file without a kind compares unequal to every kind, so it is passed over here and
      // reported by EveryFileHasAReader.
      if (!entry.is_regular_file() || kindOf(entry.path()) != kind) continue;
      // Drops the lines logged before this read, including those from kindOf, which may have
      // opened the same JSON file itself. What is taken after the read then belongs to this file.
      complaints.take();
      read(entry.path());
      // These failures are not fatal: the walk goes on, and one run lists the complaints of every
      // file of the kind.
      for (const auto& line : complaints.take()) ADD_FAILURE() << nameOf(entry.path()) << ": " << line;
      ++seen;
    }
    // The number goes into the test report and is not compared with anything, so a bundle without
    // files of this kind passes.
    RecordProperty("files", seen);
  }

  Complaints complaints;
};

}  // namespace

TEST_F(BundleCheck, EveryFileHasAReader) {
  for (const auto& entry : fs::recursive_directory_iterator(bundleRoot())) {
    if (entry.is_regular_file() && !kindOf(entry.path())) ADD_FAILURE() << "no reader takes " << nameOf(entry.path());
  }
}

TEST_F(BundleCheck, ConfigurationData) {
  // The data modules as the game loads them, then every file as the JSON reader reads it.
  complaints.take();
  // The loader returns nothing that is looked at here; a broken module shows through the lines it
  // logs. The second pass below also covers files in the folder that this load may not touch.
  korvane::loadGameConfiguration(bundleRoot().string() + "/");
  for (const auto& line : complaints.take()) ADD_FAILURE() << "game configuration: " << line;
  check(Kind::Configuration, [](const fs::path& file) {
    // Catches a file whose top level is not a table even when the reader logs nothing about it.
    EXPECT_TRUE(FileHandler::instance().readJsonFile(file.string(), FileHandler::PATH_TYPE::Absolute).isTable())
        << nameOf(file);
  });
}

// The campaign content as the game loads it (`ships` comes after `space_map`) against the ship and
// part catalogues and the dialogue box's speakers: every finding of the data check fails it.
TEST_F(BundleCheck, CampaignLevels) {
  // Loaded here as well, so the test does not depend on ConfigurationData having run before it.
  korvane::loadGameConfiguration(bundleRoot().string() + "/");
  std::vector<std::string> actors;
  // The speakers come from the dialogue box's own table, so a speaker added there is accepted here
  // without a change to the test.
  for (const auto& actor : korvane::DialogBox::Actors()) actors.emplace_back(actor.key);
  Value c = config();
  ASSERT_TRUE(c["space_map"]["campaign_levels"].isTable());
  for (const auto& finding :
       korvane::campaignlevels::check(c["space_map"]["campaign_levels"], c["ships"], c["space_items"], actors)) {
    ADD_FAILURE() << finding.toString();
  }
}

TEST_F(BundleCheck, OtherJsonData) {
  check(Kind::Json, [](const fs::path& file) {
    EXPECT_TRUE(FileHandler::instance().readJsonFile(file.string(), FileHandler::PATH_TYPE::Absolute).isTable())
        << nameOf(file);
  });
}

TEST_F(BundleCheck, ShaderPrograms) {
  // Each stage is built with the other stage of the same name into the program the game draws
  // with, and compiled.
  check(Kind::Shader, [](const fs::path& file) {
    // Removing the extension makes either stage lead to the same pair: a/b.fsh and a/b.vsh both
    // become a/b. A complete pair is therefore built twice, once for each file, and a stage whose
    // partner is absent is still tried.
    fs::path stem = fs::path(nameOf(file)).replace_extension();
    auto program = kelmora::shaders::bundleProgram(stem.string() + ".vsh", stem.string() + ".fsh");
    // Inside the lambda a fatal assertion leaves just this call, so check goes on with the next
    // shader file.
    ASSERT_TRUE(program) << nameOf(file);
    EXPECT_TRUE(program->compile()) << nameOf(file) << ": " << program->error();
  });
}

TEST_F(BundleCheck, TextureAtlases) {
  check(Kind::Atlas, [](const fs::path& file) {
    EXPECT_TRUE(DeckService::instance().loadAtlasMetadata(nameOf(file), false)) << nameOf(file);
  });
}

TEST_F(BundleCheck, Skeletons) {
  auto layer = std::make_shared<platform::gfx::Layer>();
  // The lambda may capture the layer by reference, because check calls it before returning and
  // does not keep it. One layer serves all the skeletons.
  check(Kind::Skeleton, [&](const fs::path& file) {
    EXPECT_TRUE(DeckService::instance().skeletons().spineSkeleton(nameOf(file), layer)) << nameOf(file);
  });
}

// A skeleton made as a screen makes it plays "idle" at once: the battle's top bar and the replay
// controls, made with no animation names of their own, have it (else each battle logs an error).
TEST_F(BundleCheck, TheBattleHudsSkeletonsPlayIdleWhenMade) {
  auto layer = std::make_shared<platform::gfx::Layer>();
  for (const char* file : {"ui/multiplayer/combat.json", "ui/multiplayer/replay_controls.json"}) {
    complaints.take();
    // The record names the file and no animation, which is the case under test: the object then
    // picks its starting animation by itself, and a skeleton lacking it shows up as a logged line.
    auto spine = kelmora::spine::SpineObject::create(layer, Value::record({{"file", file}}));
    ASSERT_TRUE(spine) << file;
    for (const auto& line : complaints.take()) ADD_FAILURE() << file << ": " << line;
  }
}

// Every skeleton that the building catalogue names is in the bundle and has every animation that
// the records map a key to and that the colony code asks that kind of building for, and a slot
// for its construction shader: placeholders answer `hasAnimation` as the real art does.
TEST_F(BundleCheck, BuildingSkeletonsHaveTheirAnimationsAndShaderSlots) {
  Value catalogue = buildingCatalogue();
  ASSERT_TRUE(catalogue.isTable());
  int checked = 0;
  catalogue.tablePtr()->forEach([&](const Value& id, const Value& record) {
    const std::string type = record["type"].asString("");
    // The names every building of this kind is asked for. A production building with a shop
    // animation needs idle, construction, location, work and shop; a road needs idle alone, plus
    // shop if its record asks for it. A record without a type is treated like a road.
    std::vector<std::string> wanted = {"idle"};
    if (!type.empty() && type != "road") wanted.insert(wanted.end(), {"construction", "location"});
    if (type == "production") wanted.push_back("work");
    if (type == "wonder") wanted.insert(wanted.end(), {"stage_00", "stage_05", "stage_10"});
    if (record["shop_animation"].truthy()) wanted.push_back("shop");
    std::vector<Value> rotations;
    const Value variations = record["variations"];
    // A record with variations is read through them and its own rotations are left out, so that
    // each skeleton is looked for where the record really keeps it. Without variations the
    // rotations stand directly in the record.
    if (variations.isTable()) {
      eachEntry(variations, [&](const Value& v) { eachEntry(v["rotations"], [&](const Value& r) { rotations.push_back(r); }); });
    } else {
      eachEntry(record["rotations"], [&](const Value& r) { rotations.push_back(r); });
    }
    for (const Value& rotation : rotations) {
      const Value layers = rotation["layers"];
      // Means the first layer that has a skeleton, not the first layer: a layer without one
      // returns before the flag is cleared. With a texture layer, then two skeleton layers, the
      // second layer counts as first.
      bool first = true;
      eachEntry(layers, [&](const Value& layer) {
        const Value spine = layer["spine"];
        if (!spine.isTable()) return;
        const std::string file = spine["file"].asString("");
        Value doc = FileHandler::instance().readJsonFile((bundleRoot() / file).string(), FileHandler::PATH_TYPE::Absolute);
        ASSERT_TRUE(doc.isTable()) << id.toString() << ": " << file;
        // The building's own animations are asked of the first skeleton alone. Further skeletons,
        // laid over it, have to hold just the names their own record maps.
        std::vector<std::string> names = first ? wanted : std::vector<std::string>{};
        if (auto mapped = spine["animations"].tablePtr()) {
          // The key is what the code asks for and the value is the animation's name in the file,
          // so the value is what has to exist.
          mapped->forEach([&](const Value&, const Value& name) { names.push_back(name.asString("")); });
        }
        for (const auto& name : names) EXPECT_TRUE(doc["animations"][name].isTable()) << file << " lacks " << name;
        if (first && !type.empty() && type != "road") {
          // A rotation may name its own slot for the shader; without a name the slot is expected
          // to be called building. Roads and records without a type need none, like the
          // construction animation above.
          const std::string slot = rotation["construction_shader"]["building_slot"].asString("building");
          bool found = false;
          eachEntry(doc["slots"], [&](const Value& s) { found = found || s["name"] == Value(slot); });
          EXPECT_TRUE(found) << file << " lacks the shader slot " << slot;
        }
        first = false;
        ++checked;
      });
    }
  });
  // Guards against a catalogue whose shape no longer fits the walk: with no skeleton layer
  // visited, everything above would pass unchecked.
  EXPECT_GT(checked, 60);
}

// Every image a building record names, the shop icon of a road and each layer's texture, is in the
// bundle: a missing one draws nothing and logs a warning each time the shop or the map asks.
TEST_F(BundleCheck, BuildingImagesAreInTheBundle) {
  Value catalogue = buildingCatalogue();
  ASSERT_TRUE(catalogue.isTable());
  auto expectImage = [](const Value& id, const Value& file) {
    // Icons and textures are optional, so a value that is no string is passed over. A string has
    // to name a file; a folder of that name does not count.
    if (!file.isString()) return;
    EXPECT_TRUE(fs::is_regular_file(bundleRoot() / file.asString())) << id.toString() << " names " << file.asString();
  };
  catalogue.tablePtr()->forEach([&](const Value& id, const Value& record) {
    expectImage(id, record["icon"]);
    auto eachLayer = [&](const Value& rotation) { eachEntry(rotation["layers"], [&](const Value& l) { expectImage(id, l["texture"]); }); };
    eachEntry(record["rotations"], eachLayer);
    // Unlike the skeleton test, this one looks at the record's own rotations and at its variations
    // both, as an image named in either place has to exist.
    eachEntry(record["variations"], [&](const Value& v) { eachEntry(v["rotations"], eachLayer); });
  });
}

TEST_F(BundleCheck, FrameAnimations) {
  check(Kind::FrameAnimations, [](const fs::path& file) {
    // The load's result is not looked at; the animations are asked for afterwards under the same
    // name. An empty answer fails the file even if nothing was logged.
    AnimationService::instance().load(nameOf(file));
    EXPECT_FALSE(AnimationService::instance().getAnimations(nameOf(file)).empty()) << nameOf(file);
  });
}

TEST_F(BundleCheck, TileMaps) {
  auto layer = std::make_shared<platform::gfx::Layer>();
  check(Kind::TileMap, [&](const fs::path& file) {
    auto grid = std::make_shared<TileGrid>(layer);
    Value doc = FileHandler::instance().readJsonFile(file.string(), FileHandler::PATH_TYPE::Absolute);
    // No result is checked here, so a broken map is noticed by the lines it logs, which check
    // turns into failures. The folder passed along is that of the map itself: maps/a/b.json gives
    // maps/a/.
    grid->load(std::make_shared<platform::gfx::Prop>(), doc, nameOf(file.parent_path()) + "/", {});
  });
}

TEST_F(BundleCheck, ParticleEffects) {
  check(Kind::Particles, [](const fs::path& file) {
    // A null effect and one that loaded but is not valid both fail.
    auto effect = particles::ParticlePlugin::load(file.string());
    EXPECT_TRUE(effect && effect->valid()) << nameOf(file);
  });
}

TEST_F(BundleCheck, Images) {
  check(Kind::Image, [](const fs::path& file) { EXPECT_TRUE(platform::gfx::Texture::fromFile(file.string())) << nameOf(file); });
}

TEST_F(BundleCheck, Fonts) {
  // The size is needed to open a font at all; the test does not depend on which one is used.
  check(Kind::Font, [](const fs::path& file) { EXPECT_TRUE(platform::gfx::Font::open(file.string(), 16)) << nameOf(file); });
}

TEST_F(BundleCheck, Sounds) {
  check(Kind::Sound, [](const fs::path& file) { EXPECT_TRUE(platform::audio().load(file.string(), false)) << nameOf(file); });
}

namespace {

// What quest data may name that no catalogue lists: the labels, panels and triggers the tutorial
// steps know, and the events of the game that their firing classes name by no constant.
const std::set<std::string>& touchLabels() {
  // The filter check also accepts any building id from the catalogue, so buildings need no entry
  // here. A new label of the interface does, or a quest that uses it is reported.
  static const std::set<std::string> labels = {
      "build", "missions", "daily_goals", "spacemap", "home_click", "approve", "cancel", "background", "button",
      "main_popup", "cancel_area", "confirmation_window", "attack_click", "ship_designer_tab_engine", "tab_icon",
      "ship_information", "scrap_finish_click", "upgrade_click", "all"};
  return labels;
}
const std::set<std::string>& arrowPanels() {
  // Kept apart from the touch labels because an arrow hangs on a panel while a filter names what
  // can be touched; a name may stand in both. Building ids are accepted beside this set too.
  static const std::set<std::string> panels = {
      "buttons", "daily_goals", "spacemap", "settings", "button_repair", "button_extend", "bottom_ship_button",
      "space_food_factory", "fusion_cells_factory", "ship_information", "ship_designer_tab_engine", "cancel",
      "space_hud", "confirmation_window"};
  return panels;
}
const std::set<std::string>& triggers() {
  // There is no second source for triggers: a name used in quest data and absent from this set is
  // reported as unknown.
  static const std::set<std::string> names = {
      "crashed_ship", "shipyard_built", "can_have_ship_button", "can_have_ship_part_packs",
      "can_have_collectables_packs_trigger", "can_repair_ship", "can_extend_shipyard", "built_space_food_factory",
      "built_fusion_cells_factory", "can_build_spacestation", "show_spacestation", "can_show_dynamic_hints",
      "disable_powerplant_extensions", "can_upgrade_residence", korvane::CombatController::PERMANENT_TRIGGER_FIRST_FIGHT,
      "merchant_was_presented", "finished_ftue_batle", "not_delayed_quest_open"};
  return names;
}
const std::set<std::string>& events() {
  // An event that a class names by a constant follows a change of that constant's text by itself.
  // The strings at the end have to be changed by hand together with the code that fires them.
  static const std::set<std::string> names = {
      // By their firing classes' constants.
      korvane::GameWorld::EVENT_OPENED_SPACE_MAP, korvane::GameWorld::EVENT_CLOSING_SPACE_MAP,
      korvane::GameWorld::EVENT_CLOSED_SPACE_MAP, korvane::GameWorld::EVENT_SHIP_CRASHED,
      korvane::BuildingBuyer::EVENT_BEGIN_BUYING_BUILDING, korvane::ShopController::EVENTS::ALL_ITEMS_LOADED,
      korvane::CombatController::EVENTS::CombatBegins, korvane::CombatController::EVENTS::MarkedEnemyShip,
      korvane::CombatController::EVENTS::ClosedCombat, korvane::Ship::EVENTS::EnemyWarpedIn,
      korvane::FlyHereIcon::EVENT_REACHED, korvane::TutorialPopup::EVENT_CLOSED_TUTORIAL_POPUP,
      korvane::BuildingBuyer::EVENT_PLACED_ON_MAP, korvane::BuildingSelector::EVENT_SELECTED_BUILDING,
      korvane::colony::Hangar::EVENT_HANGAR_ANIMATION_ENDED, korvane::ShipPartsPack::EVENT_OPENED_SHIP_PARTS_PACK,
      korvane::ShipDesigner::EVENTS::Opened, korvane::ShipDesigner::EVENTS::SpedUpRepair,
      korvane::ShipDesigner::EVENTS::AttachedPart, korvane::ShipDesigner::EVENTS::SwitchedTab,
      korvane::GameEvents::CLOSED_SHIP_DESIGNER, korvane::GameWorld::EVENTS::SPACE_FOOD_FACTORY_BUILT,
      korvane::GameWorld::EVENTS::FUSION_CELL_FACTORY_BUILT, korvane::DailygoalsPopup::OPENED_EVENT,
      korvane::SpaceScreens::EVENTS::ShowingSpaceMap, korvane::SyncController::EVENTS::BASE_LOADED,
      korvane::colony::Shipyard::EVENTS::BuiltSpaceStation,
      korvane::colony::Wonder::STAGE_COMPLETED_EVENT,
      // Fired by the campaign's mission button and mission controller, which name them by no constant.
      "select_mission", "started_mission", "mission_over"};
  return names;
}

// The campaign mission of a level number: the missions of every chapter counted in order.
Value campaignMission(const Value& level) {
  // The number counts across chapters. With chapters of three and two missions, level 4 is the
  // first mission of the second chapter. The count starts at 1, so level 0, a value that is no
  // number or a number past the end finds nothing and gives nil.
  const double wanted = level.asNumber(0);
  double n = 0;
  Value found;
  eachEntry(config()["space_map"]["campaign_levels"], [&](const Value& chapter) {
    eachEntry(chapter, [&](const Value& mission) {
      if (++n == wanted) found = mission;
    });
  });
  return found;
}

// Exactly two numbers: a list of three fails, and so does a pair holding a string.
bool isPair(const Value& v) { return v.isTable() && v.len() == 2 && v[1].isNumber() && v[2].isNumber(); }

// Walks one quest set and reports every name that is in no catalogue and every form JSON loses.
class QuestSetCheck {
 public:
  // Collects the names that are not plain catalogue keys: speakers, HUD flags and techs. It reads
  // the loaded configuration, so loadGameConfiguration has to come before the object is made.
  QuestSetCheck(std::string file, Value set) : file_(std::move(file)), set_(std::move(set)), c_(config()) {
    for (const auto& actor : korvane::DialogBox::Actors()) actors_.insert(actor.key);
    for (const auto& [flag, action] : korvane::GameController::UI_STATE_ACTIONS()) flags_.insert(flag);
    // A tech is a building id or a tech some building requires (a wonder stage among them).
    if (auto* buildings = c_["buildings"].tablePtr()) {
      // Both sources are needed: a building that requires a wonder's stage makes that stage a
      // known tech, although no building has the stage's name as its id.
      buildings->forEach([&](const Value& id, const Value& record) {
        techs_.insert(id.asString(""));
        eachEntry(record["required_tech"], [&](const Value& tech) { techs_.insert(tech.asString("")); });
      });
    }
  }

  void run() {
    const Value quests = set_["achievements"];
    if (!quests.isTable()) return fail("the set", "has no achievements");
    quests.tablePtr()->forEach([&](const Value& id, const Value& entry) {
      const std::string where = id.asString("?");
      // An entry is either one quest record or a list of versions of it. A record has named fields
      // and nothing at index 1, so a table there marks the list; each version is then checked
      // under the same quest id.
      if (entry[1].isTable()) {
        eachEntry(entry, [&](const Value& version) { quest(where, version); });
      } else {
        quest(where, entry);
      }
    });
  }
  const std::vector<std::string>& findings() const { return findings_; }

 private:
  // Findings are gathered and not raised here, so a quest with several bad names reports all of
  // them, each with its file and quest.
  void fail(const std::string& where, const std::string& what) { findings_.push_back(file_ + ": " + where + " " + what); }
  // The id has to be a string before it is used as a key, as a number could hit an entry by its
  // position.
  bool has(const Value& catalogue, const Value& id) { return id.isString() && !catalogue[id].isNil(); }
  void need(const std::string& where, const char* kind, const Value& catalogue, const Value& id) {
    if (!has(catalogue, id)) fail(where, std::string("names the unknown ") + kind + " " + id.toString());
  }

  // Beside the catalogue's techs, a reward may pay a tech that only records the quest: its id and
  // "_tech", or the station's reward.
  void tech(const std::string& where, const Value& t, bool reward) {
    // The place passed in has to be the bare quest id, because the special case is built from it:
    // the quest mission_a may pay mission_a_tech, and no other quest may. In a requirement that
    // exception does not hold, so a tech required there must come from the catalogue.
    const std::string name = t.asString("");
    if (techs_.count(name)) return;
    if (reward && (name == where + "_tech" || name == "spacestation_reward")) return;
    fail(where, "names the unknown tech " + t.toString());
  }

  void quest(const std::string& id, const Value& q) {
    const Value icon = q["icon"];
    // A missing icon field is allowed; one that is present has to be a string naming a file in the
    // bundle.
    if (!icon.isNil() && !(icon.isString() && fs::is_regular_file(bundleRoot() / icon.asString())))
      fail(id, "has the missing icon " + icon.toString());
    requirement(id, q["requirement"]);
    // Reported without returning, so the remaining parts are still checked; the loop below then
    // has nothing to visit.
    if (!q["levels"].isTable() || q["levels"].len() == 0) fail(id, "has no levels");
    eachEntry(q["levels"], [&](const Value& level) {
      task(id, level["task"]);
      reward(id, level["reward"]);
    });
  }

  void requirement(const std::string& where, const Value& r) {
    if (r.isNil()) return;
    // The factory answers null for a record it cannot use. Members of a group pass through this
    // method again, so a bad member is reported as well as the group around it.
    if (!korvane::AchievementRequirementFactory().createRequirement(r)) fail(where, "has a requirement that makes nothing");
    eachEntry(r["requirements"], [&](const Value& member) { requirement(where, member); });
    // Looked up in the same set, not in the other quest files: a quest that exists only in another
    // set counts as unknown.
    eachEntry(r["quests"], [&](const Value& q) { need(where, "quest", set_["achievements"], q); });
    if (r["id"].asString("") == "tech") eachEntry(r["tech"], [&](const Value& t) { tech(where, t, false); });
  }

  void reward(const std::string& where, const Value& r) {
    if (r.isNil()) return;
    if (!korvane::AchievementRewardFactory().createReward(r)) fail(where, "has a reward that makes nothing");
    // A tech reward has two forms: without an id the list stands under tech, and with the id tech
    // it stands under rewards.
    const Value techs = r["id"].isNil() ? r["tech"] : (r["id"] == Value("tech") ? r["rewards"] : Value());
    // Rewards with any other id end here, after the factory has accepted them, since they have no
    // tech list to check.
    if (!r["id"].isNil() && r["id"] != Value("tech")) return;
    if (!techs.isTable() || techs.len() == 0) fail(where, "has a tech reward without techs");
    eachEntry(techs, [&](const Value& t) { tech(where, t, true); });
  }

  void task(const std::string& where, const Value& t) {
    if (!t.isTable()) return fail(where, "has a level without a task");
    const std::string kind = t["id"].asString("");
    // A sequence or group holds its members in tasks. They pass through the whole method first,
    // and then the record's own fields are checked, so nesting may go to any depth.
    eachEntry(t["tasks"], [&](const Value& member) { task(where, member); });
    if (!t["event"].isNil() && !events().count(t["event"].asString("")))
      fail(where, "waits for " + t["event"].toString() + ", which nothing fires");
    eachEntry(t["buildings"], [&](const Value& b) { need(where, "building", c_["buildings"], b); });
    if (!t["cutscene"].isNil()) need(where, "cutscene", c_["cutscenes"], t["cutscene"]);
    // Every spoken line needs a known speaker and a side. The side is compared with left and right
    // exactly, so a line without the field is reported too.
    eachEntry(t["data"], [&](const Value& line) {
      if (!actors_.count(line["actor"].asString(""))) fail(where, "has the unknown speaker " + line["actor"].toString());
      if (line["spine"] != Value("left") && line["spine"] != Value("right")) fail(where, "has a line on no side");
    });
    // A ship that warps in needs a position; the ship of a tutorial's config change goes through
    // the same check without one.
    if (kind == "warp_in_enemy") ship(where, t["config"], true);
    tutorial(where, t["tutorial"]);
  }

  void ship(const std::string& where, const Value& entry, bool positioned) {
    need(where, "ship", c_["ships"], entry["shipId"]);
    // Reported and then walked anyway: a missing list has no parts to visit, so the position below
    // is still checked.
    if (!entry["items"].isTable()) fail(where, "has a ship whose items are no list");
    eachEntry(entry["items"], [&](const Value& part) {
      need(where, "ship part", c_["space_items"], part["id"]);
      need(where, "part quality", c_["space_qualities"], part["quality"]);
    });
    if (positioned && !isPair(entry["pos"])) fail(where, "warps a ship in at no position pair");
  }

  void tutorial(const std::string& where, const Value& tut) {
    if (tut.isNil()) return;
    if (auto* flags = tut["ui_state"].tablePtr()) {
      // Just the flag names are checked; the values they are set to are not looked at.
      flags->forEach([&](const Value& flag, const Value&) {
        if (!flags_.count(flag.asString(""))) fail(where, "sets the unknown HUD flag " + flag.toString());
      });
    }
    for (const char* key : {"touch_filter", "touch_blacklist"}) {
      const Value list = tut[key];
      if (list.isNil()) continue;
      // Both lists are optional, but one that is present has to be a table, even if it names a
      // single label.
      if (!list.isTable()) fail(where, std::string("has a ") + key + " that is no list");
      eachEntry(list, [&](const Value& label) {
        if (!touchLabels().count(label.asString("")) && !has(c_["buildings"], label))
          fail(where, "filters touches by the unknown label " + label.toString());
      });
    }
    eachEntry(tut["permanent_trigger"], [&](const Value& item) {
      // An entry may be the name itself or a record that carries it as id; both forms end in the
      // same lookup.
      const Value name = item.isTable() ? item["id"] : item;
      if (!triggers().count(name.asString(""))) fail(where, "sets the unknown trigger " + name.toString());
    });
    if (const Value arrow = tut["arrow"]; !arrow.isNil()) {
      if (korvane::TutorialTaskWrapper::SPINES()[arrow["spine"]].isNil()) fail(where, "shows the unknown arrow " + arrow["spine"].toString());
      // The first element of the link is the panel, and it alone is checked: for buttons and
      // build, just buttons is looked up. What follows it names something inside the panel that no
      // list here knows.
      const Value panel = arrow["ui_link"][1];
      if (!arrowPanels().count(panel.asString("")) && !has(c_["buildings"], panel))
        fail(where, "points at the unknown panel " + panel.toString());
      if (!arrow["offset"].isNil() && !isPair(arrow["offset"])) fail(where, "has an arrow offset that is no pair");
    }
    for (const char* key : {"force_build_position", "map_object_arrow_position"}) {
      if (!tut[key].isNil() && !isPair(tut[key])) fail(where, std::string("has a ") + key + " that is no pair");
    }
    if (!tut["zoom"]["pos"].isNil() && !isPair(tut["zoom"]["pos"])) fail(where, "zooms to no pair");
    if (!tut["mimic_building_id"].isNil()) need(where, "building", c_["buildings"], tut["mimic_building_id"]);
    if (!tut["tutorial_popup"].isNil()) need(where, "tutorial popup", c_["tutorial_popups"], tut["tutorial_popup"]);
    if (!tut["queue_tip"].isNil()) {
      // The tips are a list of records named by their `id`.
      bool known = false;
      // The tips are searched one by one because their position in the list says nothing about
      // their id; a lookup by key, as for the popups above, would find none.
      eachEntry(c_["dynamic_tips"], [&](const Value& tip) { known = known || (tip["id"] == tut["queue_tip"]); });
      if (!known) fail(where, "names the unknown tip " + tut["queue_tip"].toString());
    }
    if (const Value level = tut["arrow_space_map_campaign_level"]; !level.isNil()) {
      if (!campaignMission(level).isTable()) fail(where, "points at the unknown campaign level " + level.toString());
    }
    if (const Value entry = tut["change_ship_config"]; !entry.isNil()) ship(where, entry, false);
  }

  std::string file_;
  Value set_;
  Value c_;
  std::set<std::string> actors_;
  std::set<std::string> flags_;
  std::set<std::string> techs_;
  std::vector<std::string> findings_;
};

}  // namespace

// Every quest set of the bundle as the game reads it, built by the quest engine with the game's
// factories: a log line fails it, and so does any name that is in no catalogue.
TEST_F(BundleCheck, QuestSets) {
  korvane::loadGameConfiguration(bundleRoot().string() + "/");
  // Drops the lines of the configuration load, which ConfigurationData reports, so that they are
  // not blamed on the first quest file.
  complaints.take();
  auto& engine = AchievementService::instance();
  // The factories go in before any set is read, because the engine builds tasks, rewards and
  // requirements through them.
  engine.setTaskFactory(std::make_shared<korvane::AchievementTaskFactory>());
  engine.setRewardFactory(std::make_shared<korvane::AchievementRewardFactory>());
  engine.setRequirementFactory(std::make_shared<korvane::AchievementRequirementFactory>());
  int sets = 0;
  // Set 1 is the start-up module beside the folder of the later sets.
  std::vector<fs::path> files = {bundleRoot() / "config/quests.json"};
  for (const auto& entry : fs::recursive_directory_iterator(bundleRoot() / "config/quests")) {
    if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
  }
  for (const auto& file : files) {
    const std::string name = nameOf(file);
    // Registering comes before the engine sees the set, as the engine is to read its texts in the
    // form the game gives it.
    Value set = korvane::configfiles::registerTexts(
        FileHandler::instance().readJsonFile(file.string(), FileHandler::PATH_TYPE::Absolute));
    ASSERT_TRUE(set.isTable()) << name;
    // Without the reset the quests of the previous file could still be counted below, where the
    // number has to match this file alone.
    engine.reset();
    engine.initConfig(Value(), set);
    for (const auto& line : complaints.take()) ADD_FAILURE() << name << ": " << line;
    // A quest the engine leaves out makes the counts differ even if it logs nothing. A version
    // list counts as one quest, since the entries of the set are counted and not their versions.
    EXPECT_EQ(engine.getQuests().size(), set["achievements"].tablePtr() ? set["achievements"].tablePtr()->count() : 0u)
        << name << ": every quest is built";
    QuestSetCheck check(name, set);
    check.run();
    for (const auto& finding : check.findings()) ADD_FAILURE() << finding;
    ++sets;
  }
  // Catches a quest folder that is empty or was moved, as well as a set added without changing
  // this number.
  EXPECT_EQ(sets, 3) << "the bundle holds the three sets";
  engine.reset();

  // The warp-in of the first battle is the third ship because campaign level 1 brings one enemy
  // and no station.
  const Value level = campaignMission(Value(1));
  ASSERT_TRUE(level.isTable());
  int enemies = 0;
  bool station = false;
  eachEntry(level["missionCfg"]["enemies"], [&](const Value& e) {
    // A station is told by its ship's catalogue record, not by the mission: an entry either sets
    // the flag or adds to the enemies, so a station is not counted as an enemy.
    if (config()["ships"][e["shipId"]]["space_station"].truthy()) station = true; else ++enemies;
  });
  EXPECT_EQ(enemies, 1);
  // The player's station may be named on the level or inside its mission settings; either would
  // put another ship into the battle.
  EXPECT_FALSE(station || level["player_space_station"].truthy() || level["missionCfg"]["player_space_station"].truthy());
}

namespace {

// The current set's quest ids, in the set's order.
const std::vector<std::string>& currentSetIds() {
  // Compared with the file as an ordered list, so a quest added, removed or moved in the data
  // needs the same change here. The ids are spelled as the data spells them: one begins with
  // missions, not mission.
  static const std::vector<std::string> ids = {
      "mission_new_home", "mission_friends_and_neighbours", "mission_house1", "mission_house1_2", "mission_veggie",
      "mission_power", "mission_water", "mission_dust", "mission_blocks", "mission_roads", "mission_helpinghands",
      "mission_fruits", "mission_titanium", "mission_low_power", "mission_check_settings", "mission_titanium_smeltery",
      "mission_grains", "mission_shipyard", "mission_food_and_cells", "mission_fusion_cells", "mission_merchant",
      "mission_expand", "mission_back_in_action", "mission_spacestation", "mission_beer", "mission_logistics",
      "mission_engineeringneeds", "mission_engineeringhousing", "mission_scienceneeds", "mission_messagehome",
      "mission_extraterrestrial_knowledge", "mission_sciencehousing", "mission_aliens", "mission_war", "mission_silicon",
      "mission_acid", "mission_copper", "mission_salvaging1", "mission_salvaging2", "mission_salvaging3",
      "mission_jumpdrive1", "mission_jumpdrive2", "mission_juice_factory", "mission_bakery", "mission_winery",
      "mission_coffee_house", "missions_butchery", "mission_restaurant", "mission_pizzeria", "mission_cable",
      "mission_electronics", "mission_battery_factory", "mission_car_factory", "mission_glass", "mission_computer",
      "mission_blaster_factory"};
  return ids;
}

std::string joined(const Value& list) {
  std::string out;
  eachEntry(list, [&](const Value& v) {
    // The space goes before each element but the first. Numbers are written as whole ones, so a
    // count of 25 gives 25 with no decimals.
    if (!out.empty()) out += ' ';
    out += v.isNumber() ? std::to_string(static_cast<long long>(v.asNumber())) : v.asString("?");
  });
  return out;
}

// A requirement record as its kind and its value: the ids it names, a count, or a group's members
// joined by " + ".
std::string describeRequirement(const Value& r) {
  // Turns a record into the text used in the table below. A completed_quests record with the quest
  // mission_new_home becomes completed_quests mission_new_home. A group describes its members by
  // calling this function again.
  if (r.isNil()) return "none";
  const std::string kind = r["id"].asString("?");
  if (kind == "group") {
    std::string members;
    eachEntry(r["requirements"], [&](const Value& m) { members += (members.empty() ? "" : " + ") + describeRequirement(m); });
    return "group: " + members;
  }
  std::string value;
  if (kind == "completed_quests") value = joined(r["quests"]);
  else if (kind == "tech" || kind == "mission_tech") value = joined(r["tech"]);
  else if (kind == "map_objects_discovered") value = joined(r["objects"]);
  else if (kind == "num_buildings_constructed") value = joined(Value::list({r["count"]}));
  return kind + " " + value;
}

using Counts = std::map<std::string, int>;

// Every task record under `task`, members included, with its speech lines and text keys.
struct TaskTally {
  Counts kinds, speakers, sides;
  int tutorials = 0, confirms = 0;
  // Points at a set owned by the test. It has to be assigned before walk or text is called, as
  // both write through it.
  std::set<std::string>* keys = nullptr;
  void walk(const Value& task) {
    // A container counts as well as its members: a sequence of two speeches adds one to sequence
    // and two to speech_popup. The members are reached through the recursive call, however deep
    // they are.
    ++kinds[task["id"].asString("?")];
    if (!task["tutorial"].isNil()) ++tutorials;
    eachEntry(task["tasks"], [&](const Value& member) { walk(member); });
    eachEntry(task["data"], [&](const Value& line) {
      ++speakers[line["actor"].asString("?")];
      ++sides[line["spine"].asString("?")];
      if (line["confirm"].truthy()) ++confirms;
      text(line["content"]);
    });
  }
  // The localisation key of a registered text; none for anything else.
  std::string text(const Value& t) {
    // Works on registered texts only: the cast finds a localised string just where registration
    // has put one. An absent text gives an empty key and adds nothing to the set, which lets
    // callers use the result to test whether a text is there.
    auto localized = std::dynamic_pointer_cast<kelmora::LocalizedString>(t.asObject());
    if (!localized) return "";
    keys->insert(localized->getKey());
    return localized->getKey();
  }
};

}  // namespace

// The current set as the quest engine builds it with the game's factories, against its graph:
// the ids in order, every quest's requirement, the flags, the levels, and the set's totals
// recounted from what was loaded. The quest ids that other code tests must be quests of the set.
TEST_F(BundleCheck, CurrentQuestSetHoldsItsGraphFlagsAndTotals) {
  korvane::loadGameConfiguration(bundleRoot().string() + "/");
  Value set = korvane::configfiles::registerTexts(FileHandler::instance().readJsonFile(
      (bundleRoot() / "config/quests/quests_release.json").string(), FileHandler::PATH_TYPE::Absolute));
  ASSERT_TRUE(set["achievements"].isTable());
  auto& engine = AchievementService::instance();
  // Reset first, because the engine is one shared object and may still hold the quests of another
  // test.
  engine.reset();
  engine.setTaskFactory(std::make_shared<korvane::AchievementTaskFactory>());
  engine.setRewardFactory(std::make_shared<korvane::AchievementRewardFactory>());
  engine.setRequirementFactory(std::make_shared<korvane::AchievementRequirementFactory>());
  engine.initConfig(Value(), set);
  EXPECT_EQ(engine.getMaxQuests(), 15);
  EXPECT_EQ(engine.getCheckQuestsTimer(), std::optional<double>(5));

  std::vector<std::string> inFile;
  set["achievements"].tablePtr()->forEach([&](const Value& id, const Value& entry) {
    inFile.push_back(id.asString("?"));
    // The checks below read fields directly from each entry. In a version list those fields would
    // sit one level deeper and look absent.
    EXPECT_FALSE(entry[1].isTable()) << id.toString() << " is a plain quest record, no version list";
  });
  EXPECT_EQ(inFile, currentSetIds()) << "the set's ids in its order";

  struct RequirementRow {
    const char* quest;
    const char* requirement;
  };
  // Every quest's requirement; a chain link is "completed_quests" with the quest before it.
  const std::vector<RequirementRow> requirements = {
      {"mission_new_home", "none"},
      {"mission_friends_and_neighbours", "completed_quests mission_new_home"},
      {"mission_house1", "completed_quests mission_friends_and_neighbours"},
      {"mission_house1_2", "completed_quests mission_house1"},
      {"mission_veggie", "completed_quests mission_house1_2"},
      {"mission_power", "completed_quests mission_veggie"},
      {"mission_water", "completed_quests mission_power"},
      {"mission_dust", "completed_quests mission_water"},
      {"mission_blocks", "completed_quests mission_dust"},
      {"mission_roads", "completed_quests mission_blocks"},
      {"mission_helpinghands", "completed_quests mission_blocks"},
      {"mission_fruits", "completed_quests mission_helpinghands"},
      {"mission_titanium", "completed_quests mission_fruits"},
      {"mission_low_power", "completed_quests mission_titanium"},
      {"mission_check_settings", "completed_quests mission_low_power"},
      {"mission_titanium_smeltery", "completed_quests mission_low_power"},
      {"mission_grains", "completed_quests mission_titanium_smeltery"},
      {"mission_shipyard", "completed_quests mission_grains"},
      {"mission_food_and_cells", "completed_quests mission_shipyard"},
      {"mission_fusion_cells", "completed_quests mission_food_and_cells"},
      {"mission_merchant", "completed_quests mission_fusion_cells"},
      {"mission_expand", "completed_quests mission_fusion_cells"},
      {"mission_back_in_action", "completed_quests mission_fusion_cells"},
      {"mission_spacestation", "completed_quests mission_back_in_action"},
      {"mission_beer", "completed_quests mission_fusion_cells"},
      {"mission_logistics", "completed_quests mission_beer"},
      {"mission_engineeringneeds", "completed_quests mission_logistics"},
      {"mission_engineeringhousing", "completed_quests mission_engineeringneeds"},
      {"mission_scienceneeds", "completed_quests mission_engineeringhousing"},
      {"mission_messagehome", "completed_quests mission_scienceneeds"},
      {"mission_extraterrestrial_knowledge", "tech intergalactic_transmitter_stage_06"},
      {"mission_sciencehousing", "completed_quests mission_scienceneeds"},
      {"mission_aliens", "map_objects_discovered small_hive"},
      {"mission_war", "completed_quests mission_aliens"},
      {"mission_silicon", "group: map_objects_discovered silicon_mine + completed_quests mission_logistics"},
      {"mission_acid", "group: map_objects_discovered acid_pump + completed_quests mission_logistics"},
      {"mission_copper", "group: map_objects_discovered copper_mine + completed_quests mission_logistics"},
      {"mission_salvaging1", "mission_tech short_on_collectible"},
      {"mission_salvaging2", "completed_quests mission_salvaging1"},
      {"mission_salvaging3", "completed_quests mission_salvaging2"},
      {"mission_jumpdrive1", "num_buildings_constructed 25"},
      {"mission_jumpdrive2", "completed_quests mission_jumpdrive1"},
      {"mission_juice_factory", "completed_quests mission_bakery"},
      {"mission_bakery", "completed_quests mission_restaurant"},
      {"mission_winery", "tech juice_factory"},
      {"mission_coffee_house", "completed_quests mission_winery"},
      {"missions_butchery", "completed_quests mission_logistics"},
      {"mission_restaurant", "tech butchery"},
      {"mission_pizzeria", "completed_quests mission_coffee_house"},
      {"mission_cable", "tech copper_mine"},
      {"mission_electronics", "tech silicon_mine copper_mine"},
      {"mission_battery_factory", "tech acid_pump cable_factory"},
      {"mission_car_factory", "tech computer_lab cable_factory parts_factory battery_factory"},
      {"mission_glass", "tech silicon_mine"},
      {"mission_computer", "tech coffee_house"},
      {"mission_blaster_factory", "tech computer_lab cable_factory battery_factory"},
  };
  // Each row is compared as text, so a failure shows both requirements in full. A missing quest is
  // reported and passed over, and the other rows are still compared.
  for (const auto& row : requirements) {
    const Value record = set["achievements"][row.quest];
    if (!record.isTable()) {
      ADD_FAILURE() << row.quest << " is missing from the set";
      continue;
    }
    EXPECT_EQ(describeRequirement(record["requirement"]), row.requirement) << row.quest;
  }

  struct FlagRow {
    const char* quest;
    bool automaticClaim;
    double priority;
    bool externalIds;
  };
  // Just the quests that differ from the defaults are listed: no automatic claim, priority 0 and
  // no external ids. The loop below gives every other quest those defaults, so a flag set by
  // mistake on an unlisted quest fails too.
  const std::vector<FlagRow> flagged = {
      {"mission_new_home", true, 0, false},      {"mission_friends_and_neighbours", true, 0, false},
      {"mission_check_settings", true, 0, false}, {"mission_merchant", false, 3, false},
      {"mission_shipyard", false, 2, false},      {"mission_beer", false, 1, false},
      {"mission_house1", false, 0, true},         {"mission_veggie", false, 0, true},
      {"mission_power", false, 0, true},          {"mission_water", false, 0, true},
      {"mission_dust", false, 0, true}};
  // Quests not named here have one level each.
  const std::map<std::string, int> severalLevels = {{"mission_expand", 2}, {"mission_beer", 3}, {"mission_coffee_house", 2}};
  // Quest and level number of the levels without a reward.
  const std::set<std::pair<std::string, int>> unrewarded = {{"mission_new_home", 1},     {"mission_check_settings", 1},
                                                            {"mission_expand", 1},       {"mission_coffee_house", 1},
                                                            {"mission_back_in_action", 1}};
  Counts rewards, requirementKinds, groupMembers;
  TaskTally tasks;
  std::set<std::string> keys, icons;
  tasks.keys = &keys;
  std::map<std::string, int> titleKeyUses;
  int levels = 0;
  for (const auto& id : currentSetIds()) {
    const auto quest = engine.getQuest(id);
    const Value record = set["achievements"][id];
    if (!quest || !record.isTable()) {
      ADD_FAILURE() << id << " was not built";
      continue;
    }
    // Starts from the defaults under this quest's id and is replaced by the listed row if there is
    // one.
    FlagRow expected{id.c_str(), false, 0, false};
    for (const auto& row : flagged) {
      if (id == row.quest) expected = row;
    }
    // The quest's own flag: the engine also claims by itself a level without a reward.
    EXPECT_EQ(record["automatic_claim"] == Value(true), expected.automaticClaim) << id;
    // Together with the line above this rules out an explicit false: the field is true or it is
    // not there.
    EXPECT_EQ(record["automatic_claim"].isNil(), !expected.automaticClaim) << id << ": true or absent";
    EXPECT_EQ(quest->getPriority(), expected.priority) << id;
    const Value external = quest->getExternalIds();
    EXPECT_EQ(external["gc"].isString() && external["gp"].isString(), expected.externalIds) << id;
    if (!expected.externalIds) {
      // The check above would accept a quest with just one of the two ids when none is expected;
      // this one demands that there is no external id at all.
      EXPECT_EQ(external.tablePtr() ? external.tablePtr()->count() : 0u, 0u) << id;
    }

    const bool settingsCheck = id == "mission_check_settings";
    const std::string titleKey = tasks.text(record["title"]);
    EXPECT_EQ(titleKey.empty(), settingsCheck) << id << ": a title, except the settings check";
    if (!titleKey.empty()) ++titleKeyUses[titleKey];
    EXPECT_EQ(quest->getIcon().isNil(), settingsCheck) << id << ": an icon, except the settings check";
    if (quest->getIcon().isString()) icons.insert(quest->getIcon().asString());

    const auto found = severalLevels.find(id);
    EXPECT_EQ(quest->getLevels().size(), static_cast<std::size_t>(found == severalLevels.end() ? 1 : found->second)) << id;
    int n = 0;
    for (const auto& level : quest->getLevels()) {
      // Raised at the top of the loop, so it starts at 1 for the first level. It serves as the
      // index into the record's level list and as the level number in the unrewarded set.
      ++n;
      ++levels;
      const Value levelRecord = record["levels"][n];
      EXPECT_EQ(level->shouldDisplayNotification(), !settingsCheck) << id << " level " << n;
      EXPECT_EQ(tasks.text(levelRecord["description"]).empty(), settingsCheck) << id << " level " << n;
      const auto& reward = level->getReward();
      EXPECT_EQ(reward == nullptr, unrewarded.count({id, n}) > 0) << id << " level " << n;
      // The keyed form is a group of the one "tech" reward; the id form is that reward itself.
      if (auto group = std::dynamic_pointer_cast<kelmora::GroupAchievementReward>(reward)) {
        // Two conditions make the keyed form: a single member, and that member a tech reward. Any
        // other group is counted under a name that the expected totals do not contain, so it fails
        // there.
        const bool oneTech = group->getMembers().size() == 1 &&
                             std::dynamic_pointer_cast<korvane::TechReward>(group->getMembers()[0]) != nullptr;
        ++rewards[oneTech ? "keyed tech" : "other group"];
      } else if (std::dynamic_pointer_cast<korvane::TechReward>(reward)) {
        ++rewards["tech"];
      } else if (std::dynamic_pointer_cast<korvane::ResourceReward>(reward)) {
        ++rewards["resource"];
      } else if (reward) {
        ++rewards["other"];
      }
      tasks.walk(levelRecord["task"]);
    }
    const Value requirement = record["requirement"];
    if (!requirement.isNil()) ++requirementKinds[requirement["id"].asString("?")];
    // Members of a group are counted apart from the groups themselves, so the kinds above count
    // each quest that has a requirement once.
    eachEntry(requirement["requirements"], [&](const Value& m) { ++groupMembers[m["id"].asString("?")]; });
  }

  // 56 quests, of which 53 have one level and three have 2, 3 and 2: 53 and 7 make 60.
  EXPECT_EQ(levels, 60);
  // 37, 17 and 1 make 55 rewards, which are the 60 levels less the five listed as unrewarded.
  EXPECT_EQ(rewards, (Counts{{"keyed tech", 37}, {"tech", 17}, {"resource", 1}}));
  // These add up to 55, one for each of the 56 quests except the first, which has no requirement.
  EXPECT_EQ(requirementKinds, (Counts{{"completed_quests", 39}, {"tech", 10}, {"group", 3}, {"map_objects_discovered", 1},
                                      {"mission_tech", 1}, {"num_buildings_constructed", 1}}));
  // Three groups of two members each: one discovery and one completed quest.
  EXPECT_EQ(groupMembers, (Counts{{"map_objects_discovered", 3}, {"completed_quests", 3}}));
  EXPECT_EQ(tasks.kinds, (Counts{{"speech_popup", 98}, {"sequence", 58}, {"wait_for_event", 49}, {"building", 31},
                                 {"have_building", 23}, {"touch_element", 9}, {"watch_cutscene", 4}, {"group", 3},
                                 {"ship_reached_health", 3}, {"dummy_task", 2}, {"launch_expedition", 2},
                                 {"reach_campaign_level", 2}, {"unlock_tech", 2}, {"warp_in_enemy", 2},
                                 {"build_roads", 1}, {"defeat_hive", 1}, {"select_ship_name", 1}, {"send_gift", 1}}));
  EXPECT_EQ(tasks.tutorials, 105);
  EXPECT_EQ(tasks.sides, (Counts{{"left", 217}, {"right", 129}}));
  EXPECT_EQ(tasks.confirms, 53);
  // The speakers add up to 346, the same as 217 lines on the left and 129 on the right, since each
  // line adds one to both tallies. A change to one line's text leaves these totals alone; an added
  // line changes both.
  EXPECT_EQ(tasks.speakers, (Counts{{"Captain", 70}, {"Engineer", 68}, {"Scientist", 64}, {"Info", 63}, {"Worker", 24},
                                    {"Engineer2", 21}, {"Worker2", 16}, {"Cook", 16}, {"Pirate", 2}, {"Merchant", 2}}));
  // Titles, descriptions and spoken lines together, each key counted once however often it is
  // used.
  EXPECT_EQ(keys.size(), 458u);
  int sharedTitles = 0;
  for (const auto& [key, uses] : titleKeyUses) {
    EXPECT_LE(uses, 2) << key;
    if (uses == 2) ++sharedTitles;
  }
  // 55 quests have a title. Two keys serve two quests each, so there are 53 different title keys.
  // A third use of one key fails in the loop above.
  EXPECT_EQ(sharedTitles, 2) << "title keys that serve two quests";
  EXPECT_EQ(icons.size(), 37u);

  // The settings that gate features on a quest name quests of this set.
  const std::set<std::string> ids(currentSetIds().begin(), currentSetIds().end());
  // A setting that is absent or misspelled gives a name that is not among the ids, so the count is
  // 0 and the test fails.
  EXPECT_EQ(ids.count(config()["tapjoy"]["start_after_quest"].asString("")), 1u) << "the advertising's quest";
  EXPECT_EQ(ids.count(config()["disabled_shop_items"]["disable_after"].asString("")), 1u) << "the shop's quest";
  // Leaves no quests behind in the shared engine for the tests that follow.
  engine.reset();
}

namespace {

// A quest set file as written, its texts not yet registered.
Value rawSet(const std::string& name) {
  // The texts stay in their raw form, a table under _T with the key first and the default text
  // second. The comparisons below rely on that form, as they look at the wording itself.
  return FileHandler::instance().readJsonFile((bundleRoot() / name).string(), FileHandler::PATH_TYPE::Absolute);
}

// A text form that does not depend on the order of a record's keys.
std::string canonical(const Value& v) {
  auto* t = v.tablePtr();
  if (!t) return json::encode(v);
  // If the list length equals the number of keys, the keys are just the positions, so the order is
  // part of the meaning and is kept. An empty table comes out as a list whichever of the two it
  // was meant to be.
  if (v.len() == t->count()) {
    std::string out = "[";
    eachEntry(v, [&](const Value& e) { out += canonical(e) + ","; });
    return out + "]";
  }
  std::vector<std::string> entries;
  t->forEach([&](const Value& key, const Value& value) { entries.push_back(json::encode(key) + ":" + canonical(value)); });
  // Sorting makes the written order of the keys irrelevant: a record with b before a and one with
  // a before b give the same text. The comma after the last entry does no harm, as the result is
  // compared and not parsed.
  std::sort(entries.begin(), entries.end());
  std::string out = "{";
  for (const auto& e : entries) out += e + ",";
  return out + "}";
}

// The records of an entry: the one record, or every version of a version list.
std::vector<Value> recordsOf(const Value& entry) {
  // Gives both forms of an entry as one list, so callers need no branch of their own. A quest that
  // is not in the set gives an empty list.
  std::vector<Value> out;
  if (entry[1].isTable()) {
    eachEntry(entry, [&](const Value& r) { out.push_back(r); });
  } else if (entry.isTable()) {
    out.push_back(entry);
  }
  return out;
}

// One record of a set: a quest, or the version `version` of a version list (0: a plain record).
// Nil when the set has no such record.
Value recordIn(const Value& set, const std::string& id, int version = 0) {
  const Value entry = set["achievements"][id];
  // Asking for a plain record where the set has a version list gives nil instead of picking a
  // version. The copy made through JSON shares nothing with the set, so a caller may change it
  // before comparing.
  if (version == 0) return entry[1].isTable() || entry.isNil() ? Value() : json::decode(json::encode(entry));
  for (const auto& r : recordsOf(entry)) {
    if (r["version"] == Value(version)) {
      Value copy = json::decode(json::encode(r));
      // The number is taken out of the copy, since otherwise no version could equal a plain
      // record, which carries none.
      copy.set("version", Value());
      return copy;
    }
  }
  return Value();
}

void eachText(const Value& v, const std::function<void(const std::string&, const Value&)>& f) {
  auto* t = v.tablePtr();
  if (!t) return;
  // A text ends the descent: its key and default wording are handed over and its inner table is
  // not walked. Values that are no tables are passed over, so the function can be called on
  // anything in a record.
  if (v["_T"].isTable()) return f(v["_T"][1].asString(""), v["_T"][2]);
  t->forEach([&](const Value&, const Value& member) { eachText(member, f); });
}

// The order is relied on below, where index 0 is used as set 1 and index 1 as set 2.
const char* kEarlierSets[] = {"config/quests.json", "config/quests/quests_2.json"};
const char* kCurrentSet = "config/quests/quests_release.json";

}  // namespace

// What the quest engine relies on in the two earlier sets: their settings, version lists numbered
// from 1 without gaps, and versions that agree on what the engine takes from every version it
// switches to; one root, every other quest behind one requirement; and the texts they share with
// the current set carry its default wording.
TEST_F(BundleCheck, EarlierQuestSetsAreWholeInThemselves) {
  const Value current = rawSet(kCurrentSet);
  std::map<std::string, Value> currentTexts;
  // A key used more than once in the current set keeps the first wording found, because emplace
  // does not replace an entry.
  eachText(current, [&](const std::string& key, const Value& text) { currentTexts.emplace(key, text); });
  for (const char* name : kEarlierSets) {
    SCOPED_TRACE(name);
    const Value set = rawSet(name);
    ASSERT_TRUE(set["achievements"].isTable());
    EXPECT_EQ(set["check_quests_timer"], Value(5));
    EXPECT_EQ(set["max_quests"], Value(15));
    set["achievements"].tablePtr()->forEach([&](const Value& idValue, const Value& entry) {
      const std::string id = idValue.asString("");
      const auto records = recordsOf(entry);
      if (entry[1].isTable()) {
        for (std::size_t i = 0; i < records.size(); ++i) {
          // The index counts from 0 and the versions from 1: the first record has to be version 1
          // and the second version 2. A gap, a repeat or a swapped pair fails here.
          EXPECT_EQ(records[i]["version"], Value(static_cast<double>(i + 1))) << id << ": versions 1, 2 (3) in order";
          EXPECT_EQ(records[i]["automatic_claim"].truthy(), records[0]["automatic_claim"].truthy()) << id;
          // Compared through the canonical text, so the order in which the ids are written does
          // not matter. When both versions lack them, the two sides are equal as well.
          EXPECT_EQ(canonical(records[i]["external_ids"]), canonical(records[0]["external_ids"])) << id;
        }
      } else {
        EXPECT_TRUE(entry["version"].isNil()) << id << ": a plain record carries no version";
      }
      for (const auto& r : records) {
        // Holds for every version: each record of the root lacks a requirement, and each record of
        // any other quest has one. A version that lost its requirement would become a second root.
        EXPECT_EQ(r["requirement"].isNil(), id == "mission_new_home") << id << ": the one root has no requirement";
      }
      // Set 1 is read first and keeps the first default of a key: a shared key's wording is the
      // current set's, except the one line the older beer quest words its own way.
      for (std::size_t i = 0; i < records.size(); ++i) {
        const bool ownWording = id == "mission_beer" && records[i]["version"] == Value(1);
        eachText(records[i], [&](const std::string& key, const Value& text) {
          auto shared = currentTexts.find(key);
          // Keys that the current set does not use may carry any wording.
          if (shared == currentTexts.end()) return;
          if (ownWording && key == "MISSION_BEER1_CONVERSATION_2") {
            // Demands a real difference: if the older line were brought into agreement with the
            // current one, the exception would have lost its purpose, and this check says so.
            EXPECT_NE(text, shared->second) << "the older beer quest's own line";
          } else {
            EXPECT_EQ(text, shared->second) << id << ": " << key;
          }
        });
      }
    });
  }
}

// The records of the earlier sets that equal records of another set, compared whole (key order
// aside), wherever both are in the bundle.
TEST_F(BundleCheck, EarlierQuestSetsShareTheirEqualRecords) {
  // The three sets have to outlive the list of pairs, which holds their addresses and not copies.
  const Value current = rawSet(kCurrentSet), first = rawSet(kEarlierSets[0]), second = rawSet(kEarlierSets[1]);
  struct Same {
    const Value* set;
    const char* id;
    int version;
    const Value* otherSet;
    const char* otherId;
    int otherVersion;
  };
  std::vector<Same> pairs;
  const char* sameInBoth[] = {
      "mission_veggie", "mission_power", "mission_water", "mission_dust", "mission_blocks", "mission_helpinghands",
      "mission_fruits", "mission_logistics", "mission_engineeringneeds", "mission_engineeringhousing",
      "mission_scienceneeds", "mission_messagehome", "mission_extraterrestrial_knowledge", "mission_sciencehousing",
      "mission_war", "mission_silicon", "mission_acid", "mission_copper", "mission_salvaging1", "mission_salvaging2",
      "mission_jumpdrive1", "mission_jumpdrive2", "mission_juice_factory", "mission_bakery", "mission_winery",
      "mission_restaurant", "mission_pizzeria", "mission_cable", "mission_electronics", "mission_battery_factory",
      "mission_car_factory", "mission_glass", "mission_computer", "mission_blaster_factory"};
  // Each of these quests is a plain record in both earlier sets, hence version 0 on both sides,
  // and gives two pairs.
  for (const char* id : sameInBoth) {
    pairs.push_back({&first, id, 0, &current, id, 0});
    pairs.push_back({&second, id, 0, &current, id, 0});
  }
  for (const char* id : {"mission_aliens", "mission_coffee_house", "missions_butchery"}) {
    // The newer version in either earlier set is the current record. Version 1 is compared between
    // the two earlier sets, as the current set no longer has it.
    pairs.push_back({&first, id, 2, &current, id, 0});
    pairs.push_back({&second, id, 2, &current, id, 0});
    pairs.push_back({&second, id, 1, &first, id, 1});
  }
  // What set 2 shares beyond the quests above, partly with set 1 and partly with the current set.
  // The ids need not agree: its mission_grains_1 is compared with the current mission_titanium.
  const Same setTwo[] = {
      {&second, "mission_new_home", 1, &first, "mission_new_home", 1},
      {&second, "mission_merchant", 2, &current, "mission_merchant", 0},
      {&second, "mission_friends_and_neighbours", 0, &current, "mission_friends_and_neighbours", 0},
      {&second, "mission_house1", 2, &current, "mission_house1", 0},
      {&second, "mission_house1_2", 1, &first, "mission_house1_2", 1},
      {&second, "mission_house1_2", 2, &current, "mission_house1_2", 0},
      {&second, "mission_grains_1", 0, &current, "mission_titanium", 0},
      {&second, "mission_expand", 0, &current, "mission_expand", 0},
      {&second, "mission_food_and_cells", 0, &current, "mission_food_and_cells", 0},
      {&second, "mission_back_in_action", 0, &current, "mission_back_in_action", 0},
      {&second, "mission_spacestation", 0, &current, "mission_spacestation", 0},
      {&second, "mission_beer", 1, &first, "mission_beer", 1},
      {&second, "mission_beer", 2, &current, "mission_beer", 0},
      {&second, "mission_roads", 0, &current, "mission_roads", 0},
      {&second, "mission_salvaging3", 0, &current, "mission_salvaging3", 0},
  };
  pairs.insert(pairs.end(), std::begin(setTwo), std::end(setTwo));
  // Tells the sets apart by address, which works because the pairs point at the three values
  // above.
  auto setName = [&](const Value* set) { return set == &first ? "set 1" : set == &second ? "set 2" : "current set"; };
  for (const auto& p : pairs) {
    const Value a = recordIn(*p.set, p.id, p.version), b = recordIn(*p.otherSet, p.otherId, p.otherVersion);
    // A pair with a record missing on either side is passed over without a failure, so an id
    // misspelled in the tables would go unnoticed here.
    if (a.isNil() || b.isNil()) continue;  // not in the bundle yet
    EXPECT_EQ(canonical(a), canonical(b)) << setName(p.set) << " " << p.id << " v" << p.version << " against "
                                          << setName(p.otherSet) << " " << p.otherId << " v" << p.otherVersion;
  }
  // What tells apart records that are not equal: set 1's beer quest only by its requirements and
  // one line, and set 2's first merchant only by its requirement.
  for (int version : {1, 2}) {
    Value a = recordIn(first, "mission_beer", version), b = recordIn(current, "mission_beer");
    if (a.isNil() || b.isNil()) continue;
    // The requirement is expected to differ, so it is removed from both copies; whatever else
    // differs then still fails.
    a.set("requirement", Value());
    b.set("requirement", Value());
    // Level 1, its first member task, the second spoken line. Setting the content of this line
    // changes the quest copy it was taken from, which the comparison below depends on.
    Value line = a["levels"][1]["task"]["tasks"][1]["data"][2];
    const Value text = line["content"];
    EXPECT_EQ(text["_T"][1], Value("MISSION_BEER1_CONVERSATION_2"));
    // Version 1 alone has its own wording, so its line is replaced before comparing. Version 2 is
    // compared as it stands and must already match.
    if (version == 1) line.set("content", b["levels"][1]["task"]["tasks"][1]["data"][2]["content"]);
    EXPECT_EQ(canonical(a), canonical(b)) << "set 1's beer quest, version " << version;
  }
  Value merchant1 = recordIn(first, "mission_merchant", 1), merchant2 = recordIn(second, "mission_merchant", 1);
  if (!merchant1.isNil() && !merchant2.isNil()) {
    EXPECT_EQ(json::encode(merchant1["requirement"]["quests"]), json::encode(Value::list({Value("mission_food_and_cells")})));
    EXPECT_EQ(json::encode(merchant2["requirement"]["quests"]), json::encode(Value::list({Value("mission_fusion_cells")})));
    // With the requirement of set 1 put in its place, the rest of the two records has to be equal.
    // The two checks above have already confirmed what each requirement names.
    merchant2.set("requirement", merchant1["requirement"]);
    EXPECT_EQ(canonical(merchant1), canonical(merchant2));
  }
}

// The sizes of the three sets, once the current set holds every quest the earlier sets build on.
TEST_F(BundleCheck, EarlierQuestSetsHaveTheirQuestsVersionsAndLevels) {
  const Value current = rawSet(kCurrentSet);
  // The number is the size of the full current set. Below it the totals would fail for quests left
  // out on purpose, so the test is skipped and not failed.
  if (!current["achievements"].tablePtr() || current["achievements"].tablePtr()->count() < 56)
    GTEST_SKIP() << "the current set does not hold all its quests yet, so the earlier sets leave out what builds on them";
  struct Totals {
    const char* file;
    std::size_t ids, lists, records, levels;
  };
  // The columns are tied together. Set 1 has 51 ids and 9 version lists, which leaves 42 plain
  // records; with two versions in each list that makes 60 records. The current set has no lists,
  // so its ids and records are both 56.
  const Totals expected[] = {
      {kEarlierSets[0], 51, 9, 60, 72}, {kEarlierSets[1], 55, 8, 64, 70}, {kCurrentSet, 56, 0, 56, 60}};
  for (const auto& t : expected) {
    SCOPED_TRACE(t.file);
    const Value set = rawSet(t.file);
    std::size_t ids = 0, lists = 0, records = 0, levels = 0;
    set["achievements"].tablePtr()->forEach([&](const Value&, const Value& entry) {
      ++ids;
      if (entry[1].isTable()) ++lists;
      for (const auto& r : recordsOf(entry)) {
        ++records;
        // Every version adds its own levels, so a quest with two versions of one level each counts
        // as two.
        levels += r["levels"].len();
      }
    });
    EXPECT_EQ(ids, t.ids);
    EXPECT_EQ(lists, t.lists);
    EXPECT_EQ(records, t.records);
    EXPECT_EQ(levels, t.levels);
  }
}
