#pragma once
// A developer's tool: prints the dependency graph of the buildings, the techs and the quests to
// the console in the DOT graph-description language, for drawing with an outside graph tool.
// Edges run from a building to each tech it needs, from a tech to each quest that rewards it, and
// from a quest to each tech, quest or map object it requires. Buildings are drawn blue, quests
// pink and map objects grey. Nothing in the game calls it.
//
// Every line is the console's print of several values: the values joined with a tab.

#include <string>

#include "platform/core/Value.h"

namespace korvane {

// The whole graph, from config.buildings and config.quests.achievements.
void printGraph();
// The edges of one quest requirement record (nested groups included).
void printQuestReq(const kelmora::Value& req, const kelmora::Value& questId);

}  // namespace korvane
