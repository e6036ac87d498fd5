// Scroll areas driven by code (anchoring, scrolling to a point), virtualised lists and grids
// fed by adapters, and dragging an item out of a scroll list.
#include <memory>
#include <string>

#include "kelmora/nui_demo/SceneKit.h"
#include "kelmora/ui/nui/panels/List.h"
#include "kelmora/ui/nui/panels/ListView.h"
#include "kelmora/ui/nui/panels/Scroll.h"
#include "kelmora/ui/nui/visuals/Visual.h"
#include "kelmora/render/system/Unpacker.h"
#include "platform/gfx/Easing.h"

namespace kelmora::nui::demo {

namespace {

using namespace kit;
using A = NUI::Align;
using Fl = NUI::Flow;
using D = NUI::Direction;
using F = NUI::Flags;

// Gives null both when the id is not found and when the panel found is not a Scroll, so callers
// test the result before using it.
std::shared_ptr<Scroll> scrollOf(const PanelPtr& root, const std::string& id) {
  return std::dynamic_pointer_cast<Scroll>(root->find(id).first);
}

// Ten items of 100 with gaps of 5 run to 10 * 100 + 9 * 5 = 1045, more than the 800 of the window,
// so there is something to scroll when the anchor is toggled.
PanelPtr scrolleranchor() {
  Value tree = scrollArea(D::Horizontal, 800, 800,
                          Value::record({{"type", type("List")}, {"gap", 5}, {"children", numbered(10, 100, 100)}}),
                          {{"id", "scroll"}, {"scaler", NUI::Scaler::UI}});
  auto root = NUI::create(screenRoot(controlBar({"toggle anchor"}), tree, false));
  std::weak_ptr<Panel> weak = root;
  tap(root, "toggle anchor", [weak] {
    auto r = weak.lock();
    if (!r) return;
    // The new anchor is the opposite of the old one's truthiness, so whatever value was there
    // before, the setting is a plain boolean from the first tap on.
    if (auto s = scrollOf(r, "scroll")) s->setAnchor(Value(!s->getAnchor().truthy()));
  });
  return root;
}

// Shows eight scroll areas with different flows, alignments and directions, which three buttons
// move together. The areas are numbered scroll_1 to scroll_8, and the mover below relies on that
// numbering.
PanelPtr scrollermove() {
  // The eight content lists share the id "content". That works because the mover searches for it
  // from within one scroll at a time, not from the root.
  auto content = [](int count, double w, double h, int flow, int align) {
    return Value::record({{"type", type("List")},
                          {"id", "content"},
                          {"gap", 5},
                          {"flow", flow},
                          {"align", align},
                          {"children", numbered(count, w, h)}});
  };
  auto area = [](int n, int direction, double w, double h, Value c) {
    return scrollArea(direction, w, h, std::move(c), {{"id", "scroll_" + std::to_string(n)}});
  };
  Value rowA = group(Fl::Down, Value::list({area(1, D::Horizontal, 800, 100, content(20, 100, 100, Fl::Right, A::Left)),
                                            area(2, D::Horizontal, 800, 100, content(20, 100, 100, Fl::Left, A::Right)),
                                            area(3, D::Horizontal, 400, 60, content(20, 50, 50, Fl::Right, A::Left))}));
  // Areas 7 and 8 combine both directions with a bitwise or. Their ten items of 150 run to 10 *
  // 150 + 9 * 5 = 1545 along the flow, against a window of 300.
  Value rowB = group(Fl::Right, Value::list({area(4, D::Vertical, 100, 500, content(20, 100, 100, Fl::Down, A::Top)),
                                             area(5, D::Vertical, 100, 500, content(20, 100, 100, Fl::Up, A::Bottom)),
                                             area(6, D::Vertical, 60, 500, content(20, 50, 50, Fl::Down, A::Top)),
                                             area(7, D::Horizontal | D::Vertical, 300, 300,
                                                  content(10, 150, 150, Fl::Down, A::Top)),
                                             area(8, D::Horizontal | D::Vertical, 300, 300,
                                                  content(10, 150, 150, Fl::Right, A::Left))}));
  auto root = NUI::create(
      screenRoot(controlBar({"move start", "move mid", "move end"}), group(Fl::Down, Value::list({rowA, rowB}))));
  std::weak_ptr<Panel> weak = root;
  // Returns a tap handler for one fraction of the content. The handler copies the weak root, the
  // fraction and the curve, since it runs long after this function has returned.
  auto mover = [weak](double fraction, std::optional<platform::gfx::Curve> curve) {
    return [weak, fraction, curve] {
      auto r = weak.lock();
      if (!r) return;
      // The bound has to match the number of areas built above. A ninth area would stay still
      // until it is raised.
      for (int n = 1; n <= 8; ++n) {
        auto s = scrollOf(r, "scroll_" + std::to_string(n));
        if (!s) continue;
        auto c = s->find("content").first;
        if (!c) continue;
        auto [w, h] = c->getSize();
        // The target is a fraction of the content's size on both axes, whatever direction the area
        // scrolls in. For a content of 2000 by 100, the fraction 0.5 asks for the point 1000, 50.
        s->scrollTo(w * fraction, h * fraction, 1.0, curve);
      }
    };
  };
  tap(root, "move start", mover(0, platform::gfx::Curve(platform::gfx::Ease::SoftSmooth)));
  tap(root, "move mid", mover(0.5, std::nullopt));
  tap(root, "move end", mover(1, std::nullopt));
  return root;
}

// Fills a view's panel for an index: a debug square whose red grows with the index.
PanelPtr fill(int index, const PanelPtr& given, std::pair<double, double> designSize, double red) {
  // A panel handed in is used again and keeps the size it was created with, because designSize is
  // read only when a new one is made. A view with items of several sizes must therefore hand back
  // a panel of the right type.
  PanelPtr panel = given;
  if (!panel)
    panel = NUI::create(box(index, designSize.first, designSize.second,
                            {{"scaler", NUI::Scaler::UI}, {"color", rgba(red, 0.5, 0.5, 0.5)}}));
  if (auto dv = panel->getDebugVisual()) {
    if (auto rect = dv->rectangle()) {
      auto c = rect->getColor();
      // Index 42 gives a red of 0.42, while green, blue and alpha stay as they were. This replaces
      // the red given at creation, so that argument shows only on a panel without a debug
      // rectangle.
      rect->setColor(index / 100.0, c.g, c.b, c.a);
    }
  }
  // The label is set on both paths, since a reused panel still carries the text of the index it
  // showed before.
  setLabel(panel, index);
  return panel;
}

// Adapters report sizes already multiplied by this factor, while the panels get the bare design
// size together with the UI scaler. The two must agree: with a factor of 2, a 100 panel has to be
// reported as 200, or the view would lay out cells that do not fit it.
double ui() { return Unpacker::instance().multiplier(Value(NUI::Scaler::UI)); }

// Feeds a list view with 100 items of one size. The size in getSize() and the design size passed
// to fill() are the same 100 and have to be changed together.
class ListViewAdapter : public Adapter {
  KEL_CLASS(ListViewAdapter, "kelmora.nui.tests.listview.Adapter", Adapter)
 public:
  int getCount() override { return 100; }
  std::pair<double, double> getSize(const Value&) override { return {100 * ui(), 100 * ui()}; }
  PanelPtr getPanel(int index, const PanelPtr& panel) override { return fill(index, panel, {100, 100}, 0.5); }
};

// Feeds a grid view with items of three sizes. The type of an index decides its size, and both
// getSize() and getPanel() go through side(), so the reported size and the panel built cannot
// drift apart.
class GridViewAdapter : public Adapter {
  KEL_CLASS(GridViewAdapter, "kelmora.nui.tests.gridview.Adapter", Adapter)
 public:
  int getCount() override { return 100; }
  // Types repeat in threes: indices 3, 4 and 5 give types 0, 1 and 2, and so sides of 75, 50 and
  // 25.
  Value getType(int index) override { return Value(index % 3); }
  static double side(const Value& type) {
    // A type that is neither 0 nor 1 ends up at 25, and so does the fallback of -1.
    int t = type.asInt(-1);
    return t == 0 ? 75 : t == 1 ? 50 : 25;
  }
  std::pair<double, double> getSize(const Value& type) override { return {side(type) * ui(), side(type) * ui()}; }
  PanelPtr getPanel(int index, const PanelPtr& panel) override {
    // The side is left unscaled here because fill() creates the panel with the UI scaler.
    // Multiplying by ui() as in getSize() would scale it twice.
    double s = side(getType(index));
    return fill(index, panel, {s, s}, 1);
  }
};

// The counterpart with a single size: 100 items of 90, with no getType() of its own because the
// items do not differ.
class GridViewAdapterTwo : public Adapter {
  KEL_CLASS(GridViewAdapterTwo, "kelmora.nui.tests.gridview.Adapter", Adapter)
 public:
  int getCount() override { return 100; }
  std::pair<double, double> getSize(const Value&) override { return {90 * ui(), 90 * ui()}; }
  PanelPtr getPanel(int index, const PanelPtr& panel) override { return fill(index, panel, {90, 90}, 1); }
};

// Builds the description of an adapter-fed view. The extras are written last, so an extra named
// "type" or "adapter" would replace the one set here.
Value view(const char* kind, AdapterPtr adapter, Extra extra) {
  Value v = Value::record({{"type", type(kind)}, {"adapter", Value(std::move(adapter))}});
  for (const auto& [k, x] : extra) v.set(k, x);
  return v;
}

PanelPtr listview() {
  // Each call makes an adapter of its own, so the twelve lists on the page share no adapter
  // object.
  auto lv = [](int flow, int align, double gap = 0) {
    return view("ListView", std::make_shared<ListViewAdapter>(), {{"flow", flow}, {"align", align}, {"gap", gap}});
  };
  // The first four columns pair both flows with both alignments, and the last two try a gap of
  // each sign. With items of 100, a gap of 10 puts them 110 apart, and a gap of -10 puts them 90
  // apart so that they overlap.
  Value vertical = Value::list({scrollArea(D::Vertical, 100, 800, lv(Fl::Down, A::Top)),
                                scrollArea(D::Vertical, 100, 800, lv(Fl::Up, A::Bottom)),
                                scrollArea(D::Vertical, 100, 800, lv(Fl::Down, A::Bottom)),
                                scrollArea(D::Vertical, 100, 800, lv(Fl::Up, A::Top)),
                                scrollArea(D::Vertical, 100, 800, lv(Fl::Down, A::Top, 10)),
                                scrollArea(D::Vertical, 100, 800, lv(Fl::Up, A::Bottom, -10))});
  Value horizontal = Value::list({scrollArea(D::Horizontal, 400, 100, lv(Fl::Right, A::Left)),
                                  scrollArea(D::Horizontal, 400, 100, lv(Fl::Left, A::Right)),
                                  scrollArea(D::Horizontal, 400, 100, lv(Fl::Right, A::Right)),
                                  scrollArea(D::Horizontal, 400, 100, lv(Fl::Left, A::Left)),
                                  scrollArea(D::Horizontal, 400, 100, lv(Fl::Right, A::Left, -10)),
                                  scrollArea(D::Horizontal, 400, 100, lv(Fl::Left, A::Right, 10))});
  // The vertical strips stand side by side in a list flowing right, and the horizontal ones are
  // stacked in a second list flowing down.
  Value lists = Value::record(
      {{"type", type("List")},
       {"flow", Fl::Right},
       {"children", Value::list({Value::record({{"type", type("List")}, {"flow", Fl::Right}, {"children", vertical}}),
                                 Value::record({{"type", type("List")}, {"flow", Fl::Down}, {"align", A::Top}, {"children", horizontal}})})}});
  return NUI::create(Value::record({{"scaler", NUI::Scaler::UI}, {"debug", true}, {"children", Value::list({lists})}}));
}

PanelPtr gridview() {
  auto gv = [](AdapterPtr adapter, int columns, int flow, bool gaps) {
    // The rows are left open, so the column count and the adapter's 100 items settle the extent: 4
    // columns need 25 rows, and 25 columns need 4.
    Value v = view("GridView", std::move(adapter),
                   {{"columns", columns}, {"rows", Grid::InfiniteRows}, {"align", A::TopLeft}, {"flow", flow}});
    if (gaps) v.set("gaps", pair(5, 5));
    return v;
  };
  Value areas = Value::list({
      scrollArea(D::Vertical, 400, 400, gv(std::make_shared<GridViewAdapterTwo>(), 4, Fl::DownRight, false)),
      scrollArea(D::Horizontal, 400, 400, gv(std::make_shared<GridViewAdapterTwo>(), 25, Fl::DownRight, false)),
      scrollArea(D::Vertical, 300, 400, gv(std::make_shared<GridViewAdapter>(), 4, Fl::DownLeft, true)),
      scrollArea(D::Vertical, 200, 400, gv(std::make_shared<GridViewAdapterTwo>(), 2, Fl::UpRight, true)),
      scrollArea(D::Vertical, 300, 400, gv(std::make_shared<GridViewAdapter>(), 4, Fl::UpLeft, true)),
  });
  Value list = Value::record({{"type", type("List")}, {"flow", Fl::Right}, {"children", areas}});
  return NUI::create(Value::record({{"scaler", NUI::Scaler::UI}, {"debug", true}, {"children", Value::list({list})}}));
}

// Builds two item strips, one scrolling each way, beside a column of three drop slots. When a
// strip gives up its scroll, a new panel takes over the same touch and can be dropped on a slot.
PanelPtr forceDrag() {
  Value horizontal = scrollArea(D::Horizontal, 0, 0,
                                Value::record({{"type", type("List")}, {"id", "inventory"}, {"gap", 10}}),
                                {{"id", "scrollHorizontal"},
                                 {"priority", 4},
                                 {"oobcancel", D::Vertical},
                                 {"align", A::Bottom},
                                 {"pos", pair(0, -100)}});
  // Each strip names the axis across its own scrolling for the cancel: Vertical for the horizontal
  // strip and Horizontal here. Both item lists are called "inventory", so they are looked up
  // through their own scroll further down.
  Value vertical = scrollArea(D::Vertical, 300, 600,
                              Value::record({{"type", type("Grid")},
                                             {"id", "inventory"},
                                             {"columns", 3},
                                             {"rows", 10},
                                             {"gaps", pair(10, 10)},
                                             {"flow", Fl::DownRight}}),
                              {{"id", "scrollVertical"}, {"priority", 4}, {"oobelementcancel", D::Horizontal}});
  Value slots = Value::record({{"type", type("List")},
                               {"debug", true},
                               {"id", "slots"},
                               {"gap", 10},
                               {"flow", Fl::Down},
                               {"align", A::Right},
                               {"color", rgba(0, 0, 1, 0.5)}});
  auto root = NUI::create(box("forceDrag", 1000, 600, {{"scaler", NUI::Scaler::UI}, {"children", Value::list({horizontal, vertical, slots})}}));
  auto slotList = root->find("slots").first;
  // The id "slot" is what the drop handler below compares with, so the two strings must stay
  // equal.
  for (int i = 0; i < 3; ++i)
    slotList->add(NUI::create(box("slot", 230, 150,
                                  {{"scaler", NUI::Scaler::UI},
                                   {"align", A::Left},
                                   {"priority", 20},
                                   {"flags", F::DragTarget},
                                   {"draglimit", 1}})));
  auto hScroll = scrollOf(root, "scrollHorizontal"), vScroll = scrollOf(root, "scrollVertical");
  auto hList = hScroll ? hScroll->find("inventory").first : nullptr;
  auto vList = vScroll ? vScroll->find("inventory").first : nullptr;
  int count = 0;
  // Items carry no alignment: a list applies a child's align along its flow too, and Left would
  // push the strip's whole run half a strip to the left, out of its window for good (the grid
  // ignores its children's align).
  auto item = [&count] {
    ++count;
    return NUI::create(box("id_" + std::to_string(count), 50, 50,
                           {{"scaler", NUI::Scaler::UI}, {"color", rgba(1, 0, 0, 1)}, {"priority", 10}}));
  };
  for (int i = 0; i < 10; ++i) {
    // The strips take turns: the first round puts id_1 in the horizontal strip and id_2 in the
    // vertical one, and the last round ends with id_19 and id_20.
    if (hList) hList->add(item());
    if (vList) vList->add(item());
  }
  std::weak_ptr<Panel> weak = root;
  // The red panel takes the rest of the touch; the scroll it left must end its own touch, or it
  // would stay "scrolling" and never spring back.
  auto cancelFor = [weak](const std::shared_ptr<Scroll>& scroll) {
    // The handler is stored on this very scroll, so a strong pointer to it would keep the scroll
    // alive through its own callback.
    std::weak_ptr<Scroll> weakScroll = scroll;
    return [weak, weakScroll](const TouchPtr& touch, const PanelPtr&) {
      auto r = weak.lock();
      if (!r) return;
      // The dragged panel is a new one for each cancelled scroll. The item under the finger is
      // passed in but ignored, and it stays in its strip.
      auto hover = NUI::create(box("hover_element", 80, 60,
                                   {{"scaler", NUI::Scaler::UI},
                                    {"color", rgba(1, 0, 0, 1)},
                                    {"priority", 50},
                                    {"flags", F::Draggable}}));
      std::weak_ptr<Panel> weakHover = hover;
      hover->onDragDrop([weakHover](const PanelPtr&, const PanelPtr& target, const PanelPtr&, const TouchPtr&) {
        auto h = weakHover.lock();
        // A drop on no target, or on a target with another id, plucks the panel. Only a drop on a
        // slot leaves it where it landed.
        if (h && (!target || !(target->getId() == Value("slot")))) h->pluck();
      });
      hover->forceDrag(r, touch);
      // The scroll may have gone in the meantime, so its pointer is locked again. The call comes
      // after forceDrag(), when the new panel already has the touch.
      if (auto sc = weakScroll.lock()) sc->onTouchCancel(touch);
    };
  };
  if (hScroll) hScroll->onCancelScroll(cancelFor(hScroll));
  if (vScroll) vScroll->onCancelScroll(cancelFor(vScroll));
  return root;
}

}  // namespace

// Stores the functions themselves, so no panel is built until a scene is opened. The keys have to
// be spelled as in Test::entryNames(), all in lower case, as with "forcedrag" for forceDrag.
// Registering again just overwrites the same five keys.
void registerViewScenes() {
  auto& r = registry();
  r["scrolleranchor"] = scrolleranchor;
  r["scrollermove"] = scrollermove;
  r["listview"] = listview;
  r["gridview"] = gridview;
  r["forcedrag"] = forceDrag;
}

}  // namespace kelmora::nui::demo
