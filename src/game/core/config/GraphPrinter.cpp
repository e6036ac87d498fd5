/*
 * Writes the configured buildings and quests to standard output as a Graphviz graph of what
 * depends on what. Arrows run from a thing to what it needs: building to required tech, quest to
 * its requirement, and a rewarded tech to the quest that grants it. Buildings come first, then
 * each quest with its rewards and its requirement tree.
 */
#include "game/core/config/GraphPrinter.h"

#include <cstdio>
#include <initializer_list>

#include "kelmora/foundation/config/Config.h"

namespace korvane {

using kelmora::Value;

namespace {

const char* kBuildingNode = R"([style=filled, color="0.650 0.200 1.000"])";
const char* kQuestNode = R"([style=filled, color="1.000 0.500 0.800"])";
const char* kObjectNode = R"([style=filled, color="0.600 0.600 0.600"])";
// Printed before and after the graph, outside its braces, so these lines are not part of the DOT
// text.
const char* kRule = "----------------------";

void print(std::initializer_list<Value> values) {
  std::string line;
  bool first = true;
  for (const auto& v : values) {
    if (!first) line += '\t';
    line += v.toString();
    first = false;
  }
  std::fputs((line + "\n").c_str(), stdout);
}

template <typename F>
void eachElement(const Value& list, F&& f) {
  // Configuration lists count from 1, hence the start at 1 and the inclusive end.
  for (std::size_t i = 1; i <= list.len(); ++i) f(list[static_cast<int>(i)]);
}

bool isEmptyTech(const Value& tech) { return tech.isString() && tech.asString().rfind("empty_tech", 0) == 0; }

void printRewardedTechs(const Value& record, const Value& questId) {
  eachElement(record["levels"], [&](const Value& level) {
    Value reward = level["reward"];
    Value techs;
    // A reward names its techs in one of two shapes: a list under `tech`, which wins, or the id
    // "tech" with the list under `rewards`.
    if (reward["tech"].isTable()) {
      techs = reward["tech"];
    } else if (reward["id"] == Value("tech")) {
      techs = reward["rewards"];
    }
    eachElement(techs, [&](const Value& tech) {
      if (!isEmptyTech(tech)) print({tech, "->", questId});
    });
  });
}

}  // namespace

void printQuestReq(const Value& req, const Value& questId) {
  std::string id = req["id"].asString("");
  if (id == "tech") {
    eachElement(req["tech"], [&](const Value& tech) { print({questId, "->", tech}); });
  } else if (id == "completed_quests") {
    eachElement(req["quests"], [&](const Value& quest) { print({questId, "->", quest}); });
  } else if (id == "map_objects_discovered") {
    eachElement(req["objects"], [&](const Value& object) {
      // An object wanted by several quests is declared again each time; DOT treats repeated
      // statements as the same node.
      print({object, kObjectNode});
      print({questId, "->", object});
    });
  } else if (id == "group") {
    // Groups may nest; their inner requirements all become arrows from the same quest, so the
    // graph does not show the grouping. A requirement with another id prints nothing.
    eachElement(req["requirements"], [&](const Value& inner) { printQuestReq(inner, questId); });
  }
}

void printGraph() {
  print({kRule});
  print({""});
  print({"digraph G {"});
  if (auto buildings = kelmora::config()["buildings"].tablePtr()) {
    buildings->forEach([&](const Value& id, const Value& building) {
      print({id, kBuildingNode});
      eachElement(building["required_tech"], [&](const Value& tech) { print({id, "->", tech}); });
    });
  }
  if (auto quests = kelmora::config()["quests"]["achievements"].tablePtr()) {
    quests->forEach([&](const Value& questId, const Value& entry) {
      print({questId, kQuestNode});
      // A quest kept in several versions is a list of records, the newest last.
      Value record = entry["levels"].isNil() ? entry[static_cast<int>(entry.len())] : entry;
      printRewardedTechs(record, questId);
      if (!record["requirement"].isNil()) printQuestReq(record["requirement"], questId);
    });
  }
  print({"}"});
  print({""});
  print({kRule});
}

}  // namespace korvane
