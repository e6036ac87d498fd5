#include "game/startup/InputScript.h"

#include <algorithm>
#include <vector>

#include "kelmora/achievements/AchievementService.h"
#include "kelmora/achievements/tasks/FrameworkTasks.h"
#include "kelmora/foundation/log/Logging.h"
#include "platform/core/Engine.h"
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
// no sequence names no step), then the completed ones.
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
      out += " step " + std::to_string(sequence->getCurrentIndex()) + "/" + std::to_string(sequence->getTasks()->size());
    }
  }
  out += out.empty() ? "none current" : "";
  out += "; completed:";
  for (const auto& id : quests.getCompletedQuests()) out += " " + id;
  return out;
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

void InputScript::start() {
  frame_ = 0;
  done_ = 0;
  callback_ = kelmora::Engine::get().addFrameCallback([this](double) { runFrame(++frame_); });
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
