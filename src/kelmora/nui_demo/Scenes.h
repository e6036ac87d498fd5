#pragma once
// The demonstration scenes of the panel kit. A scene is a builder that returns the root of a new,
// not yet shown panel tree; every call builds afresh, so no state survives between openings.

#include <functional>
#include <string>
#include <vector>

#include "kelmora/ui/nui/panels/Panel.h"

namespace kelmora::nui::demo {

using SceneBuilder = std::function<PanelPtr()>;

// The builder registered under a scene name, or an empty function.
SceneBuilder scene(const std::string& name);
// Every registered scene name.
std::vector<std::string> sceneNames();

// Lines a scene writes to the console (tab-joined) also go to this hook when one is set, so
// code that drives the scenes can watch them.
void setConsoleHook(std::function<void(const std::string&)> hook);
void console(std::initializer_list<Value> parts);

}  // namespace kelmora::nui::demo
