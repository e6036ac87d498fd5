#pragma once
// A script of timed touches and keys for the desktop build, so a run can be replayed and looked
// at headless. The script is a JSON list of steps, each done at the start of its frame (frames
// counted from 1):
//   {"frame": 120, "type": "tap", "x": 568, "y": 320}      press and release (next frame)
//   {"frame": 130, "type": "down" | "move" | "up", "x": ..., "y": ...}   the left button
//   {"frame": 140, "type": "wheel", "x": ..., "y": ..., "amount": 1}   the pointer moves there first
//   {"frame": 150, "type": "key", "key": 122}               press and release of a key code
//   {"frame": 160, "type": "text", "text": "hello"}
//   {"frame": 200, "type": "screenshot", "path": "shot.png"}
//   {"frame": 210, "type": "quests"}   logs the current quests with their level and step (and
//                                      the steps skipped), and the completed ones
//                                      ("Frame 210 quests: a level 1/1 step 3/7 skipped 4-6; ...")
//   {"frame": 220, "type": "wait", "text": "loggedIn", "frames": 600}
//                                      holds the script until a log line holding the text has
//                                      appeared (since the script started); the later steps'
//                                      frames count from the wait's end, so they do not depend
//                                      on how fast the other side answers. After "frames"
//                                      frames (600 when not given) of waiting the run fails.
//                                      The program's --frames do not count the frames it holds.
//   {"frame": 230, "type": "wait", "text": "saved", "count": 2}
//                                      the same until that many lines holding the text have
//                                      appeared: a line that comes again (a second save) is
//                                      told from its first.
//                                      A text wait that ends is reported with the line that ended
//                                      it and its script frame ("Input script: waited for saved:
//                                      at frame 12, game.Sync: saved"), so a run's output shows its
//                                      milestones in the order they came, whatever the loggers'
//                                      levels print.
//   {"frame": 240, "type": "wait", "quest": "mission_a", "level": 1, "step": 5, "frames": 900}
//                                      the same hold, until the quest has reached that level and
//                                      step of its sequence or gone past them (a completed quest
//                                      is past every step); "level" and "step" default to 1.
//                                      The game's clocks run on while it holds.
// Positions are window pixels from the top left corner. Steps may come in any order; steps of one
// frame run in the order written, and several waits of one frame hold one after the other. A step
// the script cannot read is logged and skipped.

#include <string>
#include <utility>
#include <vector>

#include "platform/core/Value.h"

namespace korvane {

class InputScript {
 public:
  // Reads the script; false (and a log line) when the file cannot be read or is not a list.
  bool load(const std::string& path);
  bool loadValue(const kelmora::Value& steps);
  // Starts feeding the steps to the input source, one frame at a time.
  void start();
  // Number of steps done so far.
  int stepsDone() const { return done_; }
  // A wait step ran out of frames: the run failed (logged), and the program should end so.
  bool failed() const { return failed_; }
  // A wait step holds the script now (it has not failed).
  bool isWaiting() const { return !failed_ && !waitingFor_.empty(); }
  // The wait holding the script is one on the other side (a log line), during which a stepped
  // run holds its device clock; a quest wait lets the game play on to the step it waits for.
  bool holdsClock() const { return isWaiting() && !waitStep_["quest"].isString(); }
  // A failed run asks the input source to quit. The script stops feeding steps when it goes.
  ~InputScript();

 private:
  void runFrame(long frame);
  void onFrame();
  // Whether the condition of a wait step holds now.
  bool waitMet(const kelmora::Value& step) const;
  // Makes the wait step the one holding the script, with its frames to go.
  void hold(const kelmora::Value& step);
  // The report of a wait that ended: what it waited for and, for a text, the line that ended it.
  std::string waitReport(const kelmora::Value& step) const;

  struct SeenLine {
    long frame;
    std::string line;  // the logger's name and the message
  };

  kelmora::Value steps_;
  int done_ = 0;
  long frame_ = 0;
  int callback_ = 0;
  int tap_ = -1;
  // Every wait step's text, and each line holding it that has appeared, with its script frame.
  std::vector<std::pair<std::string, std::vector<SeenLine>>> waits_;
  // The wait step holding the script now (nil when none), what it waits for in words, and the
  // frames left before the run fails.
  kelmora::Value waitStep_;
  std::string waitingFor_;
  // Further waits of the frame of the one holding, each to hold after it in turn.
  std::vector<kelmora::Value> queuedWaits_;
  long waitLeft_ = 0;
  bool failed_ = false;
};

}  // namespace korvane
