// The window and popup stacks: who is hidden and shown on which layer as windows come and go,
// what the UI loop steps, and that the top window takes every touch that reaches a stack.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "kelmora/ui/nui/NUI.h"
#include "game/ui/WindowController.h"
#include "game/ui/UiTestSupport.h"

namespace korvane::test {
namespace {

using kelmora::Touch;

// Drives a WindowController with small comma-separated scripts and compares what its windows were
// told with the expected lines. run turns each verb into a call on the stack or a change to a
// named window, and the windows write into the shared log. order reads the stack from bottom to
// top, and stepped reads which windows the game holds as UI objects. A case runs its setup,
// empties the log, runs its script and then compares all three.
struct StackTest : UiTest {
  std::shared_ptr<Log> log = std::make_shared<Log>();
  std::shared_ptr<WindowController> stack = std::make_shared<WindowController>("DIALOG");
  std::map<std::string, std::shared_ptr<LoggedWindow>> windows;
  kelmora::platform::gfx::LayerPtr other = kelmora::RenderService::instance().createLayer("WINDOW");

  // One name stands for one window: the reference into the map stores the window on first use and
  // finds it again later. That lets a script push the same window twice, or remove one that was
  // never pushed.
  std::shared_ptr<LoggedWindow> window(const std::string& name) {
    auto& w = windows[name];
    if (!w) w = std::make_shared<LoggedWindow>(name, log);
    return w;
  }
  // "push A", "push A other" (on the other layer), "pop", "remove A", "quiet A" (A stops telling
  // whether it shows), "gone A" (A hides itself without the stack).
  void run(const std::string& script) {
    std::istringstream in(script);
    std::string op;
    while (std::getline(in, op, ',')) {
      std::istringstream words(op);
      std::string verb, name, layer;
      words >> verb >> name >> layer;
      // Words missing from a command stay empty, so "push A" passes a null layer and the window is
      // shown on the stack's own DIALOG layer.
      if (verb == "push") stack->push(window(name), layer == "other" ? other : nullptr);
      if (verb == "pop") stack->pop();
      if (verb == "remove") stack->remove(window(name));
      if (verb == "quiet") window(name)->tellsShowing = false;
      if (verb == "gone") window(name)->showing = false;
    }
  }
  std::string order() const {
    std::string out;
    // The cast is dereferenced unchecked, so this works only while the stack holds nothing but
    // LoggedWindows.
    for (const auto& w : stack->getWindows()) out += std::dynamic_pointer_cast<LoggedWindow>(w)->name;
    return out;
  }
  std::string stepped() {
    std::string out;
    for (const auto& o : game().getUIObjects()) {
      // UI objects of other classes are skipped and do not disturb the comparison.
      if (auto w = std::dynamic_pointer_cast<LoggedWindow>(o)) out += w->name;
    }
    return out;
  }
};

// pop and remove differ in two ways. pop takes one occurrence and shows the uncovered window on
// the stack's layer, while remove takes every occurrence and shows it on the layer it was pushed
// with. So A, pushed on WINDOW under B, comes back on DIALOG after a pop and on WINDOW after
// removing B.
TEST_F(StackTest, WindowsHideAndShowAsTheStackChanges) {
  struct Case {
    const char* name;
    const char* setup;   // not logged
    const char* script;
    Log expected;
    const char* order;
    const char* stepped;  // what the UI loop steps afterwards
  };
  const Case cases[] = {
      {"a push covers the top", "push A", "push B", {"hide A", "show B DIALOG"}, "AB", "B"},
      {"a pop uncovers on the stack's layer", "push A,push B", "pop", {"hide B", "show A DIALOG"}, "A", "A"},
      {"a pop of an empty stack", "", "pop", {}, "", ""},
      {"a pop of the last window", "push A", "pop", {"hide A"}, "", ""},
      {"removing a covered window leaves the top be", "push A,push B", "remove A", {"hide A"}, "B", "B"},
      {"removing the top uncovers the one below", "push A,push B", "remove B", {"hide B", "show A DIALOG"}, "A", "A"},
      {"removing a stranger re-shows a hidden top", "push A,gone A", "remove C", {"show A DIALOG"}, "A", "A"},
      {"removing a stranger leaves a showing top", "push A", "remove C", {}, "A", "A"},
      {"a top that cannot tell is never re-shown", "push A,push B,quiet A", "remove B", {"hide B"}, "A", ""},
      {"a window pushed twice sits there twice", "push A,push B", "push A", {"hide B", "show A DIALOG"}, "ABA", "A"},
      {"one pop takes one occurrence", "push A,push B,push A", "pop", {"hide A", "show B DIALOG"}, "AB", "B"},
      {"a remove takes every occurrence", "push A,push B,push A", "remove A", {"hide A", "show B DIALOG"}, "B", "B"},
      {"after a pop a window comes back on the stack's layer", "push A other,push B", "pop",
       {"hide B", "show A DIALOG"}, "A", "A"},
      {"after a remove it comes back on its own layer", "push A other,push B", "remove B",
       {"hide B", "show A WINDOW"}, "A", "A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    stack = std::make_shared<WindowController>("DIALOG");
    windows.clear();
    // Windows of the previous case may still be registered and would appear in stepped. The loop
    // walks a copy because removing changes the game's own list.
    for (const auto& o : std::vector<kelmora::ObjectPtr>(game().getUIObjects())) game().removeUIObject(o);
    run(c.setup);
    log->clear();
    run(c.script);
    EXPECT_EQ(*log, c.expected);
    EXPECT_EQ(order(), c.order);
    EXPECT_EQ(stepped(), c.stepped);
  }
}

TEST_F(StackTest, TheTopWindowTakesEveryTouchAndThoseBelowGetNone) {
  auto touch = touchOf(Touch::TYPE::Down);
  EXPECT_FALSE(stack->handleTouch(touch)) << "an empty stack takes nothing";
  run("push A,push B");
  log->clear();
  EXPECT_TRUE(stack->handleTouch(touch)) << "taken although B did not want it";
  EXPECT_EQ(*log, (Log{"touch B"}));
  // With the flag set, B's own answer is returned: first false, then true once answer is changed.
  window("B")->passTouches = true;
  EXPECT_FALSE(stack->handleTouch(touch)) << "a window that passes touches answers for itself";
  window("B")->answer = true;
  EXPECT_TRUE(stack->handleTouch(touch));
}

TEST_F(StackTest, APanelIsAWindowAsItIs) {
  auto panel = kelmora::nui::NUI::create(kelmora::Value::record({{"id", "p"}, {"size", kelmora::Value::list({10, 10})}}));
  stack->push(window("A"), other);
  stack->push(panel);
  EXPECT_TRUE(panel->isShowing());
  EXPECT_EQ(panel->getLayer(), stack->getLayer());
  EXPECT_TRUE(stack->handleTouch(touchOf(Touch::TYPE::Down, 5000, 5000))) << "outside the panel, still taken";
  // A panel carries this flag in its field table and not as a C++ member, and the stack has to
  // honour it there too.
  panel->fields().set("passTouches", true);
  EXPECT_FALSE(stack->handleTouch(touchOf(Touch::TYPE::Down, 5000, 5000)));
  stack->remove(panel);
  EXPECT_FALSE(panel->isShowing());
  // A was covered by the panel, so this shows that the layer given at its push is remembered until
  // it returns.
  EXPECT_EQ(window("A")->shownOn, other) << "back on its own layer";
}

}  // namespace
}  // namespace korvane::test
