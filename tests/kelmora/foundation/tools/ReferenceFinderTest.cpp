/*
 * Walks the graph of tables from given roots, counts the edges that lead into a value, and follows
 * those edges back to a root as printed lines. Counting and traversing use the same finder, while
 * findallpaths reports through the callback passed to setOutput, which is set before the search so
 * the lines can be collected. A finder built without roots starts from the configuration tree.
 */
#include "kelmora/foundation/tools/ReferenceFinder.h"

#include <gtest/gtest.h>

#include "kelmora/foundation/config/Config.h"

using namespace kelmora;

namespace {

TEST(ReferenceFinder, CountsEveryEdgeIntoAValueFromTheRoots) {
  Value shared = Value::record({{"hp", 10}});
  Value root = Value::record({{"a", shared}, {"b", Value::record({{"inner", shared}})}, {"n", 3}});
  root.set(shared, true);  // a table used as a key is a reference too
  Value cycle = Value::table();
  cycle.set("self", cycle);
  root.set("cycle", cycle);
  ReferenceFinder finder({{"root", root}});

  // The three edges are root's "a", the "inner" entry under "b", and the root key that is the
  // table itself.
  EXPECT_EQ(finder.countreferences(shared), 3);
  EXPECT_EQ(finder.countreferences(cycle), 2) << "each table is walked once, cycles included";
  // shared holds this key and is reached three times, but its entries are walked once.
  EXPECT_EQ(finder.countreferences(Value("hp")), 1) << "texts count by content";
  EXPECT_EQ(finder.countreferences(Value::table()), 0);

  std::vector<std::string> kinds;
  finder.traverse([&](const ReferenceFinder::Edge& e) {
    if (e.target == shared) kinds.push_back(e.kind + ":" + e.source.toString().substr(0, 5));
  });
  EXPECT_EQ(kinds.size(), 3u);

  // The default root is the configuration tree.
  Value game = Value::table();
  config().set("refs_test", game);
  EXPECT_EQ(ReferenceFinder().countreferences(game), 1);
}

TEST(ReferenceFinder, PrintsThePathsBackToTheRoot) {
  Value leaf = Value::table();
  Value mid = Value::record({{"leaf", leaf}});
  Value root = Value::record({{"mid", mid}, {"also", leaf}});
  ReferenceFinder finder({{"root", root}});
  std::vector<std::string> lines;
  finder.setOutput([&](const std::string& l) { lines.push_back(l); });
  finder.findallpaths(leaf);
  // Edges in the walk's order: the root's own entries come first.
  const std::vector<std::string> expected = {
      "from: root",              "how: value", "value: also", "-----",
      "from: " + mid.toString(), "how: value", "value: leaf",  // then mid's own holder
      "from: root",              "how: value", "value: mid",  "-----",
  };
  EXPECT_EQ(lines, expected);

  lines.clear();
  finder.findallpaths(Value::table());
  // A value with no holders still prints one separator.
  EXPECT_EQ(lines, std::vector<std::string>{"-----"});
}

}  // namespace
