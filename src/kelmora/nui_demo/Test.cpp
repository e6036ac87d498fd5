/*
 * Builds a menu root whose scrolling grid gets one button per entry, and swaps that menu for a
 * scene and back inside the same root. The root's fields table is the shared state: it names the
 * menu scroll, the Back button and the current scene, so that the panel which is detached at the
 * moment can still be found. Tapping an entry runs openScene, which takes the menu off and puts
 * the built scene and Back on. Tapping Back runs backToMenu, which reverses this and destroys the
 * scene. The touch handlers reach the root through weak pointers.
 */
#include "kelmora/nui_demo/Test.h"

#include "kelmora/foundation/log/Logging.h"
#include "kelmora/ui/nui/NUI.h"
#include "kelmora/nui_demo/SceneKit.h"

namespace kelmora::nui::demo {

namespace {

[[maybe_unused]] Logger& log() {
  static LoggerHandle handle("kelmora.nui.Test");
  return *handle;
}

Value pair(double a, double b) { return Value::list({a, b}); }

// Menu -> scene: the menu is detached (hidden, keeping its scroll), the scene and Back attached.
void openScene(const std::weak_ptr<Panel>& weakRoot, const SceneBuilder& builder) {
  auto root = weakRoot.lock();
  // An empty builder must be turned away here, before the menu is detached, so that the tap leaves
  // the menu as it was.
  if (!root || !builder) return;
  Value f = root->fields();
  auto scroll = f["scroll"].as<Panel>();
  auto back = f["back"].as<Panel>();
  if (scroll && scroll->getParent() == root) root->remove(scroll);
  auto current = builder();
  if (!current) return;
  // backToMenu() finds the scene through this entry, so it is written before Back can be tapped.
  f.set("current", Value(current));
  root->add(current);
  root->add(back);
}

void backToMenu(const std::weak_ptr<Panel>& weakRoot) {
  auto root = weakRoot.lock();
  if (!root) return;
  Value f = root->fields();
  auto current = f["current"].as<Panel>();
  auto back = f["back"].as<Panel>();
  if (current) root->remove(current);
  // Back is detached but not destroyed, because the same button is attached again for the next
  // scene.
  if (back && back->getParent() == root) root->remove(back);
  // The scene is destroyed after it has left the root, and its entry is then cleared so that a
  // later call does not destroy it again.
  if (current) current->destroy();
  f.set("current", Value());
  if (auto scroll = f["scroll"].as<Panel>()) root->add(scroll);
}

}  // namespace

const std::vector<std::string>& Test::entryNames() {
  static const std::vector<std::string> names{
      "corners",       "screen",        "panelpos",        "pivot",       "scaler",         "clipping",
      "priority",      "touches",       "visibility",      "list10",      "listalign",      "listsizes",
      "listgaps",      "listdynamic",   "listmove",        "grid10",      "scroller",       "scrollerdynamic",
      "scrollersub",   "scrolleranchor", "scrollermove",   "listview",    "gridview",       "dragtest",
      "image",         "spinetest",     "spinetouchtest",  "badchildren", "blur",           "forcedrag"};
  return names;
}

PanelPtr Test::open(const platform::gfx::LayerPtr& layer) {
  std::vector<Entry> entries(entryNames().begin(), entryNames().end());
  return open(layer, entries);
}

PanelPtr Test::open(const platform::gfx::LayerPtr& layer, const std::vector<Entry>& entries) {
  Value t = NUI::tables();
  auto root = NUI::create(Value::record(
      {{"scaler", NUI::Scaler::UI},
       {"size", NUI::ScreenSize()},
       {"children",
        Value::list({Value::record({{"id", "scroll"},
                                    {"type", t["Scroll"]},
                                    {"direction", NUI::Direction::Vertical},
                                    {"size", NUI::ScreenSize()},
                                    {"children", Value::list({Value::record({{"id", "list"},
                                                                             {"type", t["Grid"]},
                                                                             {"columns", 4},
                                                                             {"rows", kit::InfiniteRows},
                                                                             {"gaps", pair(5, 5)}})})}})})}}));
  auto back = NUI::create(Value::record({{"debug", true},
                                         {"text", "Back"},
                                         {"scaler", NUI::Scaler::UI},
                                         {"size", pair(100, 100)},
                                         {"color", Value::list({0, 0.5, 0, 0.5})},
                                         {"align", NUI::Align::TopRight},
                                         {"priority", 999999999}}));
  auto scroll = root->find("scroll").first;
  auto list = root->find("list").first;
  Value f = root->fields();
  f.set("scroll", Value(scroll));
  // Back has no parent while the menu is up. This entry keeps it within reach of openScene() until
  // a scene needs it.
  f.set("back", Value(back));
  std::weak_ptr<Panel> weakRoot = root;

  int position = 0;
  // The position advances for named entries too, so a list of the name "corners" followed by a
  // builder gives the labels "corners" and "2".
  for (const auto& entry : entries) {
    ++position;
    std::string label;
    SceneBuilder builder;
    if (const auto* name = std::get_if<std::string>(&entry)) {
      label = *name;
      builder = scene(*name);
    } else {
      label = std::to_string(position);
      builder = std::get<SceneBuilder>(entry);
    }
    auto button = NUI::create(Value::record({{"debug", true},
                                             {"scaler", NUI::Scaler::UI},
                                             {"align", NUI::Align::Left},
                                             {"pos", pair(10, 0)},
                                             {"size", pair(200, 50)},
                                             {"text", label}}));
    // The button ends up inside the root, so a strong root pointer in its handler would make a
    // cycle that keeps both alive.
    button->onTouch([weakRoot, builder](const TouchPtr&) {
      openScene(weakRoot, builder);
      return Value();
    });
    if (list) list->add(button);
  }
  back->onTouch([weakRoot](const TouchPtr&) {
    backToMenu(weakRoot);
    return Value();
  });
  root->show(layer);
  return root;
}

void install() {
  NUI::setGalleryOpener([](const platform::gfx::LayerPtr& layer) { return Test::open(layer); });
}

}  // namespace kelmora::nui::demo
