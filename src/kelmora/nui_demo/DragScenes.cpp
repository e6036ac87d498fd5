// Drag and drop: hover targets, drop-target lists with limits and axes, drag bounds, a grid
// target and targets that take a panel only under the finger.
#include <memory>

#include "kelmora/nui_demo/SceneKit.h"
#include "kelmora/foundation/touches/Touch.h"

namespace kelmora::nui::demo {

namespace {

using namespace kit;
using A = NUI::Align;
using Fl = NUI::Flow;
using F = NUI::Flags;
using D = NUI::Direction;

// A 100 × 100 draggable box. The id is a Value because the scene uses both strings and numbers as
// ids.
Value square(const Value& id, Value colour, Extra extra = {}) {
  Value v = box(id, 100, 100, {{"flags", F::Draggable}, {"color", std::move(colour)}});
  // Extras are applied last, so they replace defaults of the same key: an extra "flags" must name
  // F::Draggable again or the square loses it.
  for (const auto& [k, x] : extra) v.set(k, x);
  return v;
}

// Red, green and blue squares at half opacity; the three extras go to them in that order, which
// lets a caller vary one square and leave the others plain.
Value rgbSquares(Extra first = {}, Extra second = {}, Extra third = {}) {
  return Value::list({square("r", rgba(1, 0, 0, 0.5), first), square("g", rgba(0, 1, 0, 0.5), second),
                      square("b", rgba(0, 0, 1, 0.5), third)});
}

// A list that accepts drops, with 5 units between its children. As with square, an extra that
// repeats a key wins over the value set here.
Value target(const char* id, int align, int flow, Value children, Extra extra = {}) {
  Value v = Value::record({{"type", type("List")},
                           {"debug", true},
                           {"id", id},
                           {"gap", 5},
                           {"align", align},
                           {"flow", flow},
                           {"flags", F::DragTarget},
                           {"children", std::move(children)}});
  for (const auto& [k, x] : extra) v.set(k, x);
  return v;
}

PanelPtr dragtest() {
  Value hoverTarget = box("hover_target", 200, 200,
                          {{"color", rgba(1, 1, 1, 1)}, {"align", A::TopRight}, {"pos", pair(0, 200)}, {"flags", F::DragTarget}});
  Value hoverElement = square("hover_element", rgba(0, 0, 0, 1), {{"align", A::TopRight}, {"pos", pair(200, 100)}});
  // Four lists share the 500-unit box without meeting at the start: three squares and two gaps
  // take 310 units, so a row of 310 and a column 100 wide leave 90 free along an edge. The
  // top-left list begins with as many squares as its draglimit. In the others red is tied to the
  // vertical axis and green to the horizontal, while blue has no axis. The bottom-left list also
  // gives its squares drop tween times of 1, 2 and 3, so they can be compared.
  Value corners = box(
      "corners", 500, 500,
      {{"children",
        Value::list({target("topleft", A::TopLeft, Fl::Right, rgbSquares(), {{"draglimit", 3}}),
                     target("bottomright", A::BottomRight, Fl::Left,
                            rgbSquares({{"dragdirection", D::Vertical}}, {{"dragdirection", D::Horizontal}})),
                     target("topright", A::TopRight, Fl::Down,
                            rgbSquares({{"dragdirection", D::Vertical}}, {{"dragdirection", D::Horizontal}})),
                     target("bottomleft", A::BottomLeft, Fl::Up,
                            rgbSquares({{"dragdirection", D::Vertical}, {"dragdroptweentime", 1}},
                                       {{"dragdirection", D::Horizontal}, {"dragdroptweentime", 2}},
                                       {{"dragdroptweentime", 3}})),
                     square("clickable", rgba(0, 1, 1, 0.5))})}});
  Value limited = Value::table();
  // These squares share one id on purpose: the lookup at the end collects them all by it.
  for (int align : {A::TopLeft, A::BottomRight, A::TopRight, A::BottomLeft})
    limited.append(square("limited", rgba(1, 1, 0, 0.5), {{"align", align}}));
  // A fifth square, placed by position instead of by corner, is bound in the same way.
  limited.append(square("limited", rgba(1, 0, 1, 0.5), {{"pos", pair(100, 100)}}));
  Value limiter = box("limiter", 500, 500, {{"children", limited}});
  Value gridSquares = Value::list({square(1, rgba(1, 0, 0, 0.5)), square(2, rgba(0, 1, 0, 0.5)), square(3, rgba(0, 0, 1, 0.5)),
                                   square(4, rgba(1, 1, 0, 0.5)), square(5, rgba(0, 1, 1, 0.5))});
  // Five squares in three columns fill one row and two cells of the next.
  Value grid = Value::record({{"type", type("Grid")},
                              {"debug", true},
                              {"id", "grid"},
                              {"columns", 3},
                              {"rows", InfiniteRows},
                              {"cell", pair(100, 100)},
                              {"flags", F::DragTarget},
                              {"children", gridSquares}});
  // Both lists start with two squares against a draglimit of 3. The first list's squares carry the
  // on-point flag and the second's do not, so the two behaviours can be tried side by side. Three
  // squares with their gaps need 310 units, which fits the box's 315.
  Value onPoint = box("target on point", 315, 315,
                      {{"children",
                        Value::list({target("first", A::TopLeft, Fl::Right,
                                            Value::list({square("flag", rgba(1, 0, 0, 0.5), {{"flags", F::Draggable | F::DragTargetOnPoint}}),
                                                         square("flag", rgba(0, 1, 0, 0.5), {{"flags", F::Draggable | F::DragTargetOnPoint}})}),
                                            {{"draglimit", 3}}),
                                     target("second", A::BottomRight, Fl::Left,
                                            Value::list({square("plain", rgba(0, 0, 1, 0.5)), square("plain", rgba(1, 0, 1, 0.5))}),
                                            {{"draglimit", 3}})})}});
  auto root = NUI::create(Value::record({{"scaler", NUI::Scaler::UI},
                                         {"type", type("List")},
                                         {"gap", 10},
                                         {"flow", Fl::Right},
                                         {"children", Value::list({hoverTarget, hoverElement, corners, limiter, grid, onPoint})}}));
  // Handlers and bounds are attached after creation because they need the built panels, not their
  // descriptions.
  if (auto ht = root->find("hover_target").first) {
    // The handlers are handed to the very panel they recolour; a strong pointer inside them could
    // keep that panel alive through itself. The panel starts white, turns green on enter and red
    // on leave.
    std::weak_ptr<Panel> w = ht;
    ht->onDraggableEnter([w](const TouchPtr&) {
      if (auto p = w.lock()) p->getProp()->setColor(0, 1, 0, 1);
    });
    ht->onDraggableLeave([w](const TouchPtr&) {
      if (auto p = w.lock()) p->getProp()->setColor(1, 0, 0, 1);
    });
  }
  if (auto c = root->find("clickable").first)
    c->onTouch([](const TouchPtr&) {
      console({"draggable panel was clicked!"});
      return Value();
    });
  // The bound is a panel, so the limiter has to be found first; then each square with the shared
  // id is bound to it.
  if (auto l = root->find("limiter").first)
    for (const auto& p : root->findAll("limited")) p->setDragBound(l);
  return root;
}

}  // namespace

// Stores the function, not a built scene: panels come into being when the entry is called.
// Registering again just overwrites the same key.
void registerDragScenes() { registry()["dragtest"] = dragtest; }

}  // namespace kelmora::nui::demo
