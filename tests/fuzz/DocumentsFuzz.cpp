// Fuzzes reading a save document the way the game does: the stored text from key-value storage,
// its checksum check, Base64, JSON, then the deserializer (and writing the result back).
//
// Input: the first byte chooses the case (bit 0: the sidecar matches, so the payload gets past
// the check; bit 1: the document is Base64; bit 2: a pending checksum is left as an interrupted
// write would), the rest is the stored text.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "kelmora/log/Logging.h"
#include "kelmora/serialization/Deserializer.h"
#include "kelmora/serialization/Serializable.h"
#include "kelmora/serialization/Serializer.h"
#include "kelmora/tools/FileHandler.h"
#include "platform/core/Json.h"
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
  return 0;
}
