// The layout scenes: alignment, positions, pivots, scalers, clipping, lists, grids, images and
// layer shaders. They have no callbacks.
#include "kelmora/nui_demo/SceneKit.h"
#include "kelmora/ui/nui/visuals/Visual.h"
#include "kelmora/foundation/tools/TableHelpers.h"

namespace kelmora::nui::demo {

namespace {

using namespace kit;
using A = NUI::Align;
using Fl = NUI::Flow;

Value scaled(Value v) { return with(std::move(v), {{"scaler", NUI::Scaler::UI}}); }

// Each id names its alignment, so a box in the wrong place can be told from its label. At 100 in a
// parent of 500, the three boxes along an edge stay clear of each other.
PanelPtr corners() {
  static const std::pair<const char*, int> places[] = {
      {"topleft", A::TopLeft},         {"top", A::Top},       {"topright", A::TopRight},
      {"right", A::Right},             {"bottomright", A::BottomRight}, {"bottom", A::Bottom},
      {"bottomleft", A::BottomLeft},   {"left", A::Left},     {"center", A::Center}};
  Value kids = Value::table();
  for (const auto& [id, align] : places) kids.append(box(id, 100, 100, {{"align", align}}));
  return NUI::create(scaled(box("corners", 500, 500, {{"children", kids}})));
}

PanelPtr screen() {
  return NUI::create(Value::record(
      {{"scaler", NUI::Scaler::UI},
       {"debug", true},
       {"size", NUI::ScreenSize()},
       {"children", Value::list({box("topleft", 100, 100, {{"align", A::TopLeft}}),
                                 box("bottomright", 100, 100, {{"align", A::BottomRight}})})}}));
}

// Builds 27 boxes: nine offsets around each of three alignments. Steps of 60 between boxes of 50
// leave 10 free. The ids hold only the offset, such as "-60,0", so each occurs three times and
// find() cannot tell the three apart.
PanelPtr panelpos() {
  Value kids = Value::table();
  for (int align : {A::Center, A::TopLeft, A::BottomRight})
    for (double x : {-60, 0, 60})
      for (double y : {-60, 0, 60})
        kids.append(box(number(x) + "," + number(y), 50, 50, {{"align", align}, {"pos", pair(x, y)}}));
  return NUI::create(scaled(box("panelpos", 500, 500, {{"children", kids}})));
}

// One row for each rotation and one column for each pivot, so a column shows the same pivot at 0,
// 45 and -33.
PanelPtr pivot() {
  Value rows = Value::table();
  for (double rot : {0.0, 45.0, -33.0}) {
    Value cells = Value::table();
    Value pivots[] = {Value(), pair(25, 25), pair(25, -25), pair(-25, 25), pair(-25, -25)};
    for (const auto& p : pivots) {
      // Elements of a Value list count from 1, so p[1] is x and p[2] is y; the third pivot is
      // labelled "25,-25". The nil entry becomes "no pivot" and, below, gets no pivot key, so it
      // shows the default.
      Value child = box(p.isNil() ? Value("no pivot") : Value(number(p[1].asNumber()) + "," + number(p[2].asNumber())),
                        100, 100, {{"color", rgba(0.8, 0.3, 0.3, 0.7)}});
      if (!p.isNil()) child.set("pivot", p);
      if (rot != 0) child.set("rot", rot);
      // The row lays out this unturned 200 cell rather than the box in it, so rotation and pivot
      // move the box without shifting its neighbours.
      cells.append(box(Value(), 200, 200, {{"children", Value::list({child})}}));
    }
    rows.append(Value::record({{"type", type("List")}, {"flow", Fl::Right}, {"gap", 10}, {"children", cells}}));
  }
  return NUI::create(Value::record(
      {{"scaler", NUI::Scaler::UI}, {"type", type("List")}, {"flow", Fl::Down}, {"gap", 10}, {"children", rows}}));
}

PanelPtr scaler() {
  // Three children differ only in their scaler key: absent, false to clear the inherited one, and
  // set explicitly. The fourth, added afterwards, shows a panel that was not part of the
  // description.
  auto root = NUI::create(scaled(box(
      "scaler", 800, 800,
      {{"children", Value::list({box("inherited 100x100", 100, 100, {{"align", A::TopLeft}}),
                                 box("cleared 100x100", 100, 100, {{"align", A::TopRight}, {"scaler", false}}),
                                 box("forced 100x100", 100, 100, {{"align", A::BottomLeft}, {"scaler", NUI::Scaler::UI}})})}})));
  // Built apart from the root, so it inherits no scaler.
  root->add(NUI::create(box("dynamic 100x100", 100, 100, {{"align", A::BottomRight}})));
  return root;
}

// Nests one clipping area in another. The x offset of -100 puts the left half of the 200 box
// outside the clipping root, and "double clip" reaches 50 past the right edge of that box, so both
// limits have something to cut.
PanelPtr clipping() {
  Value inner = box("single clip", 200, 200,
                    {{"clipping", true},
                     {"align", A::TopLeft},
                     {"pos", pair(-100, 100)},
                     {"children", Value::list({box("no clip", 100, 100,
                                                   {{"align", A::TopLeft},
                                                    {"clipping", false},
                                                    {"color", rgba(0, 1, 0, 0.5)}}),
                                               box("double clip", 100, 100,
                                                   {{"align", A::BottomRight},
                                                    {"pos", pair(50, -50)},
                                                    {"color", rgba(1, 0, 0, 0.5)}})})}});
  return NUI::create(scaled(box("clipping", 400, 400, {{"clipping", true}, {"children", Value::list({inner})}})));
}

PanelPtr badchildren() {
  Value good = box("has good children", 300, 300, {{"children", Value::list({box("good child", 200, 200)})}});
  // The children value is a box description itself, not a list holding one. That is the whole
  // difference from the line above; wrapping it would turn both halves into the same case.
  Value bad = box("has bad children", 300, 300, {{"children", box("bad child", 200, 200)}});
  return NUI::create(Value::record({{"scaler", NUI::Scaler::UI},
                                    {"type", type("List")},
                                    {"flow", Fl::Right},
                                    {"gap", 5},
                                    {"children", Value::list({good, bad})}}));
}

PanelPtr blur() {
  Value kids = Value::table();
  Value shader = NUI::tables()["Shaders"]["Layer"]["Blur"];
  // The alpha goes into the blurred panel's colour and, through number(), into the ids: "alpha
  // 0.5" inside "blur 0.5". The last panel has alpha 0.
  for (double a : {1.0, 0.5, 0.0}) {
    Value inner = Value::record({{"id", "alpha " + number(a)},
                                 {"size", pair(300, 300)},
                                 {"layershader", shader},
                                 {"color", rgba(1, 1, 1, a)}});
    kids.append(Value::record({{"debug", true}, {"id", "blur " + number(a)}, {"children", Value::list({inner})}}));
  }
  return NUI::create(Value::record(
      {{"scaler", NUI::Scaler::UI}, {"type", type("List")}, {"flow", Fl::Right}, {"gap", 5}, {"children", kids}}));
}

PanelPtr image() {
  using I = ImageVisual::Flags;
  Value s = pair(100, 100);
  // Extra keys are set after the defaults, so the wrap images below can replace the texture while
  // keeping the size. The lambda refers to the local size and is used only within this function.
  auto img = [&](Extra extra) {
    Value v = Value::record({{"texture", "debug_img.png"}, {"size", s}});
    for (const auto& [k, x] : extra) v.set(k, x);
    return v;
  };
  Value shaders = NUI::tables()["Shaders"];
  // The order matters, because the loop below picks out the ninth entry by its number. The second
  // entry is a bare texture name instead of a record. Fifteen entries in three columns fill five
  // rows.
  Value images[] = {
      img({}),
      Value("debug_img.png"),
      img({{"align", A::TopLeft}}),
      img({{"align", A::BottomRight}}),
      img({{"blend", "add"}}),
      img({{"blend", "multiply"}}),
      img({{"shader", shaders["Grayscale"]}}),
      Value::record({{"texture", Value::list({"debug_img.png", "debug_mask.png"})},
                     {"size", pair(160, 160)},
                     {"shader", shaders["Mask"]}}),
      img({}),
      img({{"flags", I::ScaleHorizontal}}),
      img({{"flags", I::ScaleVertical}}),
      img({{"flags", I::ScaleFill}}),
      img({{"texture", "debug_img_wrap.png"}, {"wrap", true}, {"flags", I::ScaleHorizontal}}),
      img({{"texture", "debug_img_wrap.png"}, {"wrap", true}, {"flags", I::ScaleVertical}}),
      img({{"texture", "debug_img_wrap.png"}, {"wrap", true}, {"flags", I::ScaleFill}}),
  };
  Value kids = Value::table();
  int i = 0;
  for (const auto& im : images) {
    ++i;
    Value p = box(i, 200, 200, {{"image", im}});
    // Entry 9 is a plain image, the same as entry 1, on a panel coloured green, so the two can be
    // compared. An image inserted before it in the array would move the colour to another case.
    if (i == 9) p.set("color", rgba(0, 1, 0, 1));
    kids.append(p);
  }
  Value grid = type("Grid");
  return NUI::create(Value::record({{"scaler", NUI::Scaler::UI},
                                    {"type", grid},
                                    {"columns", 3},
                                    {"rows", InfiniteRows},
                                    {"gaps", pair(5, 5)},
                                    {"children", kids}}));
}

// Sets no gap, unlike the kit's group(); a caller that wants one passes it in the extra keys,
// which are applied last.
Value list(int flow, int align, Value children, Extra extra = {}) {
  Value v = Value::record({{"type", type("List")}, {"flow", flow}, {"align", align}, {"children", std::move(children)}});
  for (const auto& [k, x] : extra) v.set(k, x);
  return v;
}

// The first four pairs start at a corner and run along its edge, so together they go round the
// parent; the last two cross at the centre. list10() and listsizes() share this table.
const std::pair<int, int> sixPlaces[] = {{Fl::Right, A::TopLeft}, {Fl::Left, A::BottomRight}, {Fl::Down, A::TopRight},
                                         {Fl::Up, A::BottomLeft}, {Fl::Right, A::Center},     {Fl::Down, A::Center}};

PanelPtr list10() {
  // One list of plain descriptions, built six times: each build makes its own panels.
  Value ten = numbered(10, 50, 50);
  Value lists = Value::table();
  for (const auto& [flow, align] : sixPlaces) lists.append(list(flow, align, ten));
  return NUI::create(scaled(box("list10", 800, 800, {{"children", lists}})));
}

PanelPtr listalign() {
  auto three = [](const char* a, int aa, const char* b, int ba) {
    // The third box carries no alignment and so shows the default. Along the flow the three take
    // 150 of the 200, and across it each 50 box has 150 free, which is where the alignments can be
    // seen.
    return Value::list({box(a, 50, 50, {{"align", aa}}), box(b, 50, 50, {{"align", ba}}), box("center", 50, 50)});
  };
  Value lists = Value::list({
      list(Fl::Right, A::TopLeft, three("top", A::Top, "bottom", A::Bottom), {{"width", 200}, {"height", 200}}),
      list(Fl::Right, A::BottomLeft, three("top", A::Top, "bottom", A::Bottom), {{"width", 200}, {"height", 200}}),
      list(Fl::Down, A::BottomRight, three("left", A::Left, "right", A::Right), {{"width", 200}, {"height", 200}}),
      list(Fl::Down, A::TopRight, three("left", A::Left, "right", A::Right), {{"width", 200}, {"height", 200}}),
  });
  // Value lists count from 1 and len() is the last valid index, hence the `<=`.
  for (std::size_t i = 1; i <= lists.len(); ++i) lists[int(i)].set("debug", true);
  return NUI::create(scaled(box("listalign", 800, 800, {{"children", lists}})));
}

PanelPtr listgaps() {
  Value ten = numbered(10, 50, 50);
  struct G { int flow, align; double x1, y1, x2, y2; };
  // Each row gives one flow and alignment with two offsets, the first for the list with gap 10 and
  // the second for gap -10. The offsets lie 60 apart across the flow, so two lists of 50 boxes run
  // side by side with 10 between them.
  const G pairs[] = {{Fl::Right, A::TopLeft, 0, 0, 0, -60},   {Fl::Left, A::BottomRight, 0, 0, 0, 60},
                     {Fl::Down, A::TopRight, 0, 0, -60, 0},   {Fl::Up, A::BottomLeft, 0, 0, 60, 0},
                     {Fl::Right, A::Center, 0, -30, 0, 30},   {Fl::Down, A::Center, -30, 0, 30, 0}};
  Value lists = Value::table();
  for (const auto& g : pairs) {
    // With ten boxes of 50, a gap of 10 makes the list 590 long (500 + 9 * 10), while the gap of
    // -10 in the next line overlaps the boxes and shortens it to 410.
    lists.append(list(g.flow, g.align, _::deepcopy(ten), {{"gap", 10}, {"pos", pair(g.x1, g.y1)}}));
    lists.append(list(g.flow, g.align, _::deepcopy(ten), {{"gap", -10}, {"pos", pair(g.x2, g.y2)}}));
  }
  return NUI::create(scaled(box("listgaps", 800, 800, {{"children", lists}})));
}

PanelPtr listsizes() {
  // Five shrinking squares come first, then three boxes that lose width only and three that lose
  // height only, so both the length and the cross size vary along each list.
  const std::pair<double, double> sizes[] = {{50, 50}, {40, 40}, {30, 30}, {20, 20}, {10, 10}, {40, 50},
                                             {20, 50}, {10, 50}, {50, 40}, {50, 20}, {50, 10}};
  Value eleven = Value::table();
  int i = 0;
  for (const auto& [w, h] : sizes) {
    // Uses the index before it is raised: the first box is white at 1.0 and the eleventh black at
    // 0. The step of 0.1 fits exactly eleven sizes; a twelfth would give -0.1.
    double grey = 1.0 - 0.1 * i;
    ++i;
    eleven.append(box(i, w, h, {{"color", rgba(grey, grey, grey, 0.5)}}));
  }
  Value lists = Value::table();
  for (const auto& [flow, align] : sixPlaces) lists.append(list(flow, align, _::deepcopy(eleven)));
  return NUI::create(scaled(box("listsizes", 800, 800, {{"children", lists}})));
}

PanelPtr grid10() {
  auto grid = [](Extra extra) {
    // Ten children in three columns need four rows, the last holding a single box. A grid with six
    // rows therefore has 18 places and keeps 8 empty, while InfiniteRows lets the count follow the
    // children.
    Value g = Value::record({{"type", type("Grid")}, {"debug", true}, {"columns", 3}, {"children", numbered(10, 50, 50)}});
    for (const auto& [k, x] : extra) g.set(k, x);
    return g;
  };
  auto row = [](Value grids) {
    return Value::record({{"type", type("List")}, {"flow", Fl::Right}, {"gap", 10}, {"children", std::move(grids)}});
  };
  Value rows = Value::list({
      row(Value::list({grid({{"rows", 6}}), grid({{"rows", 6}, {"cell", pair(50, 50)}}), grid({{"rows", InfiniteRows}})})),
      // Gaps and the corner flows.
      row(Value::list({grid({{"rows", InfiniteRows}, {"gaps", pair(5, 5)}}),
                       grid({{"rows", InfiniteRows}, {"gaps", pair(5, 5)}, {"flow", Fl::DownLeft}}),
                       grid({{"rows", InfiniteRows}, {"gaps", pair(5, 5)}, {"flow", Fl::UpRight}})})),
  });
  return NUI::create(Value::record(
      {{"scaler", NUI::Scaler::UI}, {"type", type("List")}, {"flow", Fl::Down}, {"gap", 10}, {"children", rows}}));
}

}  // namespace

// Stores the builders without running them, so no panel is made until a scene is opened. The key
// is the public name of the scene, and registering the same name again replaces the earlier
// builder.
void registerStaticScenes() {
  auto& r = registry();
  r["corners"] = corners;
  r["screen"] = screen;
  r["panelpos"] = panelpos;
  r["pivot"] = pivot;
  r["scaler"] = scaler;
  r["clipping"] = clipping;
  r["badchildren"] = badchildren;
  r["blur"] = blur;
  r["image"] = image;
  r["list10"] = list10;
  r["listalign"] = listalign;
  r["listgaps"] = listgaps;
  r["listsizes"] = listsizes;
  r["grid10"] = grid10;
}

}  // namespace kelmora::nui::demo
