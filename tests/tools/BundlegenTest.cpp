/*
 * Runs the bundle generator as a separate program on small manifests and checks the files it
 * leaves on disk. A test writes a manifest, and a catalogue where one is needed, into a temporary
 * folder of its own, then passes the manifest, an output folder and a font path through the shell.
 * It reads the output back as raw bytes, decoded JSON or decoded pixels. The exit status is
 * asserted first, since the later checks mean nothing after a failed run.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/core/Json.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace fs = std::filesystem;
using kelmora::Value;

namespace {
// Reads in binary mode so that the bytes and the size stay exact. A file that cannot be opened
// gives an empty string, on which substr(0, 4) compares unequal and substr(1, 3) throws
// std::out_of_range; GoogleTest reports either as a failure.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
}  // namespace

TEST(Bundlegen, WritesImagesAtlasesAndSounds) {
  // The process id keeps test processes that run at the same time out of each other's folders; the
  // removal below clears what an earlier process with the same id may have left.
  fs::path dir = fs::temp_directory_path() / ("bundlegen_test_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the generator reads it.
  std::ofstream(dir / "manifest.json") << R"({
    "images": [{"file": "a/pic.png", "w": 32, "h": 16, "color": "ff0000"}],
    "atlases": [{"file": "ui/ui_1.atlas", "image": "ui/ui_1.png", "scale": 2,
                 "frames": [{"name": "button.png", "w": 40, "h": 20}, {"name": "icon.png", "w": 10, "h": 30}]}],
    "sounds": [{"file": "sounds/click.wav", "seconds": 0.1, "hz": 880}]
  })";
  std::string cmd = std::string(KEL_BUNDLEGEN) + " " + (dir / "manifest.json").string() + " " + (dir / "out").string() +
                    " /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf > /dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);

  // A PNG begins with one non-text byte and then the letters "PNG", hence the start at 1.
  EXPECT_EQ(slurp(dir / "out/a/pic.png").substr(1, 3), "PNG");
  std::string wav = slurp(dir / "out/sounds/click.wav");
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  // 44 bytes of header, then 0.1 s at 22050 samples a second, which is 2205 samples of two bytes:
  // 4454 bytes in all.
  EXPECT_EQ(wav.size(), 44u + 2205u * 2u);

  Value atlas = kelmora::json::decode(slurp(dir / "out/ui/ui_1.atlas"));
  ASSERT_TRUE(atlas.isTable());
  EXPECT_EQ(atlas.path("meta.image"), Value("ui/ui_1.png"));
  EXPECT_EQ(atlas.path("meta.scale"), Value(2));
  Value button = atlas["frames"]["button.png"];
  Value icon = atlas["frames"]["icon.png"];
  EXPECT_EQ(button.path("frame.w"), Value(40));
  EXPECT_EQ(icon.path("frame.x"), Value(41)) << "frames are packed side by side, one pixel apart";
  // The width counts one pixel after the last frame too: 40 + 1 + 10 + 1 = 52. The height is that
  // of the taller frame, 30.
  EXPECT_EQ(atlas.path("meta.size.w"), Value(52));
  EXPECT_EQ(atlas.path("meta.size.h"), Value(30));
  EXPECT_EQ(slurp(dir / "out/ui/ui_1.png").substr(1, 3), "PNG");
  fs::remove_all(dir);
}

TEST(Bundlegen, LaysOutATileSheetOfNumberedTiles) {
  fs::path dir = fs::temp_directory_path() / ("bundlegen_sheet_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "manifest.json") << R"({"tile_sheets": [
    {"file": "general/roads.png", "columns": 16, "rows": 2, "w": 32, "h": 24, "color": "8a7350", "diamond": true}]})";
  std::string cmd = std::string(KEL_BUNDLEGEN) + " " + (dir / "manifest.json").string() + " " + (dir / "out").string() +
                    " /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf > /dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::string png = slurp(dir / "out/general/roads.png");
  // The width is stored in bytes 16 to 19 and the height in bytes 20 to 23, so both must be
  // present before be32 indexes them.
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  // PNG numbers have their highest byte first. The casts keep a byte of 128 or more from turning
  // negative before the shift. A width of 512 is stored as 0, 0, 2, 0 and comes out as 2 << 8.
  auto be32 = [&](std::size_t at) {
    return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
           (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
  };
  EXPECT_EQ(be32(16), 16u * 32u) << "the header's width: 16 tiles across";
  EXPECT_EQ(be32(20), 2u * 24u) << "two rows";
  fs::remove_all(dir);
}

TEST(Bundlegen, DrawsAnIconForEveryItemOfTheCatalogue) {
  fs::path dir = fs::temp_directory_path() / ("bundlegen_items_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "config");
  std::ofstream(dir / "manifest.json") << R"({"item_icons": {"catalogue": "config/items.json", "w": 24, "h": 24}})";
  // The texture is also the path of the picture to write. "sun" has none, and the run must still
  // succeed with it in the catalogue.
  std::ofstream(dir / "config/items.json") << R"({
    "wheat": {"texture": "ui/resources/resource_weat.png", "color": [245, 218, 158]},
    "car": {"texture": "ui/resources/resource_transport.png"},
    "sun": {"category": "global"}
  })";
  std::string cmd = std::string(KEL_BUNDLEGEN) + " " + (dir / "manifest.json").string() + " " + (dir / "out").string() +
                    " /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf > /dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(slurp(dir / "out/ui/resources/resource_weat.png").substr(1, 3), "PNG");
  EXPECT_EQ(slurp(dir / "out/ui/resources/resource_transport.png").substr(1, 3), "PNG") << "no colour: grey";
  fs::remove_all(dir);
}

TEST(Bundlegen, MakesOneToneForEveryFileOfTheSoundTable) {
  fs::path dir = fs::temp_directory_path() / ("bundlegen_audio_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "config");
  std::ofstream(dir / "manifest.json")
      << R"({"audio_table": {"table": "config/audio.json", "music_seconds": 0.5, "sound_seconds": 0.1}})";
  // Two of the sounds name the same file and "nameless" names none, so the four entries come down
  // to two files to write.
  std::ofstream(dir / "config/audio.json") << R"({
    "music": {"main_music": {"filename": "sfx/music/theme.ogg", "volume": 0.5, "loop": true}},
    "sounds": {
      "ship_explosion": {"filename": "sfx/sounds/space/ship explosion.ogg", "volume": 0.7},
      "station_mini_explosion": {"filename": "sfx/sounds/space/ship explosion.ogg", "volume": 0.55},
      "nameless": {"volume": 1}
    }
  })";
  // The output goes to a file here, because the test reads the number of files the generator
  // reports.
  std::string cmd = std::string(KEL_BUNDLEGEN) + " " + (dir / "manifest.json").string() + " " + (dir / "out").string() +
                    " /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf > " + (dir / "log.txt").string();
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::string music = slurp(dir / "out/sfx/music/theme.ogg");
  // The tone is WAV data although the table's file name ends in .ogg; the name is kept as the
  // table gives it.
  EXPECT_EQ(music.substr(0, 4), "RIFF");
  // Half a second from "music_seconds" is 11025 samples of two bytes; the sound below uses
  // "sound_seconds", 0.1 s, for its 2205.
  EXPECT_EQ(music.size(), 44u + 11025u * 2u);
  std::string shared = slurp(dir / "out/sfx/sounds/space/ship explosion.ogg");
  EXPECT_EQ(shared.size(), 44u + 2205u * 2u) << "the blank stays in the file name";
  EXPECT_NE(slurp(dir / "log.txt").find("2 files"), std::string::npos) << "a shared file is written once";
  fs::remove_all(dir);
}

TEST(Bundlegen, WritesASkeletonForEveryBuildingSkeletonTheBundleLacks) {
  fs::path dir = fs::temp_directory_path() / ("bundlegen_skeletons_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "config");
  fs::create_directories(dir / "shipped");
  // Stands for a skeleton the bundle already has: it lies beside the manifest, under the same
  // relative path that the "ship" record names.
  std::ofstream(dir / "shipped/real.json") << "{}";
  // The records differ in what decides the animations: two skeletons in one building, a mine with
  // a slot name of its own, two variations that share a file, a wonder, a skeleton already
  // present, and a road without rotations.
  std::ofstream(dir / "config/buildings.json") << R"({
    "farm": {"type": "production", "rotations": [{"size": [4, 4], "layers": [
      {"name": "foundation", "texture": "slab.png", "size": [467, 351]},
      {"spine": {"file": "b/farm/farm.json"}},
      {"spine": {"file": "b/farm/bot.json", "animations": {"idle": "charging"}}}]}]},
    "mine": {"type": "production", "mine": true, "rotations": [
      {"size": [3, 3], "construction_shader": {"building_slot": "mask_mine"}, "layers": [{"spine": {"file": "b/mine.json"}}]}]},
    "house": {"type": "residence", "variations": [
      {"rotations": [{"size": [3, 3], "layers": [{"spine": {"file": "b/house.json", "animations": {"idle": "idle_lvl_1_1"}}}]}]},
      {"rotations": [{"size": [3, 3], "layers": [{"spine": {"file": "b/house.json", "animations": {"idle": "idle_lvl_1_2"}}}]}]}]},
    "wonder": {"type": "wonder", "rotations": [{"size": [14, 14], "layers": [{"spine": {"file": "b/wonder.json"}}]}]},
    "ship": {"rotations": [{"size": [4, 4], "layers": [{"spine": {"file": "shipped/real.json"}}]}]},
    "road": {"type": "road"}
  })";
  // The atlas is also declared in the usual way with a frame of its own, so that the test can tell
  // whether adding the skeletons' pictures keeps the frames already there.
  std::ofstream(dir / "manifest.json") << R"({
    "atlases": [{"file": "buildings_1.atlas", "image": "buildings_1.png", "frames": [{"name": "first.png", "w": 8, "h": 8}]}],
    "building_skeletons": {"catalogue": "config/buildings.json", "atlas": "buildings_1.atlas"}
  })";
  std::string cmd = std::string(KEL_BUNDLEGEN) + " " + (dir / "manifest.json").string() + " " + (dir / "out").string() +
                    " /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf > /dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);

  // Collects the names into a sorted set, so the comparisons do not depend on the order in which
  // the table is walked. A document without an animations table gives an empty set.
  auto animations = [&](const char* file) {
    std::set<std::string> names;
    Value doc = kelmora::json::decode(slurp(dir / "out" / file));
    if (auto t = doc["animations"].tablePtr()) t->forEach([&](const Value& k, const Value&) { names.insert(k.toString()); });
    return names;
  };
  using Names = std::set<std::string>;
  // The texture-only foundation layer comes first in the record, yet farm.json, the first layer
  // with a skeleton, gets the building's full set.
  EXPECT_EQ(animations("b/farm/farm.json"), (Names{"construction", "idle", "location", "placing", "work"}));
  EXPECT_EQ(animations("b/farm/bot.json"), (Names{"charging", "idle"})) << "a second layer keeps to its own";
  EXPECT_EQ(animations("b/mine.json"), (Names{"construction", "idle", "location", "work"})) << "mines are never placing";
  // Both variations point at one file, so their idles must be gathered into it; writing the file
  // once per variation would lose one of the two. A residence has no "work".
  EXPECT_EQ(animations("b/house.json"), (Names{"construction", "idle", "idle_lvl_1_1", "idle_lvl_1_2", "location", "placing"}));
  Names wonder = animations("b/wonder.json");
  EXPECT_TRUE(wonder.count("stage_00") && wonder.count("stage_10") && wonder.count("work") == 0);
  EXPECT_FALSE(fs::exists(dir / "out/shipped/real.json")) << "a shipped skeleton is left alone";

  Value farm = kelmora::json::decode(slurp(dir / "out/b/farm/farm.json"));
  // The 4 x 4 footprint gives a width of 512.
  EXPECT_EQ(farm.path("skeleton.width"), Value(8 * 64)) << "sized to the footprint";
  // Lists in a Value count from 1, so this is the first slot. It is called "building" unless the
  // record's construction_shader names another, as the mine's does below.
  EXPECT_EQ(farm["slots"][1]["name"], Value("building"));
  EXPECT_EQ(farm["slots"][1]["attachment"], Value("b/farm/farm_building"));
  Value mine = kelmora::json::decode(slurp(dir / "out/b/mine.json"));
  EXPECT_EQ(mine["slots"][1]["name"], Value("mask_mine"));

  Value atlas = kelmora::json::decode(slurp(dir / "out/buildings_1.atlas"));
  EXPECT_TRUE(atlas["frames"]["first.png"].isTable());
  // A picture is named after its skeleton: the path without .json, an underscore, then the slot.
  // The atlas frame adds .png, so b/farm/farm.json with the slot "building" gives this name.
  EXPECT_TRUE(atlas["frames"]["b/farm/farm_building.png"].isTable());
  EXPECT_TRUE(atlas["frames"]["b/mine_mask_mine.png"].isTable());
  fs::remove_all(dir);
}

TEST(Bundlegen, ShipSkeletonsHaveTheSlotsAndAnimationsTheBattleAndTheCatalogueName) {
  fs::path dir = fs::temp_directory_path() / ("bundlegen_ships_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "manifest.json") << R"({"ship_skeletons": [
    {"file": "spacecrafts/ship.json", "kind": "hull"},
    {"file": "spacecrafts/pirate_ships.json", "kind": "hull", "look": "pirate"},
    {"file": "spacecrafts/thrusters.json", "kind": "thrusters"}]})";
  std::string cmd = std::string(KEL_BUNDLEGEN) + " " + (dir / "manifest.json").string() + " " + (dir / "out").string() +
                    " /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf > /dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  // Gives the keys of a table as a set, empty when the value is not a table.
  auto names = [](const Value& table) {
    std::set<std::string> out;
    if (auto t = table.tablePtr()) t->forEach([&](const Value& k, const Value&) { out.insert(k.toString()); });
    return out;
  };
  for (const char* file : {"ship.json", "pirate_ships.json"}) {
    Value doc = kelmora::json::decode(slurp(dir / "out/spacecrafts" / file));
    ASSERT_TRUE(doc.isTable()) << file;
    std::set<std::string> slots;
    // List indexes run from 1 to len() inclusive.
    for (std::size_t i = 1; i <= doc["slots"].len(); ++i) slots.insert(doc["slots"][static_cast<int>(i)]["name"].asString());
    for (const char* slot : {"ship_colour", "thrusters", "slot_1"}) EXPECT_TRUE(slots.count(slot)) << file << " " << slot;
    const auto animations = names(doc["animations"]);
    // The hulls are checked for the names they must have and may have more; the thrusters at the
    // end are compared as an exact set.
    for (const char* a : {"warp_in", "appear", "warp_out", "hit", "hide", "idle", "player_glow_none", "player_glow_station"}) {
      EXPECT_TRUE(animations.count(a)) << file << " " << a;
    }
    // Builds ship_01_switch to ship_05_switch and the matching glow names.
    for (int c = 1; c <= 5; ++c) {
      EXPECT_TRUE(animations.count("ship_0" + std::to_string(c) + "_switch")) << file << " " << c;
      EXPECT_TRUE(animations.count("player_glow_ship_0" + std::to_string(c))) << file << " " << c;
    }
    // Every attachment's image was written.
    doc["skins"]["default"].tablePtr()->forEach([&](const Value& slot, const Value& attachments) {
      // The skin maps a slot to its attachments, and an attachment to a region whose name is the
      // picture's path under the output folder, without .png.
      attachments.tablePtr()->forEach([&](const Value&, const Value& region) {
        EXPECT_EQ(slurp(dir / "out" / (region["name"].asString() + ".png")).substr(1, 3), "PNG") << slot.toString();
      });
    });
  }
  Value thrusters = kelmora::json::decode(slurp(dir / "out/spacecrafts/thrusters.json"));
  EXPECT_EQ(names(thrusters["animations"]), (std::set<std::string>{"fly_100", "fly_50", "idle", "idle_space_map"}));
  fs::remove_all(dir);
}

TEST(Bundlegen, DrawsTheSpaceBackdropsPicturesTheSameEveryRun) {
  fs::path dir = fs::temp_directory_path() / ("bundlegen_space_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "manifest.json") << R"({"images": [
    {"file": "stars.png", "shape": "stars", "w": 200, "h": 100, "color": "e0e8ff"},
    {"file": "sky.png", "shape": "sky", "w": 64, "h": 64, "color": "0a1024"},
    {"file": "haze.png", "shape": "haze", "w": 120, "h": 80, "color": "503070"},
    {"file": "rock.png", "shape": "rock", "w": 90, "h": 40, "color": "806040"}]})";
  // The same manifest is run into two output folders, so the files can be compared byte for byte.
  auto run = [&](const char* out) {
    std::string cmd = std::string(KEL_BUNDLEGEN) + " " + (dir / "manifest.json").string() + " " + (dir / out).string() +
                      " /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf > /dev/null";
    return std::system(cmd.c_str());
  };
  ASSERT_EQ(run("a"), 0);
  ASSERT_EQ(run("b"), 0);
  // The first three fields count pixels; corner and centre are the alpha values of single pixels,
  // from 0 to 255.
  struct Alphas {
    int transparent = 0, seeThrough = 0, opaque = 0, corner = 0, centre = 0;
  };
  // Compares the two runs' files, then sums up the alpha channel of the first.
  auto alphas = [&](const char* file) {
    const std::string png = slurp(dir / "a" / file);
    EXPECT_EQ(png, slurp(dir / "b" / file)) << file << " is drawn from its name's seed";
    int w = 0, h = 0, n = 0;
    // The last argument asks for four channels whatever the file holds, so a pixel takes four
    // bytes and its alpha is the fourth; n receives the file's own channel count and is not used.
    unsigned char* px = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(png.data()), static_cast<int>(png.size()), &w, &h, &n, 4);
    Alphas a;
    if (!px) {
      // An ASSERT cannot be used here, since it returns without a value. The zeros returned
      // instead make the checks on the counts fail as well.
      ADD_FAILURE() << file << " does not decode";
      return a;
    }
    for (int i = 0; i < w * h; ++i) {
      // 0 counts as transparent, 255 as opaque and 1 to 254 as see-through.
      const int alpha = px[i * 4 + 3];
      (alpha == 0 ? a.transparent : alpha == 255 ? a.opaque : a.seeThrough)++;
    }
    a.corner = px[3];
    // Row h / 2, column w / 2. In the 64 x 64 sky this is pixel 32 * 64 + 32 = 2080, whose alpha
    // lies at byte 8323.
    a.centre = px[((h / 2) * w + w / 2) * 4 + 3];
    stbi_image_free(px);
    return a;
  };
  const Alphas stars = alphas("stars.png");
  // The picture has 200 * 100 = 20000 pixels, so together with the next check between 21 and 1818
  // of them may be lit.
  EXPECT_GT(stars.transparent, 10 * (stars.opaque + stars.seeThrough)) << "dots on transparency";
  EXPECT_GT(stars.opaque + stars.seeThrough, 20);
  const Alphas sky = alphas("sky.png");
  EXPECT_EQ(sky.opaque, 64 * 64) << "the sky covers what lies behind it";
  const Alphas haze = alphas("haze.png");
  // A clear corner and a tinted centre show that the cloud fades out before the picture's edge.
  EXPECT_EQ(haze.corner, 0);
  EXPECT_EQ(haze.opaque, 0) << "a cloud is see-through everywhere";
  EXPECT_GT(haze.centre, 0);
  const Alphas rock = alphas("rock.png");
  // Unlike the haze, the rock must be solid in the middle while its corner stays clear.
  EXPECT_EQ(rock.corner, 0);
  EXPECT_EQ(rock.centre, 255);
  fs::remove_all(dir);
}
