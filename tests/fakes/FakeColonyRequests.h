#pragma once
// What the colony asks of the layers above it, recorded: the story's dialogues and quick tips,
// and the ground battle on the hives. The colony tests' world installs the shared recorders
// (FakeRequests.h) under the names the colony tests read.

#include "fakes/FakeRequests.h"

namespace korvane::fakes {

using ColonyDialogs = FakeDialogRequests;
using ColonyTips = FakeTipRequests;
using ColonyBattles = FakeGroundBattle;

}  // namespace korvane::fakes
