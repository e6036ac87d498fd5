#include "game/startup/InputScript.h"

#include <algorithm>
#include <vector>

#include "kelmora/achievements/AchievementService.h"
#include "kelmora/achievements/tasks/FrameworkTasks.h"
#include "kelmora/foundation/log/Logging.h"
#include "platform/core/Engine.h"
#include "platform/core/CoreLog.h"
#include "platform/core/Json.h"
#include "platform/gfx/InputSource.h"
#include "platform/gfx/Window.h"
#include "platform/os/Files.h"

namespace korvane {

using kelmora::Value;
using kelmora::platform::InputEvent;
using kelmora::platform::InputSource;

namespace {
kelmora::LoggerHandle& log() {
  // A level set by code: what a scripted run reports shows in every build.
  static kelmora::LoggerHandle l("korvane.startup.InputScript", kelmora::Logger::DEBUG);
  return l;
}

// "mission_a level 1/1 step 3/7, ..." for the current quests in slot order (a level whose task is
// no sequence names no step; skipped steps follow as " skipped 4-20"), then the completed ones.
std::string questState() {
  auto& quests = kelmora::AchievementService::instance();
  std::string out;
  for (const auto& id : quests.getCurrentQuestIds()) {
    auto quest = quests.getQuest(id);
    if (!quest) continue;
    if (!out.empty()) out += ", ";
    auto [level, levels] = quest->getLevelProgress();
    out += id + " level " + std::to_string(level) + "/" + std::to_string(levels);
    auto current = quest->getCurrentLevel();
    auto* sequence = current ? dynamic_cast<kelmora::SequenceAchievementTask*>(current->getTask().get()) : nullptr;
    if (sequence && sequence->getTasks()) {
      const auto& tasks = *sequence->getTasks();
      out += " step " + std::to_string(sequence->getCurrentIndex()) + "/" + std::to_string(tasks.size());
      // The steps passed over (an autocompleted battle's), as ranges: " skipped 4-20".
      std::string skipped;
      for (std::size_t i = 0; i < tasks.size(); ++i) {
        if (!tasks[i] || !tasks[i]->isSkipped()) continue;
        std::size_t last = i;
        while (last + 1 < tasks.size() && tasks[last + 1] && tasks[last + 1]->isSkipped()) ++last;
        skipped += (skipped.empty() ? " skipped " : ",") + std::to_string(i + 1);
        if (last > i) skipped += "-" + std::to_string(last + 1);
        i = last;
      }
      out += skipped;
    }
  }
  out += out.empty() ? "none current" : "";
  out += "; completed:";
  for (const auto& id : quests.getCompletedQuests()) out += " " + id;
  return out;
}

// Whether a quest has reached a level and step of its sequence or gone past them.
bool questReached(const std::string& id, int level, int step) {
  auto& quests = kelmora::AchievementService::instance();
  if (quests.getCompletedQuests().count(id)) return true;
  auto quest = quests.getQuest(id);
  if (!quest) return false;
  const auto ids = quests.getCurrentQuestIds();
  if (std::find(ids.begin(), ids.end(), id) == ids.end()) return false;
  auto [current, levels] = quest->getLevelProgress();
  (void)levels;
  if (current != level) return current > level;
  auto now = quest->getCurrentLevel();
  auto* sequence = now ? dynamic_cast<kelmora::SequenceAchievementTask*>(now->getTask().get()) : nullptr;
  return sequence ? sequence->getCurrentIndex() >= step : step <= 1;
}

// A wait step's condition in words, for the log.
std::string describeWait(const Value& step) {
  if (step["quest"].isString()) {
    return "quest " + step["quest"].asString() + " level " + std::to_string(step["level"].asInt(1)) + " step " +
           std::to_string(step["step"].asInt(1));
  }
  return step["text"].asString();
}

bool isWaitWithCondition(const Value& step) {
  return (step["text"].isString() && !step["text"].asString().empty()) ||
         (step["quest"].isString() && !step["quest"].asString().empty());
}

InputEvent pointer(InputEvent::Kind kind, const Value& step, bool pressed = false) {
  InputEvent e;
  e.kind = kind;
  e.x = step["x"].asNumber();
  e.y = step["y"].asNumber();
  e.button = InputSource::BUTTON_LEFT;
  e.pressed = pressed;
  return e;
}
}  // namespace

bool InputScript::load(const std::string& path) {
  auto text = kelmora::platform::files::readText(path);
  if (!text) {
    log()->error("Cannot read the input script", path);
    return false;
  }
  return loadValue(kelmora::json::decode(*text));
}

bool InputScript::loadValue(const Value& steps) {
  if (!steps.isTable()) {
    log()->error("The input script is not a list of steps");
    return false;
  }
  steps_ = steps;
  return true;
}

InputScript::~InputScript() {
  if (tap_ >= 0) kelmora::removeLogTap(tap_);
  if (callback_) kelmora::Engine::get().removeFrameCallback(callback_);
}

void InputScript::start() {
  frame_ = 0;
  done_ = 0;
  waits_.clear();
  queuedWaits_.clear();
  for (std::size_t i = 1; i <= steps_.len(); ++i) {
    Value step = steps_[static_cast<int>(i)];
    if (step["type"].asString() == "wait" && step["text"].isString() && !step["text"].asString().empty()) {
      const std::string text = step["text"].asString();
      if (std::none_of(waits_.begin(), waits_.end(), [&](const auto& w) { return w.first == text; })) waits_.push_back({text, {}});
    }
  }
  if (!waits_.empty() && tap_ < 0) {
    tap_ = kelmora::addLogTap([this](kelmora::LogLevel, std::string_view logger, std::string_view message) {
      // The script's own report of a wait names the text: it is no line of the game's.
      if (logger == "korvane.startup.InputScript") return;
      for (auto& [text, seen] : waits_) {
        if (message.find(text) != std::string_view::npos) {
          seen.push_back({frame_, std::string(logger) + ": " + std::string(message)});
        }
      }
    });
  }
  if (callback_) kelmora::Engine::get().removeFrameCallback(callback_);
  callback_ = kelmora::Engine::get().addFrameCallback([this](double) { onFrame(); });
}

bool InputScript::waitMet(const Value& step) const {
  if (step["quest"].isString()) {
    return questReached(step["quest"].asString(), step["level"].asInt(1), step["step"].asInt(1));
  }
  const std::string text = step["text"].asString();
  const long count = static_cast<long>(std::max(1.0, step["count"].asNumber(1)));
  // "after": only lines from that script frame on count, so a wait on a line that comes often
  // (a save) holds for the one its steps caused, however many came before.
  const long after = static_cast<long>(std::max(0.0, step["after"].asNumber(0)));
  auto found = std::find_if(waits_.begin(), waits_.end(), [&](const auto& w) { return w.first == text; });
  if (found == waits_.end()) return false;
  return std::count_if(found->second.begin(), found->second.end(), [&](const SeenLine& l) { return l.frame >= after; }) >=
         count;
}

std::string InputScript::waitReport(const Value& step) const {
  std::string report = describeWait(step);
  if (step["quest"].isString()) return report;
  const long count = static_cast<long>(std::max(1.0, step["count"].asNumber(1)));
  const long after = static_cast<long>(std::max(0.0, step["after"].asNumber(0)));
  auto found = std::find_if(waits_.begin(), waits_.end(), [&](const auto& w) { return w.first == report; });
  if (found == waits_.end()) return report;
  long counted = 0;
  for (const auto& seen : found->second) {
    if (seen.frame >= after && ++counted == count) return report + ": at frame " + std::to_string(seen.frame) + ", " + seen.line;
  }
  return report;
}

void InputScript::hold(const Value& step) {
  waitStep_ = step;
  waitingFor_ = describeWait(step);
  waitLeft_ = static_cast<long>(std::max(0.0, step["frames"].asNumber(600)));
}

void InputScript::onFrame() {
  if (failed_) return;
  if (!waitingFor_.empty()) {
    if (waitMet(waitStep_)) {
      log()->info("Input script: waited for", waitReport(waitStep_));
      waitingFor_.clear();
      waitStep_ = Value();
      // The frame's further waits, in their order: each holds in its turn.
      while (!queuedWaits_.empty()) {
        Value next = queuedWaits_.front();
        queuedWaits_.erase(queuedWaits_.begin());
        if (waitMet(next)) {
          log()->info("Input script: waited for", waitReport(next));
          continue;
        }
        hold(next);
        return;
      }
    } else if (--waitLeft_ < 0) {
      if (waitStep_["quest"].isString()) {
        log()->error("Input script: the", waitingFor_, "was not reached; the run fails");
      } else {
        log()->error("Input script: no line holding", waitingFor_, "came; the run fails");
      }
      failed_ = true;
      InputEvent quit;
      quit.kind = InputEvent::Kind::Quit;
      InputSource::instance().deliver(quit);
      return;
    } else {
      return;  // the script's frames stand still while it waits
    }
  }
  runFrame(++frame_);
}

void InputScript::runFrame(long frame) {
  auto& input = InputSource::instance();
  for (std::size_t i = 1; i <= steps_.len(); ++i) {
    Value step = steps_[static_cast<int>(i)];
    long at = static_cast<long>(step["frame"].asNumber(-1));
    std::string type = step["type"].asString();
    // A tap releases on the frame after its press.
    if (type == "tap" && at + 1 == frame) {
      input.deliver(pointer(InputEvent::Kind::PointerButton, step, false));
      continue;
    }
    if (type == "key" && at + 1 == frame) {
      InputEvent e;
      e.kind = InputEvent::Kind::KeyUp;
      e.key = step["key"].asInt();
      input.deliver(e);
      continue;
    }
    if (at != frame) continue;
    ++done_;
    if (type == "tap" || type == "down") {
      input.deliver(pointer(InputEvent::Kind::PointerMove, step));
      input.deliver(pointer(InputEvent::Kind::PointerButton, step, true));
    } else if (type == "move") {
      input.deliver(pointer(InputEvent::Kind::PointerMove, step));
    } else if (type == "up") {
      input.deliver(pointer(InputEvent::Kind::PointerButton, step, false));
    } else if (type == "wheel") {
      // A wheel event has no place of its own: the pointer goes there first, as a hand would.
      input.deliver(pointer(InputEvent::Kind::PointerMove, step));
      InputEvent e = pointer(InputEvent::Kind::Wheel, step);
      e.wheel = step["amount"].asNumber(1);
      input.deliver(e);
    } else if (type == "key") {
      InputEvent e;
      e.kind = InputEvent::Kind::KeyDown;
      e.key = step["key"].asInt();
      input.deliver(e);
    } else if (type == "text") {
      InputEvent e;
      e.kind = InputEvent::Kind::TextInput;
      e.text = step["text"].asString();
      input.deliver(e);
    } else if (type == "wait") {
      if (!isWaitWithCondition(step)) {
        --done_;
        log()->warn("A wait step without a text or a quest at frame", static_cast<double>(at));
        continue;
      }
      // Every wait that ends is reported, also one whose condition held before it: a run's output
      // then shows each milestone it passed.
      // A wait of the same frame as one that holds comes after it, never in its place.
      if (!waitingFor_.empty()) {
        queuedWaits_.push_back(step);
        continue;
      }
      if (waitMet(step)) {
        log()->info("Input script: waited for", waitReport(step));
        continue;
      }
      hold(step);
      // The steps of this frame still run; those of the later frames wait.
    } else if (type == "quests") {
      log()->info("Frame", static_cast<double>(frame), "quests:", questState());
    } else if (type == "screenshot") {
      std::string path = step["path"].asString("screenshot.png");
      if (!kelmora::platform::gfx::Window::get().saveScreenshot(path)) log()->warn("Could not save the screenshot", path);
    } else {
      --done_;
      log()->warn("Unknown input script step", type, "at frame", static_cast<double>(at));
    }
  }
}

}  // namespace korvane
