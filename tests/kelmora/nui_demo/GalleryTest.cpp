// The demonstration gallery and its scenes, headless: every scene opens, draws and is saved
// as a screenshot (build/screenshots/nui-demo/<scene>.png) for a person to look at; the gallery
// opens and closes scenes, and the scenes' buttons do what they show.
#include <gtest/gtest.h>

#include "kelmora/foundation/system/AudioService.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kelmora/foundation/config/Config.h"
#include "kelmora/ui/nui/NuiTestSupport.h"
#include "kelmora/nui_demo/Scenes.h"
#include "kelmora/nui_demo/SceneKit.h"
#include "kelmora/ui/nui/panels/ListView.h"
#include "kelmora/ui/nui/panels/Scroll.h"
#include "kelmora/nui_demo/Test.h"
#include "kelmora/ui/nui/visuals/SkeletonAdapter.h"
#include "kelmora/ui/nui/visuals/Visual.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/render/system/DeckService.h"
#include "kelmora/render/system/RenderService.h"
#include "platform/gfx/Stage.h"
#include "platform/gfx/TextBox.h"

namespace kelmora::nui::demo {
namespace {

using T = Touch::TYPE;

// Gives each test an open window, the demo set up and a layer of the window's size. Tests reach
// panels in two ways: press runs a panel's release callbacks directly, while touch and touchAt
// send window points through TouchInputService, so they depend on the layout and on the root being
// registered as a receiver.
class Gallery : public ::testing::Test {
 protected:
  static constexpr int W = 1136, H = 640;
  void SetUp() override {
    ASSERT_TRUE(platform::gfx::Window::get().open("nui demo", W, H));
    demo::install();
    // Both the resource bundle and the screenshots are found under this directory. Without the
    // variable the relative path is used, which depends on the directory the tests are started
    // from.
    const char* bin = std::getenv("KEL_BINARY_DIR");
    binary = bin ? bin : "build";
    // A missing game section is created and put into the config before bundle_path is set on it,
    // so the later set has to reach the config through this same handle.
    Value game = config()["game"];
    if (!game.isTable()) {
      game = Value::table();
      config().set("game", game);
    }
    game.set("bundle_path", binary + "/resources/Bundle/");
    config()["fonts"].set("kelmora", "fonts/arial.ttf");
    config()["fonts"].set("default", "fonts/DIN_Condensed_Bold.ttf");
    DeckService::instance().initService();
    layer = std::make_shared<platform::gfx::Layer>(platform::gfx::Viewport::pixels(W, H));
    // The two factors decide the sizes in the scaler test: 100 times the ui factor of 0.5 gives
    // the 50 expected there, and the default factor of 1 leaves 100.
    Unpacker::instance().initFunctions(Value::record({{"default", test::multiplier(1)}, {"ui", test::multiplier(0.5)}}));
    setConsoleHook([this](const std::string& line) { lines.push_back(line); });
  }
  // The hook captures this fixture, so it has to go before the fixture does; a console line
  // printed later would otherwise be pushed into a destroyed vector.
  void TearDown() override { setConsoleHook(nullptr); }

  // Gives null for a name without a builder, and the tests use the result unchecked, so the name
  // has to be that of a built scene. Registering the root here is what lets touch and touchAt
  // reach the scene.
  PanelPtr open(const std::string& name) {
    auto builder = scene(name);
    if (!builder) return nullptr;
    auto root = builder();
    root->show(layer);
    TouchInputService::instance().addTouchReceiver(root);
    return root;
  }
  // Runs the release callbacks of a panel, as a tap inside it would.
  static void press(const PanelPtr& p) {
    // The assertion returns from press alone: a null panel marks the test as failed, but the
    // caller carries on with its next line. The touch is handed straight to the panel at a fixed
    // point of 0, 0, so the panel's place on the screen plays no part.
    ASSERT_TRUE(p);
    p->_callTouchCallbacks(Value(int(T::Up)), std::make_shared<Touch>(Value(0), TouchPoint{0, 0}, T::Up));
  }
  // Turns a layer point, with its origin in the middle and y upwards, into a window point with its
  // origin at the top left and y downwards. In the 1136 by 640 window 0, 0 becomes 568, 320 and
  // 100, 50 becomes 668, 270. The same Value(0) goes with each call, so Down, Move and Up read as
  // one finger.
  static void touch(int type, double x, double y) {
    TouchInputService::instance().onTouch(type, Value(0), {x + W / 2.0, H / 2.0 - y});
  }
  // The panel's location is read anew at each call, so a Down and an Up aimed at a panel that
  // moved in between land on different points. The offsets pick a spot beside that location, for
  // instance one that a child does not cover.
  static void touchAt(int type, const PanelPtr& p, double dx = 0, double dy = 0) {
    auto w = p->getProp()->worldLoc();
    touch(type, w.x + dx, w.y + dy);
  }
  // Needs a panel with a debug visual, since the text is read from that visual's label. A value
  // that is not a string goes through toString, so numbers can be compared as text too.
  static std::string label(const PanelPtr& p) {
    auto v = p->getDebugVisual()->label()->getString();
    return v.isString() ? v.asString() : v.toString();
  }
  // Draws this fixture's layer alone, then saves what the window holds. A failed save is reported
  // under the scene's name without ending the test. The render table and clear colour stay set on
  // the shared stage afterwards.
  void shoot(const std::string& name) {
    auto& stage = platform::gfx::Stage::instance();
    stage.setRenderTable({layer});
    stage.setClearColor({0.1, 0.1, 0.15, 1});
    stage.render();
    auto dir = std::filesystem::path(binary) / "screenshots" / "nui-demo";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(platform::gfx::Window::get().saveScreenshot((dir / (name + ".png")).string())) << name;
  }
  // One call is one frame of a sixtieth of a second, so the loops of 60 steps below stand for one
  // second and those of 240 for four.
  static void step(double dt = 1.0 / 60) { Engine::get().step(dt); }

  std::string binary;
  platform::gfx::LayerPtr layer;
  std::vector<std::string> lines;
};

// Each builder runs twice to show that it makes a new panel on each call and hands out no shared
// one. The second panel is destroyed before the first is shown, so that the picture holds a single
// scene. Names without a builder are passed over.
TEST_F(Gallery, EveryBuiltSceneOpensFreshAndIsSaved) {
  for (const auto& name : demo::Test::entryNames()) {
    auto builder = scene(name);
    if (!builder) continue;
    SCOPED_TRACE(name);
    auto first = builder();
    auto second = builder();
    ASSERT_TRUE(first);
    EXPECT_NE(first, second);
    second->destroy();
    first->show(layer);
    EXPECT_TRUE(first->isShowing());
    // A second lets show animations finish before the picture is taken.
    for (int i = 0; i < 60; ++i) step();
    shoot(name);
    first->destroy();
  }
}

// The gallery gets one counting builder in place of its named scenes, which shows when a scene is
// built: 0 times after opening, once after the first tap and twice after the next. A scene is
// therefore built on demand and is not kept for reuse after Back.
TEST_F(Gallery, EntriesOpenScenesUnderBackAndBackDestroysThem) {
  int builds = 0;
  std::vector<PanelPtr> built;
  SceneBuilder counted = [&] {
    ++builds;
    auto p = NUI::create(Value::record({{"id", "scene"}, {"debug", true}, {"size", test::pair(300, 300)}, {"priority", 5000}}));
    built.push_back(p);
    return p;
  };
  auto root = demo::Test::open(layer, {counted});
  TouchInputService::instance().addTouchReceiver(root);
  EXPECT_TRUE(root->isShowing());
  auto scroll = root->find("scroll").first;
  auto list = root->find("list").first;
  ASSERT_TRUE(scroll && list);
  ASSERT_EQ(list->getChildren().size(), 1u);
  auto entry = list->getChildren()[0];
  EXPECT_EQ(label(entry), "1");  // a builder entry is labelled by its place
  EXPECT_EQ(builds, 0);

  touchAt(T::Down, entry);
  touchAt(T::Up, entry);
  ASSERT_EQ(builds, 1);
  // While a scene is open the menu is detached from the root as well as hidden, so Back has to do
  // both: attach it again and show it.
  EXPECT_EQ(scroll->getParent(), nullptr);
  EXPECT_FALSE(scroll->isShowing());
  EXPECT_TRUE(built[0]->isShowing());
  // Back is found as the root's last child, here and in the tests below, so adding a child after
  // it would break them. It must outrank the scene, which asks for priority 5000, to stay
  // reachable in front of it.
  auto back = root->getChildren().back();
  EXPECT_EQ(label(back), "Back");
  EXPECT_GT(back->getPriority(), built[0]->getPriority());

  touchAt(T::Down, back);
  touchAt(T::Up, back);
  EXPECT_TRUE(built[0]->isDestroyedPanel());
  EXPECT_FALSE(back->isShowing());
  EXPECT_EQ(scroll->getParent(), root);
  EXPECT_TRUE(scroll->isShowing());

  touchAt(T::Down, entry);
  touchAt(T::Up, entry);
  ASSERT_EQ(builds, 2);
  EXPECT_NE(built[1], built[0]);
  EXPECT_TRUE(built[1]->isShowing());
}

TEST_F(Gallery, NamedEntriesAreLabelledByName) {
  auto root = demo::Test::open(layer);
  auto list = root->find("list").first;
  ASSERT_EQ(list->getChildren().size(), 30u);
  // The list keeps the order of entryNames. The test that reopens clipped scenes relies on this
  // when it turns a name's index into an entry of the list.
  for (std::size_t i = 0; i < 30; ++i) EXPECT_EQ(label(list->getChildren()[i]), demo::Test::entryNames()[i]);
  EXPECT_EQ(demo::Test::entryNames()[29], "forcedrag");
}

TEST_F(Gallery, EachOpeningGoesInFrontOnANewHudLayer) {
  auto& render = RenderService::instance();
  render.createWindow({double(W), double(H)});
  // Counted after createWindow, so that just the layers added by the two NUI::test calls make up
  // the difference of 2.
  auto before = render.getLayers().size();
  NUI::test();
  auto firstReceivers = TouchInputService::instance().getTouchReceivers();
  ASSERT_FALSE(firstReceivers.empty());
  auto first = firstReceivers.front();
  NUI::test();
  auto receivers = TouchInputService::instance().getTouchReceivers();
  EXPECT_EQ(render.getLayers().size(), before + 2);
  ASSERT_GE(receivers.size(), 2u);
  // The newest opening stands at the front of the receivers and the earlier one moves to second
  // place; neither replaces the other.
  EXPECT_NE(receivers.front(), first);
  EXPECT_EQ(receivers[1], first);
  EXPECT_EQ(RenderService::layerName(render.getLayers().back()), std::optional<std::string>("HUD"));
}

// The ids carry the size asked for, and the table holds the width after scaling: 50 where the ui
// factor applies and 100 where it does not.
TEST_F(Gallery, ScalerInheritsOnlyWithinOneBuild) {
  auto root = open("scaler");
  const std::pair<const char*, double> sizes[] = {
      {"inherited 100x100", 50}, {"cleared 100x100", 100}, {"forced 100x100", 50}, {"dynamic 100x100", 100}};
  for (const auto& [id, w] : sizes) {
    auto p = root->find(id).first;
    ASSERT_TRUE(p) << id;
    EXPECT_DOUBLE_EQ(p->getSize().first, w) << id;
  }
}

TEST_F(Gallery, PriorityButtonsStepTheLocalPriority) {
  auto root = open("priority");
  auto red = root->find("red").first;
  // The starting value is read from the scene, so the test holds whatever it is: two presses up
  // must give start + 2 and one press down start + 1.
  const double start = red->getLocalPriority();
  press(root->find("+1 red").first);
  press(root->find("+1 red").first);
  EXPECT_DOUBLE_EQ(red->getLocalPriority(), start + 2);
  const auto n = [](double v) { return demo::kit::number(v); };
  // The label shows the panel's priority first and its local priority in brackets, and it has to
  // be written again after each press.
  EXPECT_EQ(label(red), n(red->getPriority()) + "( " + n(start + 2) + ")");
  press(root->find("-1 red").first);
  EXPECT_EQ(label(red), n(red->getPriority()) + "( " + n(start + 1) + ")");
  // The absolute panel keeps its own priority.
  EXPECT_DOUBLE_EQ(root->find("10 absolute").first->getPriority(), 10);
}

TEST_F(Gallery, VisibilityTogglesRememberTheChild) {
  auto root = open("visibility");
  auto parent = root->find("parent").first, child = root->find("child").first;
  EXPECT_TRUE(parent->isShowing());
  EXPECT_FALSE(child->isShowing());
  // The child's own state is kept apart from whether it can be seen. Switched on here, it
  // disappears together with its parent and returns with it, without being toggled again.
  press(root->find("toggle child").first);
  EXPECT_TRUE(child->isShowing());
  press(root->find("toggle parent").first);
  EXPECT_FALSE(parent->isShowing());
  EXPECT_FALSE(child->isShowing());
  press(root->find("toggle parent").first);
  EXPECT_TRUE(child->isShowing());
  // The child is now switched off while its parent shows. Hiding and showing the parent must not
  // bring it back.
  press(root->find("toggle child").first);
  press(root->find("toggle parent").first);
  press(root->find("toggle parent").first);
  EXPECT_TRUE(parent->isShowing());
  EXPECT_FALSE(child->isShowing());
}

TEST_F(Gallery, TouchesLabelTheirTypesAndLockCancels) {
  auto root = open("touches");
  auto parent = root->find("parent").first, child = root->find("child").first;
  touchAt(T::Down, child);
  EXPECT_EQ(label(child), "down");
  touchAt(T::Up, child);
  EXPECT_EQ(label(child), "release");
  // The point lies 35 to the left of the parent's location, so that the touch reaches the parent
  // and not the child.
  touchAt(T::Down, parent, -35, 0);
  EXPECT_EQ(label(parent), "down");
  touchAt(T::Up, parent, -35, 0);
  EXPECT_EQ(label(parent), "release");

  press(root->find("lock/unlock parent").first);
  EXPECT_TRUE(parent->isLocked());
  // Both labels were set to release by the taps above, so it is not enough that a locked panel
  // ignores the release: the text must have changed to something else as well.
  for (const auto& p : {child, parent}) {
    touchAt(T::Down, p, p == parent ? -35 : 0, 0);
    touchAt(T::Up, p, p == parent ? -35 : 0, 0);
    EXPECT_NE(label(p), "release");
  }
  press(root->find("lock/unlock parent").first);
  EXPECT_FALSE(parent->isLocked());

  // The nested panels answer one type each, with a shared counter.
  auto down = root->find("only down").first, up = root->find("only up").first;
  // Each tap may count once, although it consists of a Down and an Up and the panels are nested.
  // The first tap labels its panel 0 and the second labels the other one 1; a panel answering the
  // wrong type would push the second number higher.
  touchAt(T::Down, down, 90, 0);
  touchAt(T::Up, down, 90, 0);
  EXPECT_EQ(label(down), "0");
  touchAt(T::Down, up, 40, 0);
  touchAt(T::Up, up, 40, 0);
  EXPECT_EQ(label(up), "1");
}

TEST_F(Gallery, DynamicListsAddAndRemove) {
  auto root = open("listdynamic");
  auto lists = root->find("ui").first->getChildren();
  ASSERT_EQ(lists.size(), 6u);
  press(root->find("remove item").first);  // nothing to remove
  for (const auto& l : lists) EXPECT_TRUE(l->getChildren().empty());
  press(root->find("add item").first);
  press(root->find("add item").first);
  for (const auto& l : lists) EXPECT_EQ(l->getChildren().size(), 2u);
  // The panel is held here so that it can still be examined once it has left the list. Removing
  // takes the last item and must also stop it from showing.
  auto last = lists[0]->getChildren().back();
  press(root->find("remove item").first);
  for (const auto& l : lists) EXPECT_EQ(l->getChildren().size(), 1u);
  EXPECT_FALSE(last->isShowing());
}

TEST_F(Gallery, ListMoveWrapsAround) {
  auto root = open("listmove");
  auto lists = root->find("ui").first->getChildren();
  // The second value of find is the panel's place, counted from 1. With ten children a step back
  // from 1 leads to 10, a step forward from 10 leads to 1, and ten steps forward are a full turn.
  auto at = [](const PanelPtr& l) { return l->find("x").second; };
  for (const auto& l : lists) EXPECT_EQ(at(l), 1);
  press(root->find("-1").first);
  for (const auto& l : lists) EXPECT_EQ(at(l), 10);
  press(root->find("+1").first);
  for (const auto& l : lists) EXPECT_EQ(at(l), 1);
  for (int i = 0; i < 10; ++i) press(root->find("+1").first);
  for (const auto& l : lists) EXPECT_EQ(at(l), 1);
  EXPECT_EQ(lists[0]->getChildren().size(), 10u);
}

TEST_F(Gallery, DragTestClickableAndBounds) {
  auto root = open("dragtest");
  auto clickable = root->find("clickable").first;
  // The click prints to the console, and the fixture's hook stores it in lines. Expecting exactly
  // one entry also shows that opening the scene printed nothing.
  press(clickable);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "draggable panel was clicked!");
  auto limiter = root->find("limiter").first;
  EXPECT_EQ(root->findAll("limited").size(), 5u);
  ASSERT_TRUE(limiter);
}

}  // namespace
}  // namespace kelmora::nui::demo

namespace kelmora::nui::demo {
namespace {

TEST_F(Gallery, ScrollerDynamicGreysEachNewItem) {
  auto root = open("scrollerdynamic");
  std::vector<PanelPtr> lists;
  // Each scroll area in the two groups has its list as first child, and the groups together must
  // yield 8 lists.
  for (const char* id : {"ui_1", "ui_2"})
    for (const auto& area : root->find(id).first->getChildren()) lists.push_back(area->getChildren().front());
  ASSERT_EQ(lists.size(), 8u);
  press(root->find("remove item").first);
  for (const auto& l : lists) EXPECT_TRUE(l->getChildren().empty());
  for (int i = 0; i < 3; ++i) press(root->find("add item").first);
  for (const auto& l : lists) {
    ASSERT_EQ(l->getChildren().size(), 3u);
    // The red part grows by 0.1 with each item, counted from 0: three new items have 0, 0.1 and
    // 0.2. The tolerance leaves room for rounding.
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(l->getChildren()[i]->getDebugVisual()->rectangle()->getColor().r, 0.1 * i, 1e-6);
  }
  press(root->find("remove item").first);
  for (const auto& l : lists) EXPECT_EQ(l->getChildren().size(), 2u);
}

}  // namespace
}  // namespace kelmora::nui::demo

namespace kelmora::nui::demo {
namespace {

TEST_F(Gallery, ClippingCutsNestedAndSparesUnclipped) {
  auto root = open("clipping");
  step();
  shoot("clipping");
  // The picture is captured once, after shoot has drawn the frame, and the checks below all read
  // from it.
  platform::gfx::Image img = platform::gfx::Window::get().capture();
  // Reads the pixel at an offset from a panel's location. The offset has y upwards while image
  // rows run downwards from 0 to 639, hence the flip and the 1 taken off: a layer point of 0, 0 is
  // read at column 568, row 319.
  auto at = [&](const PanelPtr& p, double dx, double dy) {
    auto w = p->getProp()->worldLoc();
    return img.at(int(W / 2.0 + w.x + dx), int(H / 2.0 - 1 - (w.y + dy)));
  };
  auto noClip = root->find("no clip").first, doubleClip = root->find("double clip").first;
  // "no clip" lies outside the clipping root and is drawn whole.
  EXPECT_GT(at(noClip, 0, 0).g, 0.4);
  EXPECT_GT(at(noClip, -20, 20).g, 0.4);
  // "double clip" shows only inside "single clip".
  auto redness = [](const platform::gfx::Color& c) { return c.r - c.g; };
  // Red less green tells red from grey: the clear colour of 0.1, 0.1, 0.15 gives 0. The upper left
  // of the panel must be red, and the lower right must be cut away.
  EXPECT_GT(redness(at(doubleClip, -12, 12)), 0.2);
  EXPECT_LT(redness(at(doubleClip, 12, -12)), 0.05);
}

}  // namespace
}  // namespace kelmora::nui::demo

namespace kelmora::nui::demo {
namespace {

TEST_F(Gallery, AnchorToggles) {
  auto root = open("scrolleranchor");
  auto scroll = std::dynamic_pointer_cast<Scroll>(root->find("scroll").first);
  ASSERT_TRUE(scroll);
  // The anchor is a Value, so the test asks whether it is truthy and leaves its exact content
  // open.
  EXPECT_FALSE(scroll->getAnchor().truthy());
  press(root->find("toggle anchor").first);
  EXPECT_TRUE(scroll->getAnchor().truthy());
  press(root->find("toggle anchor").first);
  EXPECT_FALSE(scroll->getAnchor().truthy());
}

TEST_F(Gallery, ForceDragSharesItemsBetweenTheTwoInventories) {
  auto root = open("forcedrag");
  auto h = root->find("scrollHorizontal").first->find("inventory").first;
  auto v = root->find("scrollVertical").first->find("inventory").first;
  ASSERT_EQ(h->getChildren().size(), 10u);
  ASSERT_EQ(v->getChildren().size(), 10u);
  // The ids checked fit items dealt to the two lists in turn: place i of the vertical list, from
  // 0, would hold id 2 * (i + 1), which gives 2 at place 0 and 20 at place 9.
  EXPECT_EQ(h->getChildren()[0]->getId(), Value("id_1"));
  EXPECT_EQ(v->getChildren()[0]->getId(), Value("id_2"));
  EXPECT_EQ(v->getChildren()[9]->getId(), Value("id_20"));
  EXPECT_EQ(root->findAll("slot").size(), 3u);
}

TEST_F(Gallery, ForceDragPullsARedPanelOutOfTheListsIntoAnEmptySlot) {
  auto root = open("forcedrag");
  auto hScroll = std::dynamic_pointer_cast<Scroll>(root->find("scrollHorizontal").first);
  auto vScroll = std::dynamic_pointer_cast<Scroll>(root->find("scrollVertical").first);
  auto slots = root->findAll("slot");
  ASSERT_TRUE(hScroll && vScroll);
  ASSERT_EQ(slots.size(), 3u);
  // An item of the horizontal strip that lies inside the strip's window.
  auto h = hScroll->find("inventory").first;
  PanelPtr item;
  for (const auto& c : h->getChildren())
    if (!item && hScroll->_isPointInside(c->getProp()->worldLoc().x, c->getProp()->worldLoc().y)) item = c;
  ASSERT_TRUE(item);
  // Presses on a panel and moves in two steps, half way and then the whole way, leaving the finger
  // down so that the caller chooses where to release. The start is read once after the press, so
  // both moves are measured from the same point even if the panel shifts meanwhile.
  auto dragOut = [&](const PanelPtr& from, double dx, double dy) {
    touchAt(T::Down, from);
    auto w = from->getProp()->worldLoc();
    touch(T::Move, w.x + dx / 2, w.y + dy / 2);
    touch(T::Move, w.x + dx, w.y + dy);
  };
  // The newest red panel.
  auto hover = [&]() -> PanelPtr {
    auto all = root->findAll("hover_element");
    return all.empty() ? nullptr : all.back();
  };

  // Up out of the strip: a red panel follows the finger; released over an empty slot it stays.
  dragOut(item, 0, 60);
  auto red = hover();
  ASSERT_TRUE(red);
  // The touch changes hands in the middle of the gesture: the red panel becomes the selected
  // element and the strip stops scrolling, so the same finger can go on and drop the panel.
  EXPECT_EQ(root->getSelectedElement(), red);
  EXPECT_FALSE(hScroll->isScrolling());  // the strip's own touch ended
  touchAt(T::Move, slots[0]);
  touchAt(T::Up, slots[0]);
  EXPECT_EQ(red->getParent(), slots[0]);

  // Out of a grid item sideways, onto the full slot and released there: it is removed.
  auto v = vScroll->find("inventory").first;
  auto gridItem = v->getChildren()[0];
  // The pull is mainly sideways, across the direction of the vertical scroll, just as the pull of
  // 0, 60 above ran across the horizontal strip.
  dragOut(gridItem, -40, 5);
  auto second = hover();
  ASSERT_TRUE(second);
  // The first red panel still lies in its slot under the same id, so hover could return it if no
  // new one had been made, and the checks below would then look at the wrong panel.
  ASSERT_NE(second, red);
  EXPECT_FALSE(vScroll->isScrolling());
  touchAt(T::Move, slots[0]);
  touchAt(T::Up, slots[0]);
  EXPECT_EQ(second->getParent(), nullptr);
  EXPECT_EQ(slots[0]->getChildren().size(), 1u);
  // The grid springs back to where it was: its scroll is not left holding the ended touch.
  for (int i = 0; i < 120; ++i) step();
  EXPECT_NEAR(vScroll->getScrollPosition().second, 0, 0.5);
}

TEST_F(Gallery, ViewsShowOnlyTheirWindowAndTintByIndex) {
  auto root = open("listview");
  step();
  // The first list view, inside the first scroll area.
  std::shared_ptr<ListView> first;
  // Searches depth first and keeps the first ListView it meets. The lambda calls itself by name,
  // which is why it is held in a std::function.
  std::function<void(const PanelPtr&)> walk = [&](const PanelPtr& p) {
    if (!first) first = std::dynamic_pointer_cast<ListView>(p);
    for (const auto& c : p->getChildren()) walk(c);
  };
  walk(root);
  ASSERT_TRUE(first);
  auto [lo, hi] = first->getRangeOfVisibleIndexes();
  EXPECT_GE(lo, 1);
  EXPECT_LT(hi, 100);  // an 800-high window of 100-high items shows far fewer than 100
  // Visible indexes start at 1 and also select the child. Its colour and label both come from the
  // index: item 1 would have a red part of 0.01 and the text 1, so a child built for another index
  // would fail.
  auto child = first->getChild(int(lo));
  ASSERT_TRUE(child);
  EXPECT_NEAR(child->getDebugVisual()->rectangle()->getColor().r, lo / 100.0, 1e-6);
  EXPECT_EQ(label(child), std::to_string(int(lo)));
}

}  // namespace
}  // namespace kelmora::nui::demo

namespace kelmora::nui::demo {
namespace {

TEST_F(Gallery, BackRestoresTheMenuWhereItWasScrolled) {
  auto root = demo::Test::open(layer);
  step();
  shoot("gallery");
  auto scroll = std::dynamic_pointer_cast<Scroll>(root->find("scroll").first);
  ASSERT_TRUE(scroll);
  scroll->scrollTo(0, 400, std::nullopt, std::nullopt, true);
  step();
  // The position is read back, not assumed to be 400, so the test holds wherever the scroll came
  // to rest. The comparison at the end is exact: Back has to restore this very position.
  auto before = scroll->getScrollPosition();
  auto list = root->find("list").first;
  // This test does not register the root as a touch receiver, and the first entry may have been
  // scrolled out of view, so the entry is pressed directly.
  press(list->getChildren()[0]);  // "corners"
  ASSERT_TRUE(root->find("corners").first);
  step();
  shoot("gallery-scene");
  auto back = root->getChildren().back();
  press(back);
  EXPECT_FALSE(root->find("corners").first);
  step();
  EXPECT_EQ(scroll->getScrollPosition(), before);
}

}  // namespace
}  // namespace kelmora::nui::demo

namespace kelmora::nui::demo {
namespace {

TEST_F(Gallery, DragTestLimitsAndBounds) {
  auto root = open("dragtest");
  step();
  auto topleft = root->find("topleft").first, topright = root->find("topright").first;
  // Goes from the panel's location to the target in ten equal moves with a frame after each, so
  // that the drag can follow; a way of 200 is covered 20 at a time. After the release four seconds
  // of frames let the panel finish any movement home.
  auto drag = [&](const PanelPtr& p, double tx, double ty) {
    auto from = p->getProp()->worldLoc();
    touch(T::Down, from.x, from.y);
    for (int i = 1; i <= 10; ++i) {
      touch(T::Move, from.x + (tx - from.x) * i / 10, from.y + (ty - from.y) * i / 10);
      step();
    }
    touch(T::Up, tx, ty);
    for (int i = 0; i < 240; ++i) step();
  };
  // The free square of "topright" onto the full "topleft": it goes home.
  auto free = topright->getChildren()[2];
  auto target = topleft->getProp()->worldLoc();
  drag(free, target.x, target.y);
  // Both checks are needed: the full list must not have taken a fourth square, and the refused
  // square must be back under its old parent and not left without one.
  EXPECT_EQ(topleft->getChildren().size(), 3u);
  EXPECT_EQ(free->getParent(), topright);

  // A bounded square stays inside "limiter".
  auto limiter = root->find("limiter").first;
  auto limited = root->findAll("limited")[0];
  auto box = limiter->getProp()->worldLoc();
  auto [lw, lh] = limiter->getSize();
  auto from = limited->getProp()->worldLoc();
  touch(T::Down, from.x, from.y);
  // The finger travels 400 to the left and 400 upwards, far enough to pull against the left and
  // top limits.
  for (int i = 1; i <= 10; ++i) {
    touch(T::Move, from.x - 40 * i, from.y + 40 * i);
    step();
  }
  auto at = limited->getProp()->worldLoc();
  auto [sw, sh] = limited->getSize();
  // The limits are checked before the release, because they have to hold during the drag itself.
  EXPECT_TRUE(limited->isDragging());
  // Locations are centres, so half the size gives the edge. With a limiter 200 wide at 0, its left
  // edge is -100, and a square 40 wide may have its centre no further left than -80. Half a unit
  // is allowed for rounding.
  EXPECT_GE(at.x - sw / 2, box.x - lw / 2 - 0.5);
  EXPECT_LE(at.y + sh / 2, box.y + lh / 2 + 0.5);
  // Ends the touch, so that no drag is left open in the TouchInputService that the tests share.
  touch(T::Up, from.x - 400, from.y + 400);
}

}  // namespace
}  // namespace kelmora::nui::demo

namespace kelmora::nui::demo {
namespace {

// The skeleton object behind a panel's skeleton visual.
spine::SpineObjectPtr skeletonOf(const PanelPtr& p) { return p ? extendedSkeleton(p->getSpine()) : nullptr; }

// A missing text box yields a fixed text in place of a null access, so the comparison fails with a
// readable message.
std::string textOf(const spine::SpineObjectPtr& s, const char* tag) {
  auto box = s->getTextbox(tag);
  if (!box) return "(no text box)";
  auto v = box->getString();
  return v.isString() ? v.asString() : v.toString();
}

// Down and up on the current place of a slot's attachment (a tap).
void tapSlot(const spine::SpineObjectPtr& s, const char* slot) {
  auto att = s->getInternalAttachment(slot, std::nullopt, true);
  ASSERT_TRUE(att) << slot;
  auto w = att->worldLocation();
  // This is the conversion of Gallery::touch written out, since a free function cannot reach the
  // fixture's protected members; the numbers must be kept equal to W and H. The place is read once
  // before both events, so the Up lands where the Down did even if the slot begins to move.
  TouchInputService::instance().onTouch(T::Down, Value(0), {w.x + 1136 / 2.0, 640 / 2.0 - w.y});
  TouchInputService::instance().onTouch(T::Up, Value(0), {w.x + 1136 / 2.0, 640 / 2.0 - w.y});
}

TEST_F(Gallery, SpineTestCyclesElevenSkinsAndCountsButtonTaps) {
  auto root = open("spinetest");
  EXPECT_TRUE(AudioService::instance().hasSound("click")) << "the press actions' sound";
  auto main = root->find("main").first;
  auto s = skeletonOf(main);
  ASSERT_TRUE(s);
  // A second is enough for the opening animation to give way to idle, which the checks below and
  // the taps on the button depend on.
  for (int i = 0; i < 60; ++i) step();
  EXPECT_EQ(textOf(s, "ANIMATED_TEXT"), "!!! ANIMATED_TEXT !!!");
  EXPECT_EQ(s->getCurrentAnimation(1), "idle");

  // The twelfth name is the first one again, which shows the cycle starting over after eleven
  // presses. Names recur within the cycle, so the order has to be followed step by step.
  const char* expected[] = {"skin_01", "skin_02", "default", "skin_02", "skin_01", "default",
                            "skin_01", "skin_02", "skin_01", "skin_02", "default", "skin_01"};
  auto skin = root->find("skin").first;
  for (const char* name : expected) {
    press(skin);
    EXPECT_EQ(s->getSkin(), name);
    EXPECT_EQ(label(skin), std::string("skin: ") + name);
  }

  // Each tap on the skeleton's button counts into its text and hides the skeleton.
  for (int taps = 1; taps <= 2; ++taps) {
    SCOPED_TRACE(taps);
    tapSlot(s, "button_click");
    EXPECT_EQ(textOf(s, "BUTTON"), std::to_string(taps));
    // The panel counts as hidden at once, while the skeleton still has its disappear animation to
    // play. Only after the frames below must _hiding be cleared and the main prop be gone from the
    // layer.
    EXPECT_FALSE(main->isShowing());
    EXPECT_TRUE(s->_hiding);
    EXPECT_EQ(s->getCurrentAnimation(1), "disappear");
    for (int i = 0; i < 60; ++i) step();
    EXPECT_FALSE(s->_hiding);
    EXPECT_FALSE(layer->hasProp(s->getMainProp()));
    // The skeleton is shown again and given time to reach idle, so that the next round taps a
    // button at rest. The count must survive this: the second tap reads 2.
    press(root->find("show").first);
    EXPECT_TRUE(main->isShowing());
    EXPECT_EQ(s->getCurrentAnimation(1), "appear");
    for (int i = 0; i < 60; ++i) step();
    EXPECT_EQ(s->getCurrentAnimation(1), "idle");
  }
  press(root->find("hide").first);
  EXPECT_TRUE(s->_hiding);
}

TEST_F(Gallery, SpineTestMixesQueriesAndAttachments) {
  auto root = open("spinetest");
  auto s = skeletonOf(root->find("main").first);
  ASSERT_TRUE(s);
  for (int i = 0; i < 60; ++i) step();

  // Five animations follow each other and the sixth press returns to the first.
  const char* order[] = {"animation_mixing_scaling_1", "animation_mixing_scaling_2", "animation_mixing_translation_x_1",
                         "animation_mixing_translation_x_2", "animation_mixing_translation_y",
                         "animation_mixing_scaling_1"};
  auto mix = root->find("mix").first;
  for (int i = 0; i < 6; ++i) {
    press(mix);
    // The mixes play on track 10, apart from tracks 1 and 2, where the query below must still find
    // idle and animated_text.
    EXPECT_EQ(s->getCurrentAnimation(10), order[i]);
    auto track = s->track(10);
    ASSERT_TRUE(track);
    EXPECT_TRUE(track->loop);
    // The first press is left out because the test expects a blend only from an earlier mix.
    if (i > 0) {
      // Every step blends over one second from the one before.
      ASSERT_TRUE(track->previous) << i;
      EXPECT_EQ(track->previous->name, order[i - 1]);
      EXPECT_DOUBLE_EQ(track->mixDuration, 1);
    }
  }

  // The lines are compared as a whole and in order, so anything printed earlier, by the opening or
  // the six mixes, would make this fail.
  press(root->find("query").first);
  const std::vector<std::string> query = {"has animation\t\"animated_text\"?\ttrue",
                                          "has animation\t\"none_animated_text\"?\tfalse",
                                          "current animation on track 1:\tidle",
                                          "current animation on track 2:\tanimated_text",
                                          "attachment name for slot:\tbutton_glow"};
  EXPECT_EQ(lines, query);

  // Emptied so that the next comparison sees the tap's line alone.
  lines.clear();
  tapSlot(s, "skinned_button_click");
  EXPECT_EQ(lines, std::vector<std::string>{"skinned button click"});
  // Unlike a tap on button_click, this one must leave the panel showing.
  EXPECT_TRUE(root->find("main").first->isShowing());

  // The attachments: a nested skeleton and an image in their slots; the title's text box.
  EXPECT_EQ(s->nestedObjects().size(), 1u);
  EXPECT_TRUE(s->getAttachmentProp("slot_prop_spine_insert"));
  EXPECT_TRUE(s->getAttachmentProp("slot_prop_image_replacement"));
  EXPECT_EQ(textOf(s, "TITLE"), "Localized Title");
}

TEST_F(Gallery, SpineTouchTestOnlyTheFirstButtonOwnsItsSlot) {
  auto root = open("spinetouchtest");
  for (int i = 0; i < 60; ++i) step();
  std::vector<PanelPtr> panels;
  std::vector<spine::SpineObjectPtr> skeletons;
  std::vector<int> downs(3, 0);
  for (int i = 0; i < 3; ++i) {
    panels.push_back(root->find("button" + std::to_string(i + 1)).first);
    skeletons.push_back(skeletonOf(panels.back()));
    ASSERT_TRUE(skeletons.back());
    // The counters are captured by reference and the index by value, so each callback goes on
    // counting for its own panel after the loop has moved on.
    panels.back()->getSpine()->onTouch("green_button", Value(), Value(int(T::Down)), [&downs, i](const TouchPtr&) {
      ++downs[i];
      return Value();
    });
  }
  shoot("spinetouchtest");
  // The three buttons stand apart: left, middle, right.
  auto at = [&](int i) { return skeletons[i]->getInternalAttachment("green_button", std::nullopt, true)->worldLocation(); };
  EXPECT_LT(at(0).x, at(1).x - 100);
  EXPECT_GT(at(2).x, at(1).x + 100);

  struct Case {
    const char* what;
    platform::gfx::Vec2 point;
    int selected;        // index into panels
    std::vector<int> downs;
  };
  // The cases run in this order and the counts add up over them. After the first two they stand at
  // 1, 1, 0. The third button and the empty spot must leave them there and select the second
  // panel, which shows that a touch on the third button goes to the second panel without counting
  // as a press of its button.
  const Case cases[] = {
      {"on the first button", at(0), 0, {1, 0, 0}},
      {"on the second button", at(1), 1, {1, 1, 0}},
      {"on the third button", at(2), 1, {1, 1, 0}},
      {"on no button", {at(1).x, at(1).y + 200}, 1, {1, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    touch(T::Down, c.point.x, c.point.y);
    EXPECT_EQ(root->getSelectedElement(), panels[c.selected]);
    touch(T::Up, c.point.x, c.point.y);
    EXPECT_EQ(downs, c.downs);
  }
  EXPECT_EQ(skeletons[0]->getCurrentAnimation(1), "idle");
  EXPECT_EQ(textOf(skeletons[1], "BUTTON_TEXT"), "without flag 2");
}

TEST_F(Gallery, ForceDragStripShowsEveryItemInsideItsWindow) {
  auto root = open("forcedrag");
  auto hScroll = std::dynamic_pointer_cast<Scroll>(root->find("scrollHorizontal").first);
  ASSERT_TRUE(hScroll);
  for (int i = 0; i < 60; ++i) step();
  auto items = hScroll->find("inventory").first->getChildren();
  ASSERT_EQ(items.size(), 10u);
  // The strip is as wide as its list, so at rest every item lies inside it.
  for (const auto& item : items) {
    // This is the same point test by which the drag test above picks its item, so it also confirms
    // that the strip has items to pick.
    auto w = item->getProp()->worldLoc();
    EXPECT_TRUE(hScroll->_isPointInside(w.x, w.y)) << item->getId().toString() << " at " << w.x;
  }
}

TEST_F(Gallery, ReopeningClippedScenesLeavesNoObjectsBehind) {
  auto root = demo::Test::open(layer);
  TouchInputService::instance().addTouchReceiver(root);
  step();
  const auto& names = demo::Test::entryNames();
  auto entries = root->find("list").first->getChildren();
  for (const char* name : {"clipping", "scroller", "listview"}) {
    SCOPED_TRACE(name);
    // The name's index in entryNames picks the entry, so each name in the loop has to occur there.
    auto entry = entries[std::find(names.begin(), names.end(), name) - names.begin()];
    // The first round may create objects that stay for good, so its count serves as the baseline.
    // A second round of opening and closing must end with the same number.
    std::size_t live[2] = {0, 0};
    for (auto& count : live) {
      touchAt(T::Down, entry);
      touchAt(T::Up, entry);
      for (int f = 0; f < 10; ++f) step();
      auto back = root->getChildren().back();
      touchAt(T::Down, back);
      touchAt(T::Up, back);
      for (int f = 0; f < 10; ++f) step();
      // Counted after ten frames have followed Back, which gives objects released with a delay
      // time to go.
      count = Object::liveCount();
    }
    EXPECT_EQ(live[1], live[0]);
  }
}

}  // namespace
}  // namespace kelmora::nui::demo
