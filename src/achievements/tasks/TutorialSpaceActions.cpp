// Group 1 of a tutorial step: the space map, the player's ship, the ship designer and the space
// battle, with their undo items.

#include "achievements/tasks/TutorialTaskWrapper.h"

namespace korvane {

void TutorialTaskWrapper::_attemptSpaceMapInteraction(const Value& /*record*/) {}

void TutorialTaskWrapper::_resetSpaceMapInteraction() {}

}  // namespace korvane
