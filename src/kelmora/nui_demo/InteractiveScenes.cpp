// Scenes driven by code after they are built: priorities, visibility, touch callbacks, changing
// lists and drag and drop.
#include <memory>

#include "kelmora/nui_demo/SceneKit.h"
#include "kelmora/foundation/tools/TableHelpers.h"
#include "kelmora/foundation/touches/Touch.h"

namespace kelmora::nui::demo {

namespace {

using namespace kit;
using A = NUI::Align;
using Fl = NUI::Flow;
using F = NUI::Flags;
using TT = Touch::TYPE;

Value done() { return Value(); }

// The three 500 squares share an 800 box: red and green sit at opposite corners and overlap by 200
// along each axis (500 + 500 - 800), with blue across both. A change of priority shows in those
// overlaps.
PanelPtr priority() {
  Value squares = Value::list({
      box("red", 500, 500, {{"align", A::TopLeft}, {"color", rgba(1, 0, 0, 1)},
                            {"children", Value::list({box("dark red", 100, 100, {{"color", rgba(0.5, 0, 0, 1)}})})}}),
      box("green", 500, 500, {{"align", A::BottomRight}, {"color", rgba(0, 1, 0, 1)},
                              {"children", Value::list({box("dark green", 100, 100, {{"color", rgba(0, 0.5, 0, 1)}})})}}),
      box("blue", 500, 500, {{"color", rgba(0, 0, 1, 1)},
                             {"children", Value::list({box("dark blue", 100, 100, {{"color", rgba(0, 0, 0.5, 1)}})})}}),
      box("10 absolute", 100, 100, {{"pos", pair(-250, -100)}, {"priority", 10}, {"flags", F::AbsolutePriority}}),
  });
  auto root = NUI::create(screenRoot(controlBar({"+1 red", "-1 red", "+1 green", "-1 green", "+1 blue", "-1 blue"}),
                                     box("squares", 800, 800, {{"children", squares}})));
  // The callbacks are kept by buttons inside this tree, so a strong pointer to the root would make
  // the tree hold itself alive. Each callback locks the weak pointer and does nothing once the
  // tree is gone.
  std::weak_ptr<Panel> weak = root;
  for (const char* colour : {"red", "green", "blue"}) {
    for (int step : {1, -1}) {
      // Must spell the control bar ids above exactly, such as "+1 red". tap() ignores an id it
      // cannot find, so a mismatch leaves a dead button without any error.
      std::string id = (step > 0 ? "+1 " : "-1 ") + std::string(colour);
      std::string target = colour;
      tap(root, id.c_str(), [weak, target, step] {
        auto r = weak.lock();
        if (!r) return;
        auto square = r->find(target).first;
        if (!square) return;
        square->setLocalPriority(square->getLocalPriority() + step);
        // Both priorities are read after the change, so the label shows the new state: a priority
        // of 3 with a local one of 1 reads "3( 1)".
        setLabel(square, number(square->getPriority()) + "( " + number(square->getLocalPriority()) + ")");
      });
    }
  }
  return root;
}

PanelPtr visibility() {
  auto root = NUI::create(screenRoot(
      controlBar({"toggle parent", "toggle child"}),
      box("parent", 800, 800, {{"children", Value::list({box("child", 400, 400, {{"visible", false}})})}})));
  std::weak_ptr<Panel> weak = root;
  // The inner callback stores the bare character pointer and uses it at a later tap, so pass
  // string literals, not the buffer of a temporary string.
  auto toggler = [weak](const char* id) {
    return [weak, id] {
      auto r = weak.lock();
      if (!r) return;
      auto p = r->find(id).first;
      if (!p) return;
      // The panel's own state is asked at each tap, so the scene keeps no flag that could drift
      // from it. The child is described as hidden, which makes its first toggle a show.
      if (p->isShowing())
        p->hide();
      else
        p->show();
    };
  };
  tap(root, "toggle parent", toggler("parent"));
  tap(root, "toggle child", toggler("child"));
  return root;
}

PanelPtr touches() {
  Value bar = Value::record({{"type", type("List")},
                             {"flow", NUI::Flow::Right},
                             {"align", A::Top},
                             {"children", Value::list({kit::button("lock/unlock parent")})}});
  // Built from the innermost box outwards, because a description has to be finished before it goes
  // into its parent's children list. The result nests cancel in up, up in move and move in down.
  Value nested = box("only cancel", 100, 100);
  nested = box("only up", 200, 200, {{"children", Value::list({nested})}});
  nested = box("only move", 300, 300, {{"children", Value::list({nested})}});
  nested = box("only down", 400, 400, {{"align", A::Right}, {"children", Value::list({nested})}});
  Value tree = box("touches", 800, 800,
                   {{"children", Value::list({box("parent", 200, 200,
                                                  {{"align", A::Left}, {"children", Value::list({box("child", 100, 100)})}}),
                                              nested})}});
  auto root = NUI::create(screenRoot(bar, tree));
  // The counter and the lock flag outlive this function inside the callbacks, so they live on the
  // heap and are shared by every copy of those callbacks.
  auto counter = std::make_shared<int>(0);
  auto locked = std::make_shared<bool>(false);
  const std::pair<int, const char*> words[] = {{TT::Down, "down"}, {TT::Move, "move"}, {TT::Up, "release"}, {TT::Cancel, "cancel"}};
  for (const char* id : {"parent", "child"}) {
    // The result is used without a null test here and in the next loop, so each id must also stand
    // in the tree described above.
    auto p = root->find(id).first;
    std::weak_ptr<Panel> wp = p;
    for (const auto& [t, word] : words) {
      // A named copy for the lambda to capture: before C++20 a structured binding such as `word`
      // cannot appear in a capture list.
      std::string w = word;
      p->onTouch(t, [wp, w](const TouchPtr&) {
        setLabel(wp.lock(), w);
        return done();
      });
    }
  }
  const std::pair<const char*, int> only[] = {{"only down", TT::Down}, {"only move", TT::Move}, {"only up", TT::Up}, {"only cancel", TT::Cancel}};
  for (const auto& [id, t] : only) {
    auto p = root->find(id).first;
    std::weak_ptr<Panel> wp = p;
    // One counter serves all four panels, and it is shown before it is raised. The first event on
    // whichever panel comes first reads 0, and the next one reads 1 even on a different panel.
    p->onTouch(t, [wp, counter](const TouchPtr&) {
      setLabel(wp.lock(), *counter);
      ++*counter;
      return done();
    });
  }
  std::weak_ptr<Panel> weak = root;
  tap(root, "lock/unlock parent", [weak, locked] {
    auto r = weak.lock();
    if (!r) return;
    *locked = !*locked;
    if (auto p = r->find("parent").first) p->lock(*locked);
  });
  return root;
}

// The six lists of "listdynamic" and "listmove", each with its own copy of the children.
Value sixLists(const Value& children) {
  const std::tuple<const char*, int, int> places[] = {{"tlr", Fl::Right, A::TopLeft}, {"brl", Fl::Left, A::BottomRight},
                                                      {"trd", Fl::Down, A::TopRight}, {"blu", Fl::Up, A::BottomLeft},
                                                      {"cr", Fl::Right, A::Center},   {"cd", Fl::Down, A::Center}};
  Value lists = Value::table();
  for (const auto& [id, flow, align] : places) {
    Value l = Value::record({{"type", type("List")}, {"id", id}, {"gap", 5}, {"flow", flow}, {"align", align}});
    // Nil children leave the key out, which is how "listdynamic" starts with six empty lists.
    if (!children.isNil()) l.set("children", _::deepcopy(children));
    lists.append(l);
  }
  return box("ui", 800, 800, {{"scaler", NUI::Scaler::UI}, {"children", lists}});
}

// Returns a fresh vector of strong pointers, so a caller can change the lists while it loops.
// Without a "ui" panel the vector is empty and the loops simply do not run.
std::vector<PanelPtr> listsOf(const PanelPtr& root) {
  std::vector<PanelPtr> out;
  if (auto ui = root->find("ui").first)
    for (const auto& l : ui->getChildren()) out.push_back(l);
  return out;
}

PanelPtr listdynamic() {
  auto root = NUI::create(screenRoot(controlBar({"add item", "remove item"}), sixLists(Value())));
  std::weak_ptr<Panel> weak = root;
  tap(root, "add item", [weak] {
    auto r = weak.lock();
    if (!r) return;
    for (const auto& l : listsOf(r)) {
      // Counted before the add: a list of three children gets a box labelled 4. As removal takes
      // the last child, the labels stay a gapless 1 to n.
      int n = int(l->getChildren().size()) + 1;
      // The box is created apart from the tree, so it has to name its scaler itself instead of
      // inheriting one.
      l->add(NUI::create(box(n, 50, 50, {{"scaler", NUI::Scaler::UI}})));
    }
  });
  tap(root, "remove item", [weak] {
    auto r = weak.lock();
    if (!r) return;
    for (const auto& l : listsOf(r)) removeLastChild(l);
  });
  return root;
}

PanelPtr listmove() {
  Value ten = numbered(10, 50, 50);
  // Value lists count from 1, so this is the first item. Its id has to change before sixLists()
  // copies the list, or the mover finds no "x" in the copies.
  ten[1].set("id", "x");
  ten[1].set("color", rgba(0.5, 0, 0, 1));
  auto root = NUI::create(screenRoot(controlBar({"-1", "+1"}), sixLists(ten)));
  std::weak_ptr<Panel> weak = root;
  auto mover = [weak](int step) {
    return [weak, step] {
      auto r = weak.lock();
      if (!r) return;
      for (const auto& l : listsOf(r)) {
        auto [x, i] = l->find("x");
        if (!x || !x->getParent()) continue;
        int count = int(x->getParent()->getChildren().size());
        if (count == 0) continue;
        // Positions run from 1 to count and wrap at both ends. With ten children, +1 takes 3 to 4
        // and 10 to 1, while -1 takes 3 to 2 and 1 to 10. The extra `+ count` is needed because
        // C++ gives (1 - 2) % 10 as -1, not 9.
        int to = step > 0 ? (i % count) + 1 : (((i - 2) % count + count) % count) + 1;
        x->getParent()->move(x, to);
      }
    };
  };
  tap(root, "-1", mover(-1));
  tap(root, "+1", mover(1));
  return root;
}

}  // namespace

void registerInteractiveScenes() {
  auto& r = registry();
  r["priority"] = priority;
  r["visibility"] = visibility;
  r["touches"] = touches;
  r["listdynamic"] = listdynamic;
  r["listmove"] = listmove;
  // The remaining groups of scenes are reached only through these calls, as registerScenes()
  // itself calls just the static and the interactive registration.
  registerDragScenes();
  registerScrollScenes();
  registerViewScenes();
  registerSkeletonScenes();
}

}  // namespace kelmora::nui::demo
