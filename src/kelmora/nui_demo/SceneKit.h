#pragma once
// Small description builders the demonstration scenes share.

#include <functional>
#include <initializer_list>
#include <map>
#include <string>

#include "kelmora/ui/nui/NUI.h"
#include "kelmora/nui_demo/Scenes.h"
#include "kelmora/ui/nui/panels/Panel.h"

namespace kelmora::nui::demo {

std::map<std::string, SceneBuilder>& registry();
void registerStaticScenes();
void registerInteractiveScenes();
void registerDragScenes();
void registerScrollScenes();
void registerViewScenes();
void registerSkeletonScenes();

namespace kit {

// The rows value of a grid that grows with its children.
inline constexpr int InfiniteRows = -1;

using Extra = std::initializer_list<std::pair<Value, Value>>;

inline Value pair(double a, double b) { return Value::list({a, b}); }
inline Value rgba(double r, double g, double b, double a) { return Value::list({r, g, b, a}); }
// A panel class's name string from the kit's tables.
Value type(const char* name);
// A debug panel with an id and a size, plus any further keys.
Value box(const Value& id, double w, double h, Extra extra = {});
Value with(Value v, Extra extra);
// Debug panels labelled 1 .. count.
Value numbered(int count, double w, double h);
// A clipping debug scroll area around one content panel; sized when w > 0.
Value scrollArea(int direction, double w, double h, Value content, Extra extra = {});
// A List of the children along the flow with gap 5.
Value group(int flow, Value children, Extra extra = {});
// Removes the last child of the panel and destroys it; nothing for a panel without children.
void removeLastChild(const PanelPtr& panel);
// A screen-sized root holding a control bar and the scene's tree.
Value screenRoot(Value bar, Value tree, bool scaled = true);
// A 200 × 100 debug button labelled by its id.
Value button(const char* id);
Value controlBar(std::initializer_list<const char*> ids);
// A tap callback on the panel with the id.
void tap(const PanelPtr& root, const char* id, std::function<void()> fn);
void setLabel(const PanelPtr& panel, const Value& text);
Value labelOf(const PanelPtr& panel);
std::string number(double v);

}  // namespace kit
}  // namespace kelmora::nui::demo
