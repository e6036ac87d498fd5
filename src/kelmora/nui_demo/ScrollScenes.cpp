// Scroll areas: content smaller and larger than its window, scroll areas inside a scroll area,
// and lists that grow and shrink inside scroll areas.
#include <memory>

#include "kelmora/nui_demo/SceneKit.h"

namespace kelmora::nui::demo {

namespace {

using namespace kit;
using A = NUI::Align;
using Fl = NUI::Flow;
using D = NUI::Direction;

// Shows content against its window for each alignment. Along the vertical areas 100 leaves 700 of
// the 800 free, while 1000 exceeds it by 200; along the horizontal ones 100 leaves 300 of the 400
// free and 600 exceeds it by 200.
PanelPtr scroller() {
  const Value white = rgba(1, 1, 1, 0.5), red = rgba(1, 0, 0, 0.5), green = rgba(0, 1, 0, 0.5), blue = rgba(0, 0, 1, 0.5);
  auto one = [](double w, double h, const Value& colour, int align) {
    return box(1, w, h, {{"color", colour}, {"align", align}});
  };
  Value vertical = Value::list({
      scrollArea(D::Vertical, 100, 800, one(100, 100, white, A::Center)),
      scrollArea(D::Vertical, 100, 800, one(100, 100, green, A::Top)),
      scrollArea(D::Vertical, 100, 800, one(100, 100, blue, A::Bottom)),
      scrollArea(D::Vertical, 100, 800, one(100, 1000, red, A::Center)),
      scrollArea(D::Vertical, 100, 800, one(100, 1000, green, A::Top)),
      scrollArea(D::Vertical, 100, 800, one(100, 1000, blue, A::Bottom)),
  });
  Value horizontal = Value::list({
      scrollArea(D::Horizontal, 400, 100, one(100, 100, white, A::Center)),
      scrollArea(D::Horizontal, 400, 100, one(100, 100, green, A::Left)),
      scrollArea(D::Horizontal, 400, 100, one(100, 100, blue, A::Right)),
      scrollArea(D::Horizontal, 400, 100, one(600, 100, red, A::Center)),
      scrollArea(D::Horizontal, 400, 100, one(600, 100, green, A::Left)),
      scrollArea(D::Horizontal, 400, 100, one(600, 100, blue, A::Right)),
  });
  // The two directions are combined as bits, so one area scrolls along both axes. The 100 box fits
  // its 200 window, and the 300 box exceeds it by 100 each way.
  Value both = Value::list({
      scrollArea(D::Horizontal | D::Vertical, 200, 200, one(100, 100, white, A::Center)),
      scrollArea(D::Horizontal | D::Vertical, 200, 200, one(300, 300, red, A::Left)),
  });
  // The third column is written out by hand because group() would add its gap of 5; here the two
  // areas touch.
  Value groups = Value::list({group(Fl::Right, vertical), group(Fl::Down, horizontal, {{"align", A::Top}}),
                              Value::record({{"type", type("List")}, {"flow", Fl::Down}, {"align", A::Top}, {"children", both}})});
  return NUI::create(Value::record({{"scaler", NUI::Scaler::UI}, {"children", Value::list({group(Fl::Right, groups)})}}));
}

// Horizontal areas inside a vertical one, so a drag can concern either level. Each row is 2000
// wide in an 800 window. The six rows of 200 with five gaps of 5 make 1225, which exceeds the
// outer height of 800 by 425.
PanelPtr scrollersub() {
  Value rows = Value::table();
  for (int i = 0; i < 6; ++i) {
    Value row = scrollArea(D::Horizontal, 800, 200, box("1", 2000, 200, {{"align", A::Left}}));
    // scrollArea() turns debug on for each area, so it has to be switched off afterwards; the
    // content box keeps its own debug drawing.
    row.set("debug", false);
    rows.append(row);
  }
  Value outer = scrollArea(D::Vertical, 800, 800,
                           Value::record({{"type", type("List")}, {"gap", 5}, {"flow", Fl::Down}, {"children", rows}}),
                           {{"noscrollcancel", true}});
  return NUI::create(Value::record({{"scaler", NUI::Scaler::UI}, {"children", Value::list({outer})}}));
}

// The inner lists of "scrollerdynamic", in the order their areas are built.
std::vector<PanelPtr> innerLists(const PanelPtr& root) {
  // Goes from each group to its scroll areas and takes the first child of each, which is the
  // content list given to scrollArea(). Missing groups and areas without content are skipped, so
  // the result can be shorter than the eight lists built below.
  std::vector<PanelPtr> out;
  for (const char* id : {"ui_1", "ui_2"})
    if (auto g = root->find(id).first)
      for (const auto& area : g->getChildren())
        if (!area->getChildren().empty()) out.push_back(area->getChildren().front());
  return out;
}

PanelPtr scrollerdynamic() {
  auto empty = [](int flow, int align) {
    return Value::record({{"type", type("List")}, {"gap", 5}, {"flow", flow}, {"align", align}});
  };
  // The first two areas align the list to the edge its flow starts from (down from the top, up
  // from the bottom), and the last two to the edge it runs towards. The horizontal areas below
  // repeat this with left and right.
  Value vertical = Value::list({scrollArea(D::Vertical, 100, 800, empty(Fl::Down, A::Top)),
                                scrollArea(D::Vertical, 100, 800, empty(Fl::Up, A::Bottom)),
                                scrollArea(D::Vertical, 100, 800, empty(Fl::Down, A::Bottom)),
                                scrollArea(D::Vertical, 100, 800, empty(Fl::Up, A::Top))});
  Value horizontal = Value::list({scrollArea(D::Horizontal, 600, 100, empty(Fl::Right, A::Left)),
                                  scrollArea(D::Horizontal, 600, 100, empty(Fl::Left, A::Right)),
                                  scrollArea(D::Horizontal, 600, 100, empty(Fl::Right, A::Right)),
                                  scrollArea(D::Horizontal, 600, 100, empty(Fl::Left, A::Left))});
  // innerLists() finds the groups by these two ids. Changing one here alone would leave its four
  // lists untouched by both buttons.
  Value tree = group(Fl::Right, Value::list({group(Fl::Right, vertical, {{"id", "ui_1"}}),
                                             group(Fl::Down, horizontal, {{"id", "ui_2"}})}));
  auto root = NUI::create(screenRoot(controlBar({"add item", "remove item"}), tree));
  std::weak_ptr<Panel> weak = root;
  tap(root, "add item", [weak] {
    auto r = weak.lock();
    if (!r) return;
    for (const auto& l : innerLists(r)) {
      // Taken from the count before the add, like the label: the first item is black (0) and
      // labelled 1, the second has grey 0.1 and label 2, and the eleventh reaches white at 1.0.
      double grey = 0.1 * double(l->getChildren().size());
      l->add(NUI::create(box(int(l->getChildren().size()) + 1, 50, 50,
                             {{"scaler", NUI::Scaler::UI}, {"color", rgba(grey, grey, grey, 0.5)}})));
    }
  });
  tap(root, "remove item", [weak] {
    auto r = weak.lock();
    if (!r) return;
    // Only the items go; the inner lists stay in their areas, so innerLists() still finds them and
    // items can be added again after all are removed.
    for (const auto& l : innerLists(r)) removeLastChild(l);
  });
  return root;
}

}  // namespace

void registerScrollScenes() {
  auto& r = registry();
  r["scroller"] = scroller;
  r["scrollersub"] = scrollersub;
  r["scrollerdynamic"] = scrollerdynamic;
}

}  // namespace kelmora::nui::demo
