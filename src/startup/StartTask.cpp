/*
 * Runs start-up as a chain in which initializeGame and loadGame each yield to the scheduler before
 * going on; runStartTask clears the flag first, and loadGame sets it for gameLoaded.
 */
#include "startup/StartTask.h"

#include "kelmora/log/Logging.h"
#include "platform/core/Task.h"

namespace korvane {

namespace {
bool loaded = false;
kelmora::LoggerHandle& log() {
  static kelmora::LoggerHandle l("korvane.startup.StartTask");
  return l;
}
}  // namespace

void initializeGame() {
  kelmora::Scheduler::yield();
  loadGame();
}

void loadGame() {
  kelmora::Scheduler::yield();
  loaded = true;
  log()->info("Game loaded");
}

void runStartTask() {
  loaded = false;
  initializeGame();
}

bool gameLoaded() { return loaded; }

}  // namespace korvane
