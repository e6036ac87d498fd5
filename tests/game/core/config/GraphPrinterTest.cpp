/*
 * Swaps the buildings and quests tables in the config, runs printGraph and compares what it writes
 * to stdout with the expected text, character for character. printGraph takes no arguments, so
 * both tables have to be set before the call. The capture is opened after that setup and closed
 * right after the call.
 */
#include "game/core/config/GraphPrinter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kelmora/foundation/config/Config.h"
#include "platform/core/Json.h"
#include "platform/os/Files.h"

namespace korvane {
namespace {

using kelmora::config;
using kelmora::Value;

std::string fixture(const std::string& name) {
  const char* src = std::getenv("KEL_SOURCE_DIR");
  // Without KEL_SOURCE_DIR the path is relative to the working directory. A failed read gives
  // empty text instead of an error.
  auto text = kelmora::platform::files::readText(std::string(src ? src : ".") + "/tests/game/core/config/data/" + name);
  return text.value_or("");
}

// Buildings with and without techs; quests kept in one and in several versions, reward techs of
// both forms among placeholders, and requirement groups inside groups.
TEST(GraphPrinter, PrintsTheFixtureGraphAsTheGoldenOutput) {
  config().set("buildings", kelmora::json::decode(fixture("graph_buildings.json")));
  config().set("quests", kelmora::json::decode(fixture("graph_quests.json")));
  ASSERT_TRUE(config()["buildings"].isTable());
  ASSERT_TRUE(config()["quests"].isTable());
  testing::internal::CaptureStdout();
  printGraph();
  std::string printed = testing::internal::GetCapturedStdout();
  std::string golden = fixture("graph.golden");
  // Stops here when the golden file could not be read.
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(printed, golden);
}

TEST(GraphPrinter, WithoutDataPrintsAnEmptyGraph) {
  config().set("buildings", Value::table());
  config().set("quests", Value::table());
  testing::internal::CaptureStdout();
  printGraph();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "----------------------\n\ndigraph G {\n}\n\n----------------------\n");
}

}  // namespace
}  // namespace korvane
