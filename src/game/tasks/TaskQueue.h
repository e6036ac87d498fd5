#pragma once
// The colony's one task queue, owned by GameController. Its tasks and the best-task choice arrive with the tasks.

#include "platform/core/Object.h"

namespace korvane {

class TaskQueue : public kelmora::Object {
  KEL_CLASS(TaskQueue, "korvane.game.tasks.TaskQueue", kelmora::Object)
};

}  // namespace korvane
