// Every saved class of the program: the registration functions the loaders call fill one
// registry, and one object of each class survives a trip through the save format.

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "kelmora/loader/kelmora.h"
#include "kelmora/foundation/serialization/Deserializer.h"
#include "kelmora/foundation/serialization/Serializable.h"
#include "kelmora/foundation/serialization/Serializer.h"
#include "game/startup/main.h"
#include "platform/core/Json.h"
#include "platform/core/Object.h"

using namespace kelmora;

namespace {

// A text form that does not depend on the order of a table's entries.
std::string canonical(const Value& v) {
  auto t = v.tablePtr();
  if (!t) return json::encode(v);
  std::vector<std::string> entries;
  t->forEach([&](const Value& key, const Value& value) { entries.push_back(json::encode(key) + ":" + canonical(value)); });
  std::sort(entries.begin(), entries.end());
  std::string out = "{";
  for (const auto& e : entries) out += e + ",";
  return out + "}";
}

ClassRegistry programClasses() {
  ClassRegistry classes;
  registerFrameworkClasses(classes);
  korvane::registerGameClasses(classes);
  return classes;
}

}  // namespace

TEST(SavedClasses, TheLoadersFillTheOneRegistryWithEveryLibrarysClasses) {
  ClassRegistry::global().clear();
  loadFramework();
  korvane::registerGameClasses(ClassRegistry::global());
  EXPECT_EQ(ClassRegistry::global().names(), programClasses().names());
}

TEST(SavedClasses, OneObjectOfEachRegisteredClassRoundTripsThroughTheSaveFormat) {
  const ClassRegistry classes = programClasses();
  for (const std::string& name : classes.names()) {
    SCOPED_TRACE(name);
    std::cout << "saved class " << name << "\n";
    ObjectPtr made = classes.create(name);
    ASSERT_TRUE(made) << "its factory gives no object for an empty record";
    EXPECT_STREQ(made->className(), name.c_str()) << "filed under another class's string";
    ASSERT_TRUE(std::dynamic_pointer_cast<Serializable>(made)) << "registered but not serializable";

    Serializer writer;
    writer.setSerializationTable(Value::record({{"object", Value(made)}}));
    const std::string text = json::encode(writer.serialize());
    const Value written = json::decode(text);
    ASSERT_EQ(written["object"]["__id"], Value("class " + name));
    // The save's direct writer (a class may write its record itself) gives the same bytes.
    EXPECT_EQ(writer.serializeToJson(), text);

    Deserializer reader;
    reader.setCreationTable(classes);
    const Value read = reader.deserialize(written);
    ObjectPtr rebuilt = read["object"].asObject();
    ASSERT_TRUE(rebuilt) << "the record was not read back";
    EXPECT_NE(rebuilt, made);
    EXPECT_STREQ(rebuilt->className(), name.c_str());

    Serializer again;
    again.setSerializationTable(Value::record({{"object", Value(rebuilt)}}));
    EXPECT_EQ(canonical(json::decode(json::encode(again.serialize()))), canonical(written));
  }
}
