#pragma once
// Records in colony tests: a catalogue footprint without layers, JSON read through the colony's
// creation table, and trees written back to JSON as the save writer does.

#include <string>

#include "game/core/CoreClasses.h"
#include "game/colony/ColonyClasses.h"
#include "kelmora/foundation/serialization/Deserializer.h"
#include "kelmora/foundation/serialization/Serializer.h"
#include "platform/core/Json.h"
#include "support/Rotations.h"

namespace korvane::test {

using kelmora::test::rotation;

inline kelmora::ClassRegistry colonyClasses() {
  kelmora::ClassRegistry table;
  registerCoreClasses(table);
  registerColonyClasses(table);
  return table;
}

inline kelmora::Value readRecord(const std::string& json) {
  kelmora::Deserializer reader;
  reader.setCreationTable(colonyClasses());
  return reader.deserialize(kelmora::json::decode(json));
}

inline std::string writeRecord(const kelmora::Value& tree) {
  kelmora::Serializer writer;
  writer.setSerializationTable(tree);
  return kelmora::json::encode(writer.serialize());
}

}  // namespace korvane::test
