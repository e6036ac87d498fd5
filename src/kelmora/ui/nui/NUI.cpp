/*
 * Builds the constant tables and shared shader entries once, in the singleton's constructor, and
 * hands the same stored values out through static accessors. Panel creation first makes sure that
 * singleton exists, then leaves the work to Factory. The gallery opener lives outside the
 * singleton, so it can be installed before the tables are built, and test() calls it with a fresh
 * layer.
 */
#include "kelmora/ui/nui/NUI.h"

#include "kelmora/foundation/log/Logging.h"
#include "kelmora/ui/nui/Factory.h"
#include "kelmora/ui/nui/Updater.h"
#include "kelmora/ui/nui/panels/Panel.h"
#include "kelmora/render/shaders/BlurShader.h"
#include "kelmora/render/shaders/Shaders.h"
#include "kelmora/render/system/RenderService.h"
#include "kelmora/foundation/touches/TouchInputService.h"
#include "kelmora/foundation/system/System.h"
#include "kelmora/foundation/tools/ToolHelpers.h"

namespace kelmora::nui {

namespace {
// A function-local static is constructed on first use, so an opener can be installed even during
// another file's static initialisation.
NUI::GalleryOpener& galleryOpener() {
  static NUI::GalleryOpener opener;
  return opener;
}

Value closed(std::initializer_list<std::pair<Value, Value>> entries) {
  Value t = Value::record(entries);
  _::setNilError(t);
  return t;
}
}  // namespace

NUI::NUI() {
  auto& screen = System::instance().getScreenSize();
  _screenSize = Value::list({screen.width, screen.height});
  _noSize = Value::list({0, 0});
  _globals = Value::table();

  // The numbers repeat the constants in NUI.h and must change together with them. Corners are sums
  // of their sides: TopLeft is Top 4 + Left 1 = 5.
  Value align = closed({{"Center", 0}, {"Left", 1}, {"Right", 2}, {"Top", 4}, {"TopLeft", 5}, {"TopRight", 6},
                        {"Bottom", 8}, {"BottomLeft", 9}, {"BottomRight", 10}});
  Value direction = closed({{"None", 0}, {"Horizontal", 1}, {"Vertical", 2}});
  // Each flag other than None is a bit of its own, so they combine: TouchBlock 2 | Draggable 16 =
  // 18.
  Value flags = closed({{"None", 0}, {"AbsolutePriority", 1}, {"TouchBlock", 2}, {"VisualTouchPriority", 4},
                        {"DragTarget", 8}, {"Draggable", 16}, {"DragTargetOnPoint", 32}, {"GlobalIndex", 64}});
  Value flow = closed({{"None", 0}, {"Right", 1}, {"Left", 2}, {"Down", 4}, {"DownRight", 5}, {"DownLeft", 6},
                       {"Up", 8}, {"UpRight", 9}, {"UpLeft", 10}});
  // None is false rather than a name, so scalerMultiplier finds it not truthy and gives 1.
  Value scalerTable = Value::record({{"None", false}, {"UI", "ui"}, {"Popups", "popups"},
                                     {"VerticalUI", "vertical_ui"}});
  _::setNilErrorExcept(scalerTable, Value::list({"Inherit"}));
  Value layerShaders = closed({{"Blur", Value(BlurShader::shared())}});
  Value shaders = Value::record({{"Grayscale", Value(GrayscaleShader::instance().getShader())},
                                 {"Mask", Value(MaskShader::instance().getShader())},
                                 {"Wrap", Value(WrapShader::shared())},
                                 {"Layer", layerShaders}});
  _::setNilErrorExcept(shaders, Value::list({"None"}));

  // Globals, NoSize and ScreenSize go in as the values the accessors return. Panel to Spine are
  // class-name strings, which a description's type passes to Factory.
  _tables = Value::record({
      {"Globals", _globals},
      {"Align", align},
      {"Direction", direction},
      {"Flags", flags},
      {"Flow", flow},
      {"Scaler", scalerTable},
      {"Shaders", shaders},
      {"NoSize", _noSize},
      {"ScreenSize", _screenSize},
      {"Panel", "kelmora.nui.panels.Panel"},
      {"List", "kelmora.nui.panels.List"},
      {"Grid", "kelmora.nui.panels.Grid"},
      {"ListView", "kelmora.nui.panels.ListView"},
      {"GridView", "kelmora.nui.panels.GridView"},
      {"Scroll", "kelmora.nui.panels.Scroll"},
      {"Debug", "kelmora.nui.visuals.Debug"},
      {"Image", "kelmora.nui.visuals.Image"},
      {"Prop", "kelmora.nui.visuals.Prop"},
      {"Spine", "kelmora.nui.visuals.Spine"},
      {"Factory", Value(Factory::shared())},
      {"Updater", Value(Updater::shared())},
      {"Touch", Value::record({{"TYPE", Value::record({{"Down", 0}, {"Move", 1}, {"Up", 2}, {"Release", 2},
                                                       {"Cancel", 3}, {"WheelMove", 4}})}})},
  });
  _::setNilError(_tables);
}

Value NUI::tables() { return instance()._tables; }
Value NUI::ScreenSize() { return instance()._screenSize; }
Value NUI::NoSize() { return instance()._noSize; }
Value NUI::Globals() { return instance()._globals; }

void NUI::setGalleryOpener(GalleryOpener opener) { galleryOpener() = std::move(opener); }

void NUI::test() {
  // Calling an empty std::function throws std::bad_function_call, so this is checked before a
  // layer is made.
  if (!galleryOpener()) {
    static LoggerHandle log("kelmora.nui.NUI");
    log.get().warn("No demonstration gallery is installed");
    return;
  }
  auto& render = RenderService::instance();
  auto layer = render.createLayer("HUD");
  render.addLayers({layer});
  auto root = galleryOpener()(layer);
  instance()._galleries.push_back(root);
  TouchInputService::instance().insertTouchReceiver(root, 1);
}

PanelPtr NUI::create(const Value& description, const Value&) {
  // Called for its effect alone: it constructs the tables and shared shaders before Factory builds
  // a panel.
  instance();
  return Factory::instance().create(description);
}

Value NUI::createAll(const Value& descriptions) {
  instance();
  return Factory::instance().createList(descriptions);
}

}  // namespace kelmora::nui
