// Fuzzes reading a save document the way the game does: the stored text from key-value storage,
// its checksum check, Base64, JSON, then the deserializer (and writing the result back). A text
// that decodes to a record is then restored into a colony through the sync controller, on the
// shipped catalogue and map, with the game's saved classes, and the colony is saved again: unknown
// class ids, wrong types and numbers out of range in any record must give a log line, not a crash.
//
// Input: the first byte chooses the case (bit 0: the sidecar matches, so the payload gets past
// the check; bit 1: the document is Base64; bit 2: a pending checksum is left as an interrupted
// write would), the rest is the stored text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "game/core/config/GameConfig.h"
#include "game/core/CoreClasses.h"
#include "game/root/GameController.h"
#include "game/core/Player.h"
#include "game/root/SyncController.h"
#include "game/colony/ColonyClasses.h"
#include "game/colony/MapController.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/serialization/Deserializer.h"
#include "kelmora/foundation/serialization/Serializable.h"
#include "kelmora/foundation/serialization/Serializer.h"
#include "kelmora/foundation/tools/FileHandler.h"
#include "kelmora/render/system/DeckService.h"
#include "platform/core/Clock.h"
#include "platform/core/Json.h"
#include "platform/core/Random.h"
#include "platform/os/Documents.h"
#include "platform/os/KeyValueStore.h"

using namespace kelmora;

namespace {

// A saved class that reads its record the defensive way every saved class must.
class Part : public Object, public Serializable {
  KEL_CLASS(Part, "fuzz.Part", Object)
 public:
  Value serialize() override { return Value::record({{"hp", hp}, {"name", name}, {"children", children}}); }
  void deserialize(const Value& data, const Value&) override {
    hp = data["hp"].asNumber(0);
    name = data["name"].asString("");
    children = data["children"].isTable() ? data["children"] : Value::table();
  }
  double hp = 0;
  std::string name;
  Value children = Value::table();
};

class Root : public Part {
  KEL_CLASS(Root, "fuzz.Root", Part)
};

bool quietLogs() {
  Logging::instance().setConfig(Value::record({{"loggers", Value::record({{"", Value::record({{"level", 100}})}})}}));
  return true;
}

// The colony the documents are restored into: the source bundle's configuration, the build's
// assembled bundle (the map and the art the buildings are drawn with), a fixed wall clock and the
// documents in memory. False when the bundle is not assembled: the colony restore is skipped.
bool prepareColony() {
  const std::string bundle = std::string(KEL_FUZZ_BINARY_DIR) + "/resources/Bundle/";
  if (!std::ifstream(bundle + "map_markup.json")) {
    std::fprintf(stderr, "documents_fuzz: no assembled bundle in %s; the colony restore is skipped\n", bundle.c_str());
    return false;
  }
  static auto wall = std::make_shared<ManualClock>(1'700'000'000);
  Clocks::setWall(wall);
  korvane::loadGameConfiguration(std::string(KEL_FUZZ_SOURCE_DIR) + "/bundle");
  config()["game"].set("bundle_path", bundle);
  config().set("data", Value::record({{"user_data", "user_data.json"}}));
  DeckService::instance().initService();
  // Every atlas and the parallax images held for the whole run: the colony's objects alone hold
  // their textures, so each input would otherwise decode the colony's images again.
  if (const auto* atlases = config()["atlases"].tablePtr()) {
    for (const Value& atlas : atlases->arrayPart()) {
      if (atlas["atlas"].isString()) DeckService::instance().loadAtlasMetadata(atlas["atlas"].asString(), true);
    }
  }
  if (const auto* layers = config()["asteroid_parallax"].tablePtr()) {
    for (const Value& layer : layers->arrayPart()) {
      if (layer["texture"].isString()) DeckService::instance().getTextureData(layer["texture"].asString(), false, true);
    }
  }
  FileHandler::instance().setKeyValueStorage(std::make_shared<platform::MemoryKeyValueStore>());
  korvane::registerCoreClasses(ClassRegistry::global());
  korvane::registerColonyClasses(ClassRegistry::global());
  auto& game = korvane::GameController::instance();
  game.setPlayer(std::make_shared<korvane::Player>());
  auto controller = std::make_shared<korvane::MapController>();
  game.setMapController(controller);
  controller->getMap()->initGrid();
  return true;
}

// The record restored as a load from the documents folder restores it, then saved again.
void restoreColony(const std::string& text) {
  static bool ready = prepareColony();
  if (!ready) return;
  Random::seed(Random::kDefaultSeed);
  auto& game = korvane::GameController::instance();
  auto& sync = *game.getSyncController();
  FileHandler::instance().writeFile("user_data.json", text, FileHandler::PATH_TYPE::Documents, FileHandler::ARGS::Base64);
  game.clearMap();
  sync._lockReload = true;
  sync.load();
  sync.save();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool ready = quietLogs();
  (void)ready;
  if (size == 0) return 0;
  const int flags = data[0];
  std::string stored(reinterpret_cast<const char*>(data + 1), size - 1);

  auto store = std::make_shared<platform::MemoryKeyValueStore>();
  store->set("save", stored);
  std::string sum = platform::documents::checksum(stored);
  store->set((flags & 4) ? "save.checksum.new" : "save.checksum", (flags & 1) ? sum : stored.substr(0, 32));
  auto files = std::make_shared<FileHandler>();
  files->setKeyValueStorage(store);

  int args = (flags & 2) ? FileHandler::ARGS::Base64 : 0;
  auto text = files->readFile("save", FileHandler::PATH_TYPE::Documents, args);
  files->getChecksum("save", FileHandler::PATH_TYPE::Documents);
  if (!text) return 0;

  Value tree = json::decode(*text);
  auto root = std::make_shared<Root>();
  Deserializer reader;
  reader.setFillTable(Value::list({root}));
  reader.setCreationTable(ClassRegistry().add<Part>());
  reader.setInitOrder(Value::list({"gameController", "achievements"}));
  Value restored = reader.deserialize(tree);

  Serializer writer;
  writer.setSerializationTable(restored);
  json::encode(writer.serialize());
  Deserializer::stripDeserialization(tree);

  if (json::decode(*text).isTable()) restoreColony(*text);
  return 0;
}
