// The ship designer with real fingers on the panel kit: every drop outcome with its events and
// sound, the sorted inventory and its level lock, the tutorial's restrictions and drag example,
// the tabs of the station, panning, closing and the shop covering the designer.
#include <gtest/gtest.h>

#include <functional>

#include "game/space/SpaceMap.h"
#include "kelmora/map/GameObject.h"
#include "game/space/ShipDesignerAdapter.h"
#include "game/space/ShipDesignerTestSupport.h"
#include "game/ui/hud/BuildMenuController.h"
#include "game/ui/hud/shop/ShopController.h"
#include "kelmora/ui/nui/NUI.h"

namespace korvane::test {
namespace {

using Vec = kelmora::platform::gfx::Vec2;
using E = ShipDesigner::EVENTS;

// Touches are sent to an open ship designer, and the tests check how part records move between the
// player's owned list and the numbered slots of the hull. Drag helpers turn cells and slots into
// screen points; events and sounds are recorded as they fire, and step() runs the frames in which
// the panels catch up. The first suite runs one table row per drop outcome, while the later tests
// take up selection, sorting, tutorial limits, tabs, panning and closing. Slots, lists and grid
// children are numbered from 1, and a fresh hull holds parts in slots 1 and 3 with slot 2 free.
struct DropRow {
  const char* name;
  std::function<void(DesignerTest&)> drag;
  // What the hull holds afterwards in slots 1 to 3, as "id:level" or "-".
  std::vector<std::string> slots;
  // The owned list's last entry afterwards, as "id:level".
  std::string lastOwned;
  std::size_t attached, contentsChanged, detached;
  bool placeSound;
  // The slot index "detached_ship_part" carries (nil: absent).
  Value detachedSlot = Value();
};

// Shortens a record for comparison, such as "plasma_cannon:5" for the cannon of level 5. Anything
// that is not a table, such as an empty slot, becomes "-".
std::string label(const Value& p) { return p.isTable() ? p["id"].asString() + ":" + p["level"].toString() : "-"; }

struct DropOutcomes : DesignerTest, ::testing::WithParamInterface<DropRow> {};

// Rows start from plasma_cannon:5, an empty slot and protector:3, with transam:1 last in the owned
// list. A part pushed out of its slot is appended to that list, so it becomes the last entry. A
// mounted part dropped on its own slot or on empty space is attached again, with the events but
// without the sound. A swap between two slots attaches once and reports no changed contents.
const DropRow DROPS[] = {
    {"GridPartOnEmptySlot",
     [](DesignerTest& t) { t.dragFromGrid(t.cellOf(t.ownedPart("plasma_cannon", 7)), t.at(t.designer().getSlot(2))); },
     {"plasma_cannon:5", "plasma_cannon:7", "protector:3"}, "transam:1", 1, 1, 0, true},
    {"GridPartOnFullSlot",
     [](DesignerTest& t) { t.dragFromGrid(t.cellOf(t.ownedPart("plasma_cannon", 7)), t.at(t.designer().getSlot(1))); },
     {"plasma_cannon:7", "-", "protector:3"}, "plasma_cannon:5", 1, 1, 1, true},
    {"GridPartOnEmptySpace",
     [](DesignerTest& t) { t.dragFromGrid(t.cellOf(t.ownedPart("plasma_cannon", 7)), t.emptyHull()); },
     {"plasma_cannon:5", "-", "protector:3"}, "transam:1", 0, 0, 0, false},
    {"GridPartBackIntoTheInventory",
     [](DesignerTest& t) { t.dragFromGrid(t.cellOf(t.ownedPart("plasma_cannon", 7)), t.overInventory()); },
     {"plasma_cannon:5", "-", "protector:3"}, "transam:1", 0, 0, 0, false},
    {"MountedPartOnEmptySlot", [](DesignerTest& t) { t.dragFromSlot(1, t.at(t.designer().getSlot(2))); },
     {"-", "plasma_cannon:5", "protector:3"}, "transam:1", 1, 1, 0, true},
    {"MountedPartSwapped", [](DesignerTest& t) { t.dragFromSlot(1, t.at(t.designer().getSlot(3))); },
     {"protector:3", "-", "plasma_cannon:5"}, "transam:1", 1, 0, 0, true},
    {"MountedPartOnItsOwnSlot", [](DesignerTest& t) { t.dragFromSlot(1, t.at(t.designer().getSlot(1))); },
     {"plasma_cannon:5", "-", "protector:3"}, "transam:1", 1, 1, 0, false},
    {"MountedPartOnEmptySpace", [](DesignerTest& t) { t.dragFromSlot(1, t.emptyHull()); },
     {"plasma_cannon:5", "-", "protector:3"}, "transam:1", 1, 1, 0, false},
    {"MountedPartIntoTheInventory", [](DesignerTest& t) { t.dragFromSlot(1, t.overInventory()); },
     {"-", "-", "protector:3"}, "plasma_cannon:5", 0, 0, 1, false, Value(1)},
};

TEST_P(DropOutcomes, MoveTheRecordsAndFireTheirEventsAndSound) {
  const DropRow& row = GetParam();
  open();
  const std::size_t ownedBefore = owned().len();
  row.drag(*this);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(label(shipItems()[k]), row.slots[k - 1]) << "slot " << k;
  EXPECT_EQ(label(owned()[int(owned().len())]), row.lastOwned);
  // A record lies in one place: the owned list and the slots together hold the same parts.
  std::size_t mounted = 0;
  for (int k = 1; k <= 3; ++k) mounted += shipItems()[k].isTable() ? 1 : 0;
  // The 2 stands for the parts mounted at the start, in slots 1 and 3. A drop that copied a record
  // or lost one would break this sum even if the slots looked right.
  EXPECT_EQ(owned().len() + mounted, ownedBefore + 2);
  EXPECT_EQ(events->count(E::AttachedPart), row.attached);
  EXPECT_EQ(events->count(E::SlotContentsChanged), row.contentsChanged);
  EXPECT_EQ(events->count(E::DetachedPart), row.detached);
  // A part replaced by another is detached with a nil index, while one dragged into the inventory
  // names the slot it left. Rows without a detach have no firing to look at, so they skip this.
  if (row.detached) EXPECT_EQ(events->argsOf(E::DetachedPart).front(), row.detachedSlot);
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "place_ship_part"), row.placeSound ? 1 : 0);
  EXPECT_FALSE(designer().isDragging());
  // The slots show what the hull holds, and each mounted part has its element.
  for (int k = 1; k <= 3; ++k) {
    auto slot = designer().getSlot(k);
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->getChildren().size(), shipItems()[k].isTable() ? 1u : 0u) << "slot " << k;
    auto s = skeletonOf(slot);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->getCurrentAnimation(1), shipItems()[k].isTable() ? "full" : "empty") << "slot " << k;
  }
}

// The row's name becomes part of the test's name, and GoogleTest accepts only letters, digits and
// underscores there and needs each name to be unique.
INSTANTIATE_TEST_SUITE_P(Designer, DropOutcomes, ::testing::ValuesIn(DROPS),
                         [](const ::testing::TestParamInfo<DropRow>& info) { return std::string(info.param.name); });

TEST_F(DesignerTest, AnAttachedPartNamesItsIdRecordAndSlot) {
  open();
  const Value cannon = ownedPart("plasma_cannon", 7);
  dragFromGrid(cellOf(cannon), at(designer().getSlot(2)));
  ASSERT_EQ(events->count(E::AttachedPart), 1u);
  // The recorded events are walked directly because all three arguments matter here, while argsOf
  // gives one value for each firing.
  for (const auto& f : events->fired) {
    if (f.event != E::AttachedPart) continue;
    ASSERT_EQ(f.args.size(), 3u);
    EXPECT_EQ(f.args[0], Value("plasma_cannon"));
    EXPECT_EQ(f.args[1], cannon) << "the record itself";
    EXPECT_EQ(f.args[2], Value(2));
  }
  // Touching the cell selected the cannon in the grid. After the drop the source has to change to
  // the ship and the index to the slot, or the selection would still point at a cell that is gone.
  EXPECT_EQ(designer().getSelectedItem(), cannon) << "the selection follows the dropped part";
  EXPECT_EQ(designer().getSelectedSource(), ShipDesigner::Source::Ship);
  EXPECT_EQ(designer().getSelectedIndex(), 2);
}

TEST_F(DesignerTest, HoveringASlotPreviewsTheHullWithThePartAndLightsTheFreeSlots) {
  open();
  const Value cannon = ownedPart("plasma_cannon", 7);
  // Unlike dragFromGrid, this leaves the finger down over the slot, so the state in the middle of
  // a drag can be checked. Slot 1 is full, which shows that a hovered slot lights up whether or
  // not it is free.
  pullFromGrid(cellOf(cannon), at(designer().getSlot(1)));
  EXPECT_TRUE(designer().isDragging());
  EXPECT_EQ(skeletonOf(designer().getSlot(1))->getCurrentAnimation(1), "selected");
  EXPECT_EQ(skeletonOf(designer().getSlot(2))->getCurrentAnimation(1), "empty_glowing");
  EXPECT_EQ(designer().getTooltipPreview()[1], cannon) << "the cannon in place of the mounted one";
  EXPECT_EQ(cellOf(cannon), nullptr) << "its cell leaves the grid while it is dragged";
  // Leaving the slot has to undo the preview: the slot shows "full" again and the previewed hull
  // goes back to the part really mounted. The hull's own record is not touched during the hover.
  move(emptyHull());
  EXPECT_EQ(skeletonOf(designer().getSlot(1))->getCurrentAnimation(1), "full");
  EXPECT_EQ(designer().getTooltipPreview()[1], shipItems()[1]);
  up(emptyHull());
  step(10);
  EXPECT_TRUE(cellOf(cannon)) << "back in the grid";
}

TEST_F(DesignerTest, TheGridSortsByQualityThenLevelAndLocksPartsAboveTheHull) {
  open();
  // Weapons: the rare cannon first, then the lasers by level; the get-more cell last.
  std::vector<std::string> shown;
  const Value& list = designer().getDisplayedList();
  // The last entry is a plain value and not a part record, so it is handled apart; label would
  // turn it into "-".
  for (std::size_t i = 1; i <= list.len(); ++i) shown.push_back(list[int(i)] == Value("get_more") ? "get_more" : label(list[int(i)]));
  // Quality outweighs level: the rare cannon of level 7 stands before the laser of level 12.
  // Between the two lasers the higher level comes first.
  EXPECT_EQ(shown, (std::vector<std::string>{"plasma_cannon:7", "plasma_beam:12", "plasma_beam:4", "get_more"}));
  EXPECT_EQ(designer().getGrid()->getChild(4)->getId(), Value("get_more_button"));

  const Value high = ownedPart("plasma_beam", 12);
  auto cell = cellOf(high);
  ASSERT_TRUE(cell);
  EXPECT_EQ(skeletonOf(cell)->getCurrentAnimation(1), "item_locked");
  EXPECT_EQ(skeletonOf(cellOf(ownedPart("plasma_beam", 4)))->getCurrentAnimation(1), "item");
  dragFromGrid(cell, at(designer().getSlot(2)));
  EXPECT_FALSE(shipItems()[2].isTable()) << "a level 12 part cannot leave the grid of a level 10 hull";
  EXPECT_EQ(events->count(E::AttachedPart), 0u);

  // A cell recycled for another part shows and selects that part, never the one before.
  auto adapter = designer().getAdapter();
  ASSERT_TRUE(adapter);
  // The cell that showed the locked laser is handed back to the adapter for position 1, where the
  // cannon stands. The lock, the rarity and the part selected by a touch must all be replaced,
  // otherwise a tap would pick the laser under the cannon's picture.
  auto reused = adapter->getPanel(1, cell);
  ASSERT_EQ(reused, cell);
  step(2);
  EXPECT_EQ(skeletonOf(cell)->getCurrentAnimation(1), "item") << "the level 7 cannon is not locked";
  EXPECT_EQ(skeletonOf(cell)->getCurrentAnimation(2), "rarity_rare");
  down(at(cell));
  up(at(cell));
  step(2);
  EXPECT_EQ(designer().getSelectedItem()["id"], list[1]["id"]);
  EXPECT_EQ(designer().getSelectedItem()["level"], list[1]["level"]);
}

TEST_F(DesignerTest, AMountedWeaponDroppedIntoTheShieldTabSwitchesToTheWeapons) {
  open(false, Value(2));
  // The designer was opened on tab 2, where a cannon has no cell. The drop moves it to the end of
  // the owned list and changes to tab 1, so the last owned entry must have a cell there.
  dragFromSlot(1, overInventory());
  EXPECT_EQ(designer().getActiveTab(), 1);
  ASSERT_EQ(events->count(E::SwitchedTab), 1u);
  EXPECT_EQ(events->argsOf(E::SwitchedTab).front(), Value(1));
  EXPECT_TRUE(cellOf(owned()[int(owned().len())])) << "the unmounted cannon shows in the weapons";
}

TEST_F(DesignerTest, TutorialRestrictionsRefuseDragsAndMarkTheOtherCells) {
  open();
  designer().setDisabledShipPartDrags(true);
  dragFromGrid(cellOf(ownedPart("plasma_beam", 4)), at(designer().getSlot(2)));
  EXPECT_FALSE(shipItems()[2].isTable()) << "drags disabled";
  EXPECT_TRUE(designer().getHullView()->find(Value("ship_slots")).first->isLocked());
  // The general ban is lifted before the next restriction is set, so the refusals below come from
  // the asked-for part alone.
  designer().setDisabledShipPartDrags(false);

  // Two conditions decide whether a cell can be dragged: the id must match and the level must not
  // exceed the hull's 10. The cannon fails the first, the laser of level 12 fails the second, and
  // the laser of level 4 passes both and becomes the start of the drag example.
  designer().setDesiredPartDragId(Value("plasma_beam"));
  auto beam = cellOf(ownedPart("plasma_beam", 4));
  ASSERT_TRUE(beam);
  EXPECT_FALSE(beam->fields()["lockedDragging"].truthy());
  EXPECT_TRUE(cellOf(ownedPart("plasma_cannon", 7))->fields()["lockedDragging"].truthy());
  EXPECT_TRUE(cellOf(ownedPart("plasma_beam", 12))->fields()["lockedDragging"].truthy()) << "above the hull's level";
  ASSERT_TRUE(designer().getDragExample());
  EXPECT_EQ(designer().getDragExampleStart(), beam);

  dragFromGrid(cellOf(ownedPart("plasma_cannon", 7)), at(designer().getSlot(2)));
  EXPECT_FALSE(shipItems()[2].isTable()) << "only the asked-for part may leave the grid";
  dragFromGrid(beam, at(designer().getSlot(2)));
  EXPECT_EQ(label(shipItems()[2]), "plasma_beam:4");

  // Dropping the restriction has to take away both of its traces, the moving example and the marks
  // on the cells.
  designer().resetDesiredPartDragId();
  EXPECT_FALSE(designer().getDragExample());
  EXPECT_FALSE(cellOf(ownedPart("plasma_cannon", 7))->fields()["lockedDragging"].truthy());
}

TEST_F(DesignerTest, TheDragExampleFollowsAScrolledGrid) {
  // Twelve more weapons make the grid long enough to scroll. They are added before the designer
  // opens, so the list it builds already holds them.
  for (int i = 0; i < 12; ++i) player()->getShipParts().append(part("plasma_cannon", 1, "common"));
  open();
  designer().setDesiredPartDragId(Value("plasma_beam"), Value(1));
  auto example = designer().getDragExample();
  ASSERT_TRUE(example);
  auto start = designer().getDragExampleStart();
  ASSERT_TRUE(start);
  step(2);
  const Vec first = example->getProp()->getLoc();
  EXPECT_NEAR(first.x, at(start).x, 1e-6);
  EXPECT_NEAR(first.y, at(start).y, 1e-6);
  // The grid moves up under the window; the next pass starts from the cell's new place.
  designer().getScroll()->scrollTo(0, 120, std::nullopt, std::nullopt, true);
  step(2);
  const Vec moved = at(start);
  // Without a real change of place the loop below could succeed on a position that never took the
  // scroll into account.
  ASSERT_NE(moved.y, first.y);
  // The first pass slides to the slot and fades; the next one sets off from the moved cell.
  bool restarted = false;
  // Up to 400 frames are allowed for the running pass to end, and the loop stops at the first
  // frame in which the example sits exactly on the moved cell.
  for (int frame = 0; frame < 400 && !restarted; ++frame) {
    step();
    const Vec now = example->getProp()->getLoc();
    restarted = std::abs(now.x - moved.x) < 1e-6 && std::abs(now.y - moved.y) < 1e-6;
  }
  EXPECT_TRUE(restarted) << "the example never set off from the scrolled cell";
  designer().removeFTUEDragElementExample();
  EXPECT_FALSE(designer().getDragExample());
  // Some frames run after the removal, so an update still reaching for the example would show
  // itself here.
  step(5);
}

TEST_F(DesignerTest, TheStationOffersNoEngineTab) {
  // The ship is opened on the engine tab first, so that the station, opened next without naming a
  // tab, would take over tab 4 if it could.
  open(false, Value(4));
  EXPECT_EQ(designer().getActiveTab(), 4);
  designer().hide();
  // Events of the ship's opening are dropped, which lets the counts below speak for the station
  // alone.
  events->fired.clear();
  space->showShipDesigner(true, Value());
  EXPECT_EQ(designer().getActiveTab(), 1) << "the engine tab gave way to the first";
  const auto reapplied = events->argsOf(E::SwitchedTab);
  EXPECT_FALSE(reapplied.empty());
  for (const Value& tab : reapplied) EXPECT_TRUE(tab.isNil()) << "a re-applied tab names none";
  EXPECT_EQ(events->count(E::Opened), 1u);
  events->fired.clear();
  auto engine = kelmora::nui::NUI::Globals()["ship_designer_tab_engine"].as<kelmora::nui::Panel>();
  ASSERT_TRUE(engine);
  EXPECT_EQ(skeletonOf(engine)->getCurrentAnimation(1), "disabled");
  tap(engine, "tab_click");
  EXPECT_EQ(designer().getActiveTab(), 1);
  EXPECT_EQ(events->count(E::SwitchedTab), 0u);
  EXPECT_TRUE(sounds.empty());

  auto hulls = kelmora::nui::NUI::Globals()["ship_designer_tab_hull"].as<kelmora::nui::Panel>();
  tap(hulls, "tab_click");
  EXPECT_EQ(designer().getActiveTab(), 3);
  EXPECT_EQ(events->argsOf(E::SwitchedTab), (std::vector<Value>{Value(3)}));
  EXPECT_EQ(player()->getMenuState()["tab"], Value(3));
  // A second tap on the hull tab adds no event. The lock set afterwards refuses the weapon tab as
  // well, so tab 3 stays active to the end.
  tap(hulls, "tab_click");
  EXPECT_EQ(events->count(E::SwitchedTab), 1u) << "the active tab asks for nothing";
  designer().setTabLockState(true);
  tap(kelmora::nui::NUI::Globals()["ship_designer_tab_weapon"].as<kelmora::nui::Panel>(), "tab_click");
  EXPECT_EQ(designer().getActiveTab(), 3);
}

TEST_F(DesignerTest, PanningTheStationStopsAtItsBoundsAndTheShipStaysPut) {
  struct Pan {
    double dx, dy, x, y;
  };
  open(true);
  auto hull = designer().getHullView();
  const auto home = hull->getPos();
  // Each pan starts where the last one left the hull. The second keeps the y of the first, since
  // its dy is 0, and stops at x 488. The third runs into the lower bounds, -405 and -324. From
  // there the fourth would reach x 2595 and y 8676, and is held at 488 and 397.
  const Pan pans[] = {{100, 50, home.first + 100, home.second + 50}, {5000, 0, 488, home.second + 50},
                      {-9000, -9000, -405, -324}, {3000, 9000, 488, 397}};
  const Vec base = emptyHull();
  for (const Pan& pan : pans) {
    down(base);
    // The way is split into two moves, and the hull must follow the whole of it: the first row
    // expects the full 100 and 50, with nothing lost at the start of the drag.
    move({base.x + pan.dx / 2, base.y + pan.dy / 2});
    move({base.x + pan.dx, base.y + pan.dy});
    up({base.x + pan.dx, base.y + pan.dy});
    EXPECT_NEAR(hull->getPos().first, pan.x, 1e-6);
    EXPECT_NEAR(hull->getPos().second, pan.y, 1e-6);
  }
  designer().hide();
  open(false);
  // The position is read after the ship has been opened, since its resting place need not be the
  // station's.
  const auto ship = designer().getHullView()->getPos();
  down(base);
  move({base.x + 200, base.y + 100});
  up({base.x + 200, base.y + 100});
  EXPECT_EQ(designer().getHullView()->getPos(), ship);
}

TEST_F(DesignerTest, AStationSlotTakesAHullPartAndTheStationsRecordHoldsIt) {
  const Value plates = part("titanium_plates", 1, "common");
  // The plates must be owned before the designer opens on tab 3, or there would be no cell to
  // drag.
  owned().append(plates);
  open(true, Value(3));
  // Its upper slot comes into view once the station is pushed down.
  const Vec base = emptyHull();
  // y grows upwards here, so a drag of -300 pushes the station down. The slot's place is asked for
  // after the pan, when the drop is made.
  down(base);
  move({base.x, base.y - 150});
  move({base.x, base.y - 300});
  up({base.x, base.y - 300});
  dragFromGrid(cellOf(plates), at(designer().getSlot(1)));
  EXPECT_EQ(player()->getSpaceStationConfig()["items"][1], plates);
  EXPECT_FALSE(shipItems()[2].isTable()) << "the ship's record is left alone";
  EXPECT_EQ(events->argsOf(E::SlotContentsChanged), (std::vector<Value>{Value(1)}));
}

TEST_F(DesignerTest, ASecondFingerIsSwallowedAndSelectsNothing) {
  open();
  const Value cannon = ownedPart("plasma_cannon", 7);
  down(at(cellOf(cannon)));
  ASSERT_EQ(designer().getSelectedItem(), cannon);
  const Vec laser = at(cellOf(ownedPart("plasma_beam", 4)));
  // The touch service counts from the top left corner with y downwards, while panel points count
  // from the middle with y upwards. The middle of the screen, (0, 0), becomes (W / 2, H / 2).
  kelmora::TouchInputService::instance().onTouch(kelmora::Touch::TYPE::Down, Value(8), {laser.x + W / 2.0, H / 2.0 - laser.y});
  auto second = kelmora::TouchInputService::instance().getTouch(Value(8));
  ASSERT_TRUE(second);
  // True means the designer took the touch, so nothing beneath it reacts, while the selection
  // stays with the first finger. Both fingers are lifted at the end so that no touch remains open.
  EXPECT_TRUE(designer().handleTouch(second));
  EXPECT_EQ(designer().getSelectedItem(), cannon);
  kelmora::TouchInputService::instance().onTouch(kelmora::Touch::TYPE::Up, Value(8), {laser.x + W / 2.0, H / 2.0 - laser.y});
  up(at(cellOf(cannon)));
}

TEST_F(DesignerTest, GetMoreOpensTheShopOverTheDesignerAndClosingTheShopBringsItBack) {
  open();
  player()->getMenuState().set("tab", 1);
  // The displayed list includes the get-more entry at its end, so its length is also the index of
  // that cell.
  auto getMore = designer().getGrid()->getChild(int(designer().getDisplayedList().len()));
  ASSERT_TRUE(getMore);
  ASSERT_EQ(getMore->getId(), Value("get_more_button"));
  // Earlier calls are cleared so that the save found below belongs to this tap.
  game().sync->clearCalls();
  const Vec p = at(getMore);
  down(p);
  up(p);
  const auto& hud = game().getHudController();
  auto shop = hud->getMainBottomHud()->getBuildMenuController()->getShopController();
  EXPECT_EQ(hud->getBottomHuds().back(), std::static_pointer_cast<kelmora::Object>(shop));
  EXPECT_FALSE(designer().isShowing());
  EXPECT_EQ(events->count(E::Closed), 1u);
  EXPECT_TRUE(player()->getMenuState()["id"].isNil()) << "the menu state is emptied";
  EXPECT_TRUE(game().sync->called("save"));

  // The shop is closed through the build menu that holds it, and this must bring the designer back
  // without another call to open. The one opening counted afterwards is that return.
  hud->getMainBottomHud()->getBuildMenuController()->rolloutDisappear();
  EXPECT_TRUE(designer().isShowing());
  EXPECT_EQ(events->count(E::Opened), 1u);
}

TEST_F(DesignerTest, ClosingRefusedByTheTutorialHidesTheButtonAndTakesEveryTouch) {
  open();
  designer().setCanClose(false);
  auto cancel = designer().getView()->find(Value("cancel")).first;
  EXPECT_FALSE(cancel->isShowing());
  EXPECT_FALSE(designer().getView()->find(Value("ship_tooltip")).first->isShowing());
  // The touch lies near a corner, away from the buttons, and goes straight to the designer. It
  // must still be taken, or it would reach what lies behind while the tutorial keeps the designer
  // open.
  EXPECT_TRUE(designer().handleTouch(std::make_shared<kelmora::Touch>(Value(3), kelmora::TouchPoint{1, 1}, kelmora::Touch::TYPE::Down)));
  designer().setCanClose(true);
  EXPECT_TRUE(cancel->isShowing());
  tap(cancel, "cancel_click");
  EXPECT_FALSE(designer().isShowing());
  // The space side keeps its own answer to whether the designer shows, and it has to agree after
  // closing by the button.
  EXPECT_FALSE(space->isShipDesignerShowing());
}

TEST_F(DesignerTest, ClosingADesignerOpenedFromTheSpaceMapShowsTheMapAgain) {
  auto map = std::make_shared<SpaceMap>();
  game().setSpaceMap(map);
  map->enable();
  auto marker = std::make_shared<kelmora::GameObject>(nullptr);
  marker->loadConfig(Value("enemy"), Value::table());
  marker->setVisible(true);
  // The marker stands in for the map's scene. It is inserted before the designer opens, because
  // isShowing stays true under the designer and only an object's visibility tells whether the
  // scene is hidden.
  map->insertObject(marker);
  open();
  EXPECT_TRUE(map->isShowing()) << "covered, still counted as showing";
  EXPECT_FALSE(marker->isVisible()) << "the scene is hidden under the designer";
  tap(designer().getView()->find(Value("cancel")).first, "cancel_click");
  EXPECT_TRUE(marker->isVisible()) << "shown again";
  EXPECT_TRUE(map->isShowing());
  map->disable();
}

}  // namespace
}  // namespace korvane::test
