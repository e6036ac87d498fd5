// Panel trees: building from descriptions, scaling, alignment, sizes, priorities, clipping,
// visibility, tree operations, search, the global index and destruction.
#include <gtest/gtest.h>

#include "kelmora/ui/nui/Factory.h"
#include "kelmora/ui/nui/NuiTestSupport.h"
#include "kelmora/ui/nui/Updater.h"
#include "support/LogCapture.h"

namespace kelmora::nui {
namespace {

using namespace nui::test;
using kelmora::test::LogCapture;
using A = NUI::Align;
using F = NUI::Flags;

// Builds panel trees from description records and reads back the size, place, priority, clipping
// and visibility the panels worked out. A description goes through make, and the finished tree is
// then changed with calls such as add, show and destroy, while the fixture's layer tells which
// props are on display. Lists and child indexes start at 1, and places are measured from the
// parent's centre with y growing upward. The later tests turn to shared state around the tree: the
// global index, the constant tables and the frame updater.
class PanelLayout : public NuiFixture {};

TEST_F(PanelLayout, ChildrenAsOneTableOrAListOfOneBuildTheSameTree) {
  Value child = Value::record({{"id", "c"}, {"size", pair(10, 20)}});
  auto a = make(Value::record({{"children", child}}));
  auto b = make(Value::record({{"children", Value::list({Value::record({{"id", "c"}, {"size", pair(10, 20)}})})}}));
  ASSERT_EQ(a->getChildren().size(), 1u);
  ASSERT_EQ(b->getChildren().size(), 1u);
  EXPECT_EQ(a->getChildren()[0]->getId(), Value("c"));
  EXPECT_EQ(a->getSize(), b->getSize());
  EXPECT_EQ(a->getSize(), (std::pair<double, double>{10, 20}));

  Value roots = NUI::createAll(Value::list({Value::record({{"id", "x"}}), Value::record({{"id", "y"}})}));
  ASSERT_EQ(roots.len(), 2u);
  EXPECT_EQ(roots[1].as<Panel>()->getId(), Value("x"));
  EXPECT_EQ(roots[2].as<Panel>()->getId(), Value("y"));
  EXPECT_NE(roots[1].as<Panel>(), roots[2].as<Panel>());
}

TEST_F(PanelLayout, ScalerIsInheritedByWritingItIntoChildDescriptions) {
  struct Case {
    Value parentScaler, childScaler;
    double childWidth;
  };
  // The ui scaler doubles, so a child 10 wide reads 20. A child's own scaler beats its parent's:
  // false under ui stays at 10, and ui under popups gives 20. Inherit acts like a missing key,
  // which leaves 10 at a root and gives 20 under ui.
  std::vector<Case> cases = {
      {"ui", Value(), 20}, {false, Value(), 10}, {Value(), Value(), 10}, {"ui", false, 10}, {"popups", "ui", 20},
      {"Inherit", Value(), 10}, {"ui", "Inherit", 20},
  };
  for (auto& c : cases) {
    // Building writes the scaler into the child record, so a record reused across cases would
    // carry the first case's scaler into the next.
    Value child = Value::record({{"size", pair(10, 10)}});
    if (!c.childScaler.isNil()) child.set("scaler", c.childScaler);
    Value d = Value::record({{"children", Value::list({child})}});
    if (!c.parentScaler.isNil()) d.set("scaler", c.parentScaler);
    auto root = make(d);
    EXPECT_EQ(root->getChildren()[0]->getSize().first, c.childWidth) << c.parentScaler.toString();
  }
  // A shared child description keeps the scaler of the parent it was first built under.
  Value shared = Value::record({{"size", pair(10, 10)}});
  auto first = make(Value::record({{"scaler", "ui"}, {"children", shared}}));
  auto second = make(Value::record({{"scaler", "popups"}, {"children", shared}}));
  // The build under popups found a scaler already in the record and kept it, so parents with
  // different scalers must not share a child record.
  EXPECT_EQ(shared["scaler"], Value("ui"));
  EXPECT_EQ(second->getChildren()[0]->getSize().first, 20);
}

TEST_F(PanelLayout, ScalingCopiesTheRecordsAndSparesTheScreenSize) {
  Value size = pair(100, 50);
  Value d = Value::record({{"scaler", "ui"}, {"size", size}, {"pos", pair(5, 6)}, {"pivot", pair(1, 2)}});
  auto p = make(d);
  EXPECT_EQ(p->getSize(), (std::pair<double, double>{200, 100}));
  EXPECT_EQ(p->getPos(), (std::pair<double, double>{10, 12}));
  EXPECT_EQ(p->getProp()->getPiv(), (platform::gfx::Vec2{2, 4}));
  EXPECT_EQ(size[1], Value(100));

  // The value handed out by ScreenSize is recognised by identity and stays unscaled; a new pair
  // with the same two numbers counts as an ordinary size and is doubled.
  Value screen = NUI::ScreenSize();
  auto full = make(Value::record({{"scaler", "ui"}, {"size", screen}}));
  EXPECT_EQ(full->getSize(), (std::pair<double, double>{screen[1].asNumber(), screen[2].asNumber()}));
  auto copy = make(Value::record({{"scaler", "ui"}, {"size", pair(screen[1].asNumber(), screen[2].asNumber())}}));
  EXPECT_EQ(copy->getSize().first, 2 * screen[1].asNumber());

  // setPos is in final units.
  p->setPos(100, 0);
  EXPECT_EQ(p->getPos(), (std::pair<double, double>{100, 0}));
  EXPECT_EQ(loc(p), (platform::gfx::Vec2{100, 0}));
}

TEST_F(PanelLayout, SizeFallsBackFromWidthAndHeightToSizeToChildren) {
  EXPECT_EQ(make(Value::table())->getSize(), (std::pair<double, double>{0, 0}));
  auto p = make(Value::record({{"width", 30}, {"size", pair(10, 20)}}));
  EXPECT_EQ(p->getSize(), (std::pair<double, double>{30, 20}));
  auto parent = make(Value::record(
      {{"children", Value::list({Value::record({{"size", pair(50, 10)}}), Value::record({{"size", pair(20, 40)}})})}}));
  // Both children are centred, so their joint box takes the larger extent on either axis: width 50
  // from the first, height 40 from the second.
  EXPECT_EQ(parent->getSize(), (std::pair<double, double>{50, 40}));
}

// The parent's box runs from -100 to 100 in x and from -50 to 50 in y. For TopLeft the child's
// centre lands at x = -100 + 10 + 10 = -80 and y = 50 - 5 - 10 = 35. When opposite flags are
// combined, Left beats Right and Top beats Bottom, so Left | Right also gives x = -80.
TEST_F(PanelLayout, ChildrenAreAlignedInsideTheParentsBoxWithPosAsOffset) {
  struct Case {
    int align;
    double x, y;
  };
  // Parent 200 × 100, child 20 × 10 with pos (10, -10).
  std::vector<Case> cases = {
      {A::Center, 10, -10},      {A::TopLeft, -80, 35},      {A::TopRight, 100, 35},
      {A::BottomLeft, -80, -55}, {A::BottomRight, 100, -55}, {A::Left | A::Right, -80, -10},
      {A::Top | A::Bottom, 10, 35},
  };
  for (auto& c : cases) {
    auto root = make(Value::record(
        {{"size", pair(200, 100)},
         {"children", Value::record({{"size", pair(20, 10)}, {"pos", pair(10, -10)}, {"align", c.align}})}}));
    EXPECT_EQ(loc(root->getChildren()[0]), (platform::gfx::Vec2{c.x, c.y})) << "align " << c.align;
  }
  // A root's align has no effect; its pos is its place in the layer.
  auto root = make(Value::record({{"align", A::TopLeft}, {"pos", pair(7, 8)}, {"size", pair(10, 10)}}));
  EXPECT_EQ(loc(root), (platform::gfx::Vec2{7, 8}));
  // Children's top-left corner after layout.
  auto two = make(Value::record({{"size", pair(200, 100)},
                                 {"children", Value::list({Value::record({{"size", pair(20, 10)}, {"align", A::Left}}),
                                                           Value::record({{"size", pair(20, 30)}})})}}));
  // The two values come from different children: the left-aligned one starts at x = -100, while
  // the centred one, 30 high, reaches y = 15, above the first one's 5.
  EXPECT_EQ((*two->getChildrenTopLeft())[0], -100);
  EXPECT_EQ((*two->getChildrenTopLeft())[1], 15);
}

// A local priority is added to the parent's, so a gets 10 + 5 = 15. With AbsolutePriority the 5 of
// b stands alone, and c, which names none, gets the default of 1 and ends at 11.
TEST_F(PanelLayout, PrioritiesFlowDownTheTree) {
  auto root = make(Value::record(
      {{"priority", 10},
       {"children", Value::list({Value::record({{"id", "a"}, {"priority", 5}}),
                                 Value::record({{"id", "b"}, {"priority", 5}, {"flags", F::AbsolutePriority}}),
                                 Value::record({{"id", "c"}})})}}));
  EXPECT_EQ(root->getPriority(), 10);
  EXPECT_EQ(root->find("a").first->getPriority(), 15);
  EXPECT_EQ(root->find("b").first->getPriority(), 5);
  EXPECT_EQ(root->find("c").first->getPriority(), 11);
  auto a = root->find("a").first;
  a->setLocalPriority(2);
  EXPECT_EQ(a->getPriority(), 12);
  // Without an argument the default of 1 returns, not the 5 from the description, hence 11.
  a->setLocalPriority();
  EXPECT_EQ(a->getPriority(), 11);
}

// A panel without a clipping key takes over its parent's rectangle, and so does deep, two levels
// down. False cuts the chain for free and for the panel below it. True makes a new rectangle that
// keeps a link to the outer one, as inner shows.
TEST_F(PanelLayout, ClippingPassesTheNearestRectangleDown) {
  auto root = make(Value::record(
      {{"size", pair(100, 100)},
       {"clipping", true},
       {"children", Value::list({Value::record({{"id", "plain"}, {"size", pair(300, 10)},
                                                {"children", Value::record({{"id", "deep"}})}}),
                                 Value::record({{"id", "free"}, {"clipping", false}, {"size", pair(300, 10)},
                                                {"children", Value::record({{"id", "under"}})}}),
                                 Value::record({{"id", "inner"}, {"clipping", true}, {"size", pair(40, 40)}})})}}));
  auto rect = root->getScissorRect();
  ASSERT_TRUE(rect);
  EXPECT_EQ(rect->getRect().xMax, 50);
  EXPECT_EQ(root->find("plain").first->getProp()->getScissorRect(), rect);
  EXPECT_EQ(root->find("deep").first->getProp()->getScissorRect(), rect);
  EXPECT_EQ(root->find("free").first->getProp()->getScissorRect(), nullptr);
  EXPECT_EQ(root->find("under").first->getProp()->getScissorRect(), nullptr);
  auto inner = root->find("inner").first->getScissorRect();
  ASSERT_TRUE(inner);
  EXPECT_EQ(inner->getScissorRect(), rect);
}

TEST_F(PanelLayout, VisibilityFollowsTheVisibleFlagAndTheParent) {
  auto root = make(Value::record(
      {{"children", Value::list({Value::record({{"id", "shy"}, {"visible", false}}), Value::record({{"id", "open"}})})}}));
  auto shy = root->find("shy").first;
  auto open = root->find("open").first;
  root->show(layer);
  EXPECT_TRUE(root->isShowing());
  EXPECT_TRUE(open->isShowing());
  EXPECT_FALSE(shy->isShowing());
  EXPECT_TRUE(layer->hasProp(open->getProp()));
  // A direct show overrides the flag that held shy back while the parent's show passed down the
  // tree.
  shy->show();
  EXPECT_TRUE(shy->isShowing());

  // A hidden-marked panel inserted into a showing parent is shown.
  auto late = make(Value::record({{"visible", false}}));
  root->add(late);
  EXPECT_TRUE(late->isShowing());

  // A showing panel inserted into a hidden parent is hidden, and stays so when the parent shows.
  auto hiddenParent = make(Value::table());
  auto shown = make(Value::table());
  shown->show(layer);
  hiddenParent->add(shown);
  EXPECT_FALSE(shown->isShowing());
  hiddenParent->show(layer);
  EXPECT_FALSE(shown->isShowing());

  // remove with keepVisible leaves the child showing.
  root->remove(open, true);
  EXPECT_TRUE(open->isShowing());
  EXPECT_EQ(open->getParent(), nullptr);
  root->hide();
  EXPECT_FALSE(shy->isShowing());
  EXPECT_FALSE(layer->hasProp(root->getProp()));
}

TEST_F(PanelLayout, TreeOperationsSearchAndRemoval) {
  auto root = make(Value::table());
  auto a = make(Value::record({{"id", "a"}, {"size", pair(1, 1)}}));
  auto b = make(Value::record({{"id", "b"}, {"children", Value::record({{"id", "x"}})}}));
  auto c = make(Value::record({{"id", "x"}}));
  root->add(a);
  // Position 1 puts the list in front of a and keeps its order: b, c, a.
  root->insert(std::vector<PanelPtr>{b, c}, 1);
  EXPECT_EQ(root->getIndex(b), 1);
  EXPECT_EQ(root->getIndex(c), 2);
  EXPECT_EQ(root->getIndex(a), 3);
  root->move(a, 1);
  EXPECT_EQ(root->getIndex(a), 1);
  root->move(make(Value::table()), 1);  // not a child: nothing
  EXPECT_EQ(root->getChildren().size(), 3u);

  // The search goes depth first, so the x inside b is met before c, the later sibling with the
  // same id. The index is the place within the found panel's own parent, hence 1.
  auto [found, index] = root->find("x");
  EXPECT_EQ(found, b->getChildren()[0]);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(b->find("b").first, b);
  EXPECT_EQ(b->find("b").second, 0);
  EXPECT_EQ(root->find("nobody").first, nullptr);
  EXPECT_EQ(root->findAll("x").size(), 2u);

  {
    LogCapture logs;
    root->insert(PanelPtr(), 1);
    EXPECT_TRUE(logs.contains("Inserting nil child into panel with id:"));
  }
  // The former parent comes back with the index held until then, 3 in the order a, b, c. A panel
  // without a parent yields null.
  auto [from, old] = root->remove(c);
  EXPECT_EQ(from, root);
  EXPECT_EQ(old, 3);
  EXPECT_EQ(root->remove(c).first, nullptr);

  auto empty = make(Value::table());
  empty->removeAll();
  empty->destroyAll();
  root->removeAll();
  EXPECT_TRUE(root->getChildren().empty());
  EXPECT_EQ(a->getParent(), nullptr);
}

TEST_F(PanelLayout, GlobalIndexAndIdempotentDestroy) {
  auto first = make(Value::record({{"id", "hud"}, {"flags", F::GlobalIndex}}));
  EXPECT_EQ(NUI::Globals()["hud"].as<Panel>(), first);
  // An id holds one panel, so the newer one replaces the older, which stays alive outside the
  // index.
  auto second = make(Value::record({{"id", "hud"}, {"flags", F::GlobalIndex}}));
  EXPECT_EQ(NUI::Globals()["hud"].as<Panel>(), second);
  // Destroying the first erases the entry, whoever holds it now.
  first->destroy();
  EXPECT_TRUE(NUI::Globals()["hud"].isNil());
  first->destroy();
  EXPECT_TRUE(first->isDestroyed());
  {
    LogCapture logs;
    make(Value::record({{"flags", F::GlobalIndex}}));
    EXPECT_TRUE(logs.contains("Panel is set to have GlobalId, but its missing it!"));
  }

  auto root = make(Value::record({{"children", Value::record({{"id", "kid"}})}}));
  root->show(layer);
  auto kid = root->find("kid").first;
  kid->destroy();
  EXPECT_TRUE(root->getChildren().empty());
  EXPECT_FALSE(layer->hasProp(kid->getProp()));
  // The pointer keeps the object alive after destroy, so a repeated destroy and a point test must
  // still work on it.
  root->destroy();
  root->destroy();
  EXPECT_EQ(layer->propCount(), 0u);
  EXPECT_FALSE(root->_isPointInside(0, 0));
}

TEST_F(PanelLayout, ClosedConstantTablesComplainAboutMissingNames) {
  Value t = NUI::tables();
  EXPECT_EQ(t["Align"]["TopLeft"], Value(5));
  EXPECT_EQ(t["Flags"]["GlobalIndex"], Value(64));
  EXPECT_EQ(t["Flow"]["UpLeft"], Value(10));
  EXPECT_EQ(t["Scaler"]["None"], Value(false));
  {
    LogCapture logs;
    // Both names are known and have nil as their value, so the lookup must tell a nil entry from
    // an unknown key before it complains.
    EXPECT_TRUE(t["Scaler"]["Inherit"].isNil());
    EXPECT_TRUE(t["Shaders"]["None"].isNil());
    EXPECT_FALSE(logs.contains("Tried to access table with non-existing key:"));
  }
  {
    LogCapture logs;
    EXPECT_TRUE(t["Align"]["Middle"].isNil());
    EXPECT_TRUE(logs.contains("Tried to access table with non-existing key:"));
  }
  {
    // An unknown scaler name behaves like no scaler after the complaint.
    LogCapture logs;
    Value child = Value::record({{"size", pair(10, 10)}});
    auto root = make(Value::record({{"scaler", t["Scaler"]["Huge"]}, {"children", child}}));
    EXPECT_TRUE(logs.contains("Tried to access table with non-existing key:"));
    EXPECT_EQ(root->getChildren()[0]->getSize().first, 10);
  }
  EXPECT_TRUE(t["Globals"]["whatever"].isNil());
}

// A root built with children is registered without being shown, while one without children waits
// for show. The second show adds no second entry, so the count stays at 2: withKids and alone.
TEST_F(PanelLayout, UpdaterRegistersRootsOnceAndUpdatesEveryFrame) {
  auto& updater = Updater::instance();
  auto withKids = make(Value::record({{"children", Value::record({})}}));
  EXPECT_TRUE(updater.has(withKids.get()));
  auto alone = make(Value::table());
  EXPECT_FALSE(updater.has(alone.get()));
  alone->show(layer);
  alone->show(layer);
  EXPECT_TRUE(updater.has(alone.get()));
  EXPECT_EQ(updater.count(), 2u);
  updater.remove(make(Value::table()).get());
  EXPECT_EQ(updater.count(), 2u);
  // Only the root is registered.
  EXPECT_FALSE(updater.has(withKids->getChildren()[0].get()));
  alone->hide();
  EXPECT_FALSE(updater.has(alone.get()));
}

struct Counted : Updatable {
  int updates = 0;
  void update(double) override { ++updates; }
};

TEST_F(PanelLayout, UpdaterRemoveDropsEveryEntryAtTheAddress) {
  // A dropped object's entry lingers until the next frame; a new object at the same address
  // registers beside it, and removing that object must not leave it registered.
  Counted object;
  auto& updater = Updater::instance();
  // The empty deleter keeps the pointer from deleting an object on the stack. Two pointers made
  // this way are separate owners of one address, so dropped can expire while live stays valid.
  std::shared_ptr<Updatable> dropped(&object, [](Updatable*) {});
  updater.add(dropped);
  dropped.reset();
  std::shared_ptr<Updatable> live(&object, [](Updatable*) {});
  updater.add(live);
  // Removal goes by address and has to take out the expired entry and the live one; stopping at
  // the first match would leave live registered.
  updater.remove(&object);
  EXPECT_FALSE(updater.has(&object));
  // live is still held during this frame, so a leftover entry would be updated and raise the
  // count.
  step();
  EXPECT_EQ(object.updates, 0);
}

}  // namespace
}  // namespace kelmora::nui
