// The bundle check: every file of the built bundle is read through the reader the game reads it
// with, and a reader's warning or error line fails the check. A file of a kind no reader takes
// fails it too, so every new kind of data file brings its reader here.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/core/config/CampaignLevelCheck.h"
#include "game/core/config/GameConfig.h"
#include "game/ui/hud/DialogBox.h"
#include "kelmora/render/animation/AnimationService.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/map/TileGrid.h"
#include "kelmora/render/particles/ParticlePlugin.h"
#include "kelmora/render/shaders/BundleShaders.h"
#include "kelmora/render/system/DeckService.h"
#include "kelmora/render/system/DeckServiceSkeletons.h"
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

fs::path bundleRoot() {
  const char* bin = std::getenv("KEL_BINARY_DIR");
  return fs::path(bin ? bin : "build") / "resources/Bundle";
}

// The bundle name of a file: its path under the bundle folder.
std::string nameOf(const fs::path& file) { return fs::relative(file, bundleRoot()).generic_string(); }

// Every warning and error line logged while it is alive, through coreLog or a framework logger.
class Complaints {
 public:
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
    return std::exchange(lines_, {});
  }

 private:
  int id_ = 0;
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

Value buildingCatalogue() {
  return FileHandler::instance().readJsonFile((bundleRoot() / "config/buildings.json").string(),
                                              FileHandler::PATH_TYPE::Absolute);
}

void eachEntry(const Value& list, const std::function<void(const Value&)>& f) {
  for (std::size_t i = 1; i <= list.len(); ++i) f(list[static_cast<int>(i)]);
}

enum class Kind { Configuration, Json, Atlas, Skeleton, FrameAnimations, TileMap, Particles, Image, Font, Sound, Shader };

// Which reader a bundle file goes to; none for a kind the game has no reader of.
std::optional<Kind> kindOf(const fs::path& file) {
  const std::string name = nameOf(file);
  const std::string ext = file.extension().string();
  if (ext == ".png") return Kind::Image;
  if (ext == ".ttf") return Kind::Font;
  if (ext == ".ogg") return Kind::Sound;
  if (ext == ".pex" || ext == ".plist") return Kind::Particles;
  if (ext == ".atlas") return Kind::Atlas;
  if (ext == ".vsh" || ext == ".fsh") return Kind::Shader;
  if (ext != ".json") return std::nullopt;
  if (name.rfind("config/", 0) == 0) return Kind::Configuration;
  if (name.rfind("maps/", 0) == 0) return Kind::TileMap;
  Value doc = FileHandler::instance().readJsonFile(file.string(), FileHandler::PATH_TYPE::Absolute);
  if (doc["skeleton"].isTable() || doc["bones"].isTable()) return Kind::Skeleton;
  if (doc[1]["animation"].isTable()) return Kind::FrameAnimations;
  return Kind::Json;
}

class BundleCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(bundleRoot())) GTEST_SKIP() << "no built bundle at " << bundleRoot();
    ASSERT_TRUE(platform::gfx::Window::get().open("bundle check", 320, 240));
    Value game = config()["game"];
    if (!game.isTable()) {
      game = Value::table();
      config().set("game", game);
    }
    game.set("bundle_path", bundleRoot().string() + "/");
    DeckService::instance().initService();
  }

  // Reads every bundle file of the kind and fails on each complaint, naming the file.
  void check(Kind kind, const std::function<void(const fs::path&)>& read) {
    int seen = 0;
    for (const auto& entry : fs::recursive_directory_iterator(bundleRoot())) {
      if (!entry.is_regular_file() || kindOf(entry.path()) != kind) continue;
      complaints.take();
      read(entry.path());
      for (const auto& line : complaints.take()) ADD_FAILURE() << nameOf(entry.path()) << ": " << line;
      ++seen;
    }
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
  korvane::loadGameConfiguration(bundleRoot().string() + "/");
  for (const auto& line : complaints.take()) ADD_FAILURE() << "game configuration: " << line;
  check(Kind::Configuration, [](const fs::path& file) {
    EXPECT_TRUE(FileHandler::instance().readJsonFile(file.string(), FileHandler::PATH_TYPE::Absolute).isTable())
        << nameOf(file);
  });
}

// The campaign content as the game loads it (`ships` comes after `space_map`) against the ship and
// part catalogues and the dialogue box's speakers: every finding of the data check fails it.
TEST_F(BundleCheck, CampaignLevels) {
  korvane::loadGameConfiguration(bundleRoot().string() + "/");
  std::vector<std::string> actors;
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
    fs::path stem = fs::path(nameOf(file)).replace_extension();
    auto program = kelmora::shaders::bundleProgram(stem.string() + ".vsh", stem.string() + ".fsh");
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
  check(Kind::Skeleton, [&](const fs::path& file) {
    EXPECT_TRUE(DeckService::instance().skeletons().spineSkeleton(nameOf(file), layer)) << nameOf(file);
  });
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
    std::vector<std::string> wanted = {"idle"};
    if (!type.empty() && type != "road") wanted.insert(wanted.end(), {"construction", "location"});
    if (type == "production") wanted.push_back("work");
    if (type == "wonder") wanted.insert(wanted.end(), {"stage_00", "stage_05", "stage_10"});
    if (record["shop_animation"].truthy()) wanted.push_back("shop");
    std::vector<Value> rotations;
    const Value variations = record["variations"];
    if (variations.isTable()) {
      eachEntry(variations, [&](const Value& v) { eachEntry(v["rotations"], [&](const Value& r) { rotations.push_back(r); }); });
    } else {
      eachEntry(record["rotations"], [&](const Value& r) { rotations.push_back(r); });
    }
    for (const Value& rotation : rotations) {
      const Value layers = rotation["layers"];
      bool first = true;
      eachEntry(layers, [&](const Value& layer) {
        const Value spine = layer["spine"];
        if (!spine.isTable()) return;
        const std::string file = spine["file"].asString("");
        Value doc = FileHandler::instance().readJsonFile((bundleRoot() / file).string(), FileHandler::PATH_TYPE::Absolute);
        ASSERT_TRUE(doc.isTable()) << id.toString() << ": " << file;
        std::vector<std::string> names = first ? wanted : std::vector<std::string>{};
        if (auto mapped = spine["animations"].tablePtr()) {
          mapped->forEach([&](const Value&, const Value& name) { names.push_back(name.asString("")); });
        }
        for (const auto& name : names) EXPECT_TRUE(doc["animations"][name].isTable()) << file << " lacks " << name;
        if (first && !type.empty() && type != "road") {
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
  EXPECT_GT(checked, 60);
}

// Every image a building record names, the shop icon of a road and each layer's texture, is in the
// bundle: a missing one draws nothing and logs a warning each time the shop or the map asks.
TEST_F(BundleCheck, BuildingImagesAreInTheBundle) {
  Value catalogue = buildingCatalogue();
  ASSERT_TRUE(catalogue.isTable());
  auto expectImage = [](const Value& id, const Value& file) {
    if (!file.isString()) return;
    EXPECT_TRUE(fs::is_regular_file(bundleRoot() / file.asString())) << id.toString() << " names " << file.asString();
  };
  catalogue.tablePtr()->forEach([&](const Value& id, const Value& record) {
    expectImage(id, record["icon"]);
    auto eachLayer = [&](const Value& rotation) { eachEntry(rotation["layers"], [&](const Value& l) { expectImage(id, l["texture"]); }); };
    eachEntry(record["rotations"], eachLayer);
    eachEntry(record["variations"], [&](const Value& v) { eachEntry(v["rotations"], eachLayer); });
  });
}

TEST_F(BundleCheck, FrameAnimations) {
  check(Kind::FrameAnimations, [](const fs::path& file) {
    AnimationService::instance().load(nameOf(file));
    EXPECT_FALSE(AnimationService::instance().getAnimations(nameOf(file)).empty()) << nameOf(file);
  });
}

TEST_F(BundleCheck, TileMaps) {
  auto layer = std::make_shared<platform::gfx::Layer>();
  check(Kind::TileMap, [&](const fs::path& file) {
    auto grid = std::make_shared<TileGrid>(layer);
    Value doc = FileHandler::instance().readJsonFile(file.string(), FileHandler::PATH_TYPE::Absolute);
    grid->load(std::make_shared<platform::gfx::Prop>(), doc, nameOf(file.parent_path()) + "/", {});
  });
}

TEST_F(BundleCheck, ParticleEffects) {
  check(Kind::Particles, [](const fs::path& file) {
    auto effect = particles::ParticlePlugin::load(file.string());
    EXPECT_TRUE(effect && effect->valid()) << nameOf(file);
  });
}

TEST_F(BundleCheck, Images) {
  check(Kind::Image, [](const fs::path& file) { EXPECT_TRUE(platform::gfx::Texture::fromFile(file.string())) << nameOf(file); });
}

TEST_F(BundleCheck, Fonts) {
  check(Kind::Font, [](const fs::path& file) { EXPECT_TRUE(platform::gfx::Font::open(file.string(), 16)) << nameOf(file); });
}

TEST_F(BundleCheck, Sounds) {
  check(Kind::Sound, [](const fs::path& file) { EXPECT_TRUE(platform::audio().load(file.string(), false)) << nameOf(file); });
}
