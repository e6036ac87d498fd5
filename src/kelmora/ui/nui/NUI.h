#pragma once
// The panel kit's entry point: the constant tables every screen description is written with,
// the screen-size record, the shared shaders and `create`, which turns a PanelDescription (a
// Value table) into a tree of panels.
//
// C++ code uses the enums below (NUI::Align::TopLeft, NUI::Flags::Draggable, ...). Data that names
// constants by text reads the closed Value tables of `tables()` (tables()["Align"]["TopLeft"]);
// reading a name a table lacks logs "Tried to access table with non-existing key:" and gives nil.
// `Scaler.Inherit` and `Shaders.None` read as nil without a complaint.
//
//   auto root = NUI::create(Value::record({{"size", Value::list({200, 100})},
//                                          {"children", Value::list({...})}}));
//   root->show(layer);

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Singleton.h"
#include "platform/core/Value.h"

namespace kelmora::platform::gfx {
class Layer;
using LayerPtr = std::shared_ptr<Layer>;
}  // namespace kelmora::platform::gfx

namespace kelmora::nui {

class Panel;
using PanelPtr = std::shared_ptr<Panel>;

class NUI : public Object, public Singleton<NUI> {
  KEL_CLASS(NUI, "kelmora.nui.NUI", Object)
 public:
  struct Align {
    static constexpr int Center = 0;
    static constexpr int Left = 1;
    static constexpr int Right = 2;
    static constexpr int Top = 4;
    static constexpr int TopLeft = 5;
    static constexpr int TopRight = 6;
    static constexpr int Bottom = 8;
    static constexpr int BottomLeft = 9;
    static constexpr int BottomRight = 10;
  };
  struct Direction {
    static constexpr int None = 0;
    static constexpr int Horizontal = 1;
    static constexpr int Vertical = 2;
  };
  struct Flags {
    static constexpr int None = 0;
    static constexpr int AbsolutePriority = 1;
    static constexpr int TouchBlock = 2;
    static constexpr int VisualTouchPriority = 4;
    static constexpr int DragTarget = 8;
    static constexpr int Draggable = 16;
    static constexpr int DragTargetOnPoint = 32;
    static constexpr int GlobalIndex = 64;
  };
  struct Flow {
    static constexpr int None = 0;
    static constexpr int Right = 1;
    static constexpr int Left = 2;
    static constexpr int Down = 4;
    static constexpr int DownRight = 5;
    static constexpr int DownLeft = 6;
    static constexpr int Up = 8;
    static constexpr int UpRight = 9;
    static constexpr int UpLeft = 10;
  };
  struct Scaler {
    static inline const char* const UI = "ui";
    static inline const char* const Popups = "popups";
    static inline const char* const VerticalUI = "vertical_ui";
  };

  // Builds the tables, takes the screen-size record and the shared shaders.
  NUI();

  // The closed constant tables and the other members by name: Align, Direction, Flags, Flow,
  // Scaler, Shaders (with Layer.Blur), NoSize, ScreenSize, Globals and the class names of the
  // panel and visual classes (Panel, List, Grid, ListView, GridView, Scroll, Debug, Image, Prop,
  // Spine).
  static Value tables();
  // The screen-size record {w, h}: the same table every call, which scaling leaves unscaled.
  static Value ScreenSize();
  // The record {0, 0}.
  static Value NoSize();
  // Panels flagged GlobalIndex, by id (an open table).
  static Value Globals();

  // One description gives its root panel; a list of descriptions gives a list (Value) of root
  // panels. The layer is accepted for symmetry and ignored: a new tree is hidden until show().
  static PanelPtr create(const Value& description, const Value& layer = {});
  static Value createAll(const Value& descriptions);

  // Opens the demonstration gallery over everything on screen: a new "HUD" layer, drawn, and the
  // gallery's root first in the touch chain. Nothing closes it. The gallery is a library of its
  // own that installs its opener (kelmora::nui::demo::install); without one, test() logs a
  // warning and opens nothing.
  static void test();
  using GalleryOpener = std::function<PanelPtr(const platform::gfx::LayerPtr& layer)>;
  static void setGalleryOpener(GalleryOpener opener);

 private:
  Value _tables;
  Value _screenSize;
  Value _noSize;
  Value _globals;
  // Open galleries live for the rest of the run (the touch chain holds its receivers weakly).
  std::vector<PanelPtr> _galleries;
};

}  // namespace kelmora::nui
