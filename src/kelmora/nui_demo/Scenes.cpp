/*
 * Holds the scene registry, the console output of the scenes and the helpers that build panel
 * descriptions. A lookup by scene() or sceneNames() first runs registerScenes(), which fills the
 * registry on the first call and does nothing later. A builder found there assembles Values with
 * the kit helpers, passes them to NUI::create and then attaches behaviour by panel id through
 * tap() and setLabel(). The registry and the console hook are function-local statics, so they
 * exist from their first use, whatever the order of static initialisation.
 */
#include "kelmora/nui_demo/Scenes.h"

#include <cstdio>
#include <map>
#include <memory>

#include "kelmora/ui/nui/NUI.h"
#include "kelmora/nui_demo/SceneKit.h"
#include "kelmora/ui/nui/visuals/Visual.h"
#include "kelmora/foundation/tools/TableHelpers.h"
#include "platform/gfx/TextBox.h"

namespace kelmora::nui::demo {

namespace {

std::function<void(const std::string&)>& hookSlot() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

}  // namespace

// Replaces the hook set before; an empty function switches it off, since console() tests the slot
// before calling it.
void setConsoleHook(std::function<void(const std::string&)> hook) { hookSlot() = std::move(hook); }

void console(std::initializer_list<Value> parts) {
  std::string line;
  bool first = true;
  for (const auto& p : parts) {
    if (!first) line += '\t';
    first = false;
    // Strings go in as they are and other values through toString(). The parts "a" and "b" give
    // "a", a tab and "b"; the newline is added for stdout only, so the hook gets the bare line.
    line += p.isString() ? p.asString() : p.toString();
  }
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
  if (hookSlot()) hookSlot()(line);
}

namespace kit {

Value type(const char* name) { return NUI::tables()[name]; }

Value box(const Value& id, double w, double h, std::initializer_list<std::pair<Value, Value>> extra) {
  Value v = Value::record({{"debug", true}, {"id", id}, {"size", pair(w, h)}});
  // Applied after the defaults, so an extra key such as "debug" or "size" replaces the one set
  // above, and of two equal keys the later wins.
  for (const auto& [k, x] : extra) v.set(k, x);
  return v;
}

Value with(Value v, std::initializer_list<std::pair<Value, Value>> extra) {
  for (const auto& [k, x] : extra) v.set(k, x);
  return v;
}

Value scrollArea(int direction, double w, double h, Value content, Extra extra) {
  Value v = Value::record({{"type", type("Scroll")},
                           {"debug", true},
                           {"direction", direction},
                           {"clipping", true},
                           {"children", Value::list({std::move(content)})}});
  if (w > 0) v.set("size", pair(w, h));
  for (const auto& [k, x] : extra) v.set(k, x);
  return v;
}

Value group(int flow, Value children, Extra extra) {
  Value v = Value::record({{"type", type("List")}, {"gap", 5}, {"flow", flow}, {"children", std::move(children)}});
  for (const auto& [k, x] : extra) v.set(k, x);
  return v;
}

void removeLastChild(const PanelPtr& panel) {
  const auto& kids = panel->getChildren();
  if (kids.empty()) return;
  // An owning copy: the child leaves the list in remove() and must stay alive until destroy() has
  // run on it.
  auto last = kids.back();
  panel->remove(last);
  last->destroy();
}

Value numbered(int count, double w, double h) {
  Value l = Value::table();
  for (int i = 1; i <= count; ++i) l.append(box(i, w, h));
  return l;
}

Value button(const char* id) { return box(id, 200, 100); }

Value screenRoot(Value bar, Value tree, bool scaled) {
  Value r = Value::record({{"size", NUI::ScreenSize()}, {"children", Value::list({std::move(bar), std::move(tree)})}});
  if (scaled) r.set("scaler", NUI::Scaler::UI);
  return r;
}

Value controlBar(std::initializer_list<const char*> ids) {
  Value buttons = Value::table();
  for (const char* id : ids) buttons.append(button(id));
  return Value::record({{"type", type("List")},
                        {"debug", true},
                        {"gap", 10},
                        {"flow", NUI::Flow::Right},
                        {"align", NUI::Align::Top},
                        {"children", buttons}});
}

void tap(const PanelPtr& root, const char* id, std::function<void()> fn) {
  auto p = root->find(id).first;
  if (!p) return;
  p->onTouch([fn = std::move(fn)](const TouchPtr&) {
    fn();
    return Value();
  });
}

// Accepts a null panel, so callbacks can pass the result of a weak pointer's lock() or of find()
// straight in. A panel without a debug visual or label is left as it is.
void setLabel(const PanelPtr& panel, const Value& text) {
  if (!panel) return;
  if (auto dv = panel->getDebugVisual())
    if (auto label = dv->label()) label->setString(text);
}

Value labelOf(const PanelPtr& panel) {
  if (!panel) return {};
  if (auto dv = panel->getDebugVisual())
    if (auto label = dv->label()) return label->getString();
  return {};
}

std::string number(double v) {
  char buf[32];
  // %g keeps up to six significant digits and drops trailing zeros, so 1.0 gives "1", 0.5 gives
  // "0.5" and -60 gives "-60". Scenes build ids and labels from this form.
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

}  // namespace kit

std::map<std::string, SceneBuilder>& registry() {
  static std::map<std::string, SceneBuilder> scenes;
  return scenes;
}

void registerScenes();

SceneBuilder scene(const std::string& name) {
  registerScenes();
  auto it = registry().find(name);
  return it == registry().end() ? SceneBuilder() : it->second;
}

std::vector<std::string> sceneNames() {
  registerScenes();
  std::vector<std::string> out;
  for (const auto& [name, b] : registry()) out.push_back(name);
  return out;
}

}  // namespace kelmora::nui::demo

namespace kelmora::nui::demo {
void registerScenes() {
  static bool done = false;
  if (done) return;
  // Set before the registrations run, so a nested call during them returns at once instead of
  // starting over.
  done = true;
  registerStaticScenes();
  registerInteractiveScenes();
}
}  // namespace kelmora::nui::demo
