#pragma once
// The render service: the game window, the one viewport every screen layer shares (window size,
// one unit per pixel, origin at the centre, y up), and the two lists the engine's render order is
// built from: the layers and the frame buffers. Every change to either list goes through here and
// rebuilds the whole order:
//
//   1. World layers (layers without a name) are drawn into the main frame buffer.
//   2. The screen shows, in order: the layer of every frame buffer that is not off-screen (the
//      main frame buffer's quad shows the world), the interface layers by category in the order
//      of `_hudOrder` ("HUD", "WINDOW", "DIALOG", "DEBUG"; names compared without regard to case;
//      layers of one category keep their list order), the loading layer while it exists, and last
//      the system layer.
//   3. The engine renders the buffers of all frame buffers (off-screen ones too) before the
//      screen, in order of addition, so a buffer may sample any buffer before it.
//
// A layer's name lives in its script field "name"; the system layer's field "allTouches" is true.
// The loading screen fires "start_loading" and "finish_loading" around it and, while it shows,
// holds the touch service's loading lock. One line of system text may sit on the system layer.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kelmora/render/system/FrameBuffer.h"
#include "platform/core/Object.h"
#include "platform/core/Singleton.h"
#include "platform/core/Task.h"
#include "platform/core/Value.h"
#include "platform/gfx/Layer.h"
#include "platform/gfx/TextBox.h"

namespace kelmora {

class Logger;

class RenderService : public Object, public Singleton<RenderService> {
  KEL_CLASS(RenderService, "kelmora.system.RenderService", Object)
 public:
  struct EVENTS {
    static constexpr const char* StartLoading = "start_loading";
    static constexpr const char* FinishLoading = "finish_loading";
  };
  static constexpr const char* WINDOW_TITLE = "Korvane";

  // Spinner of the loading screen: image, size and offset in pixels of the loading image measured
  // from the window centre, and degrees added to its rotation every frame.
  struct SpinnerSettings {
    std::string texture;
    platform::gfx::Vec2 size;
    platform::gfx::Vec2 offset;
    double rotation = 0;
  };

  // Locks or unlocks touches for loading (the touch service's disableForLoading).
  using LoadingLock = std::function<void(bool locked)>;

  RenderService();
  ~RenderService() override;

  // The category order; without a list the default.
  void initialize(std::vector<std::string> hudOrder = defaultHudOrder());
  static std::vector<std::string> defaultHudOrder() { return {"HUD", "WINDOW", "DIALOG", "DEBUG"}; }
  const std::vector<std::string>& getHudOrder() const { return _hudOrder; }

  // Opens the window (only the first call does; later calls keep it and its size) and makes a new
  // viewport, loading layer and system layer. Both lists are emptied on every call.
  void createWindow(platform::gfx::Vec2 size);
  bool isWindowCreated() const { return _windowCreated; }

  // A layer on the shared viewport with its name set (none: a world layer); not yet drawn.
  platform::gfx::LayerPtr createLayer(const std::optional<std::string>& name = std::nullopt);
  // The name a layer carries, if any.
  static std::optional<std::string> layerName(const platform::gfx::LayerPtr& layer);

  void initializeMainFrameBuffer();
  const FrameBufferPtr& getMainFrameBuffer() const { return _mainFrameBuffer; }
  // The frame buffer added last, or none.
  FrameBufferPtr getTopFrameBuffer() const;
  // False, changing nothing, when it is in the list already.
  bool addFrameBuffer(const FrameBufferPtr& frameBuffer);
  // Removes the first occurrence and rebuilds (also when absent); whether it was found.
  bool removeFrameBuffer(const FrameBufferPtr& frameBuffer);
  const std::vector<FrameBufferPtr>& getFrameBuffers() const { return _buffers; }

  void setLayers(std::vector<platform::gfx::LayerPtr> layers);
  void addLayers(const std::vector<platform::gfx::LayerPtr>& layers);
  // Keeps only the layers whose name differs from every given layer's name (an unnamed given
  // layer removes every world layer), then rebuilds.
  void removeLayers(const std::vector<platform::gfx::LayerPtr>& layers);
  // Change the list without rebuilding.
  bool removeLayer(const platform::gfx::LayerPtr& layer);
  void addLayer(const platform::gfx::LayerPtr& layer);
  // The first current layer whose name equals `name` exactly.
  platform::gfx::LayerPtr getLayer(const std::string& name) const;
  const std::vector<platform::gfx::LayerPtr>& getLayers() const { return _layers; }
  std::vector<platform::gfx::LayerPtr> getWorldLayers() const;
  // The main frame buffer's list of world layers.
  std::vector<platform::gfx::LayerPtr> getRenderTable() const;
  // The screen order of the last rebuild.
  const std::vector<platform::gfx::LayerPtr>& getScreenOrder() const { return _screenOrder; }

  platform::gfx::Vec2 getWindowSize() const { return _windowSize; }
  const platform::gfx::Viewport& getViewport() const { return _viewport; }
  const platform::gfx::LayerPtr& getLoadingLayer() const { return _loadingLayer; }
  const platform::gfx::LayerPtr& getSystemLayer() const { return _systemLayer; }
  bool isLoading() const { return _loadingLayer != nullptr; }

  // Puts up the loading screen (replacing any other): the image covers the window, cut on one
  // axis when the aspect ratios differ; fires "start_loading" and locks touches.
  void showLoadingScreen(const std::string& texture, const std::optional<SpinnerSettings>& spinner = std::nullopt,
                         double scaler = 1);
  // Takes it down, rebuilds, unlocks touches and fires "finish_loading" (also with none up).
  void hideLoadingScreen();

  // The system text (settings: text, font, font_size, stroke_size, size, pos, color); replaces
  // the previous one; nil does nothing.
  void showText(const Value& settings);
  void hideText();
  const platform::gfx::TextBoxPtr& getTextBox() const { return _textBox; }

  // The touch lock the loading screen holds: the touch service's, unless a test replaces it.
  void setLoadingLock(LoadingLock lock) { _loadingLock = std::move(lock); }

  static Logger& logger();

 private:
  void rebuild();
  void takeDownLoadingScreen();
  platform::gfx::PropPtr loadingProp(const std::string& texture, double w, double h, double m);

  std::vector<std::string> _hudOrder;
  bool _windowCreated = false;
  platform::gfx::Vec2 _windowSize;
  platform::gfx::Viewport _viewport;
  std::vector<platform::gfx::LayerPtr> _layers;
  std::vector<FrameBufferPtr> _buffers;
  FrameBufferPtr _mainFrameBuffer;
  platform::gfx::LayerPtr _loadingLayer;
  platform::gfx::LayerPtr _systemLayer;
  platform::gfx::PropPtr _spinner;
  TaskPtr _spinnerTask;
  platform::gfx::TextBoxPtr _textBox;
  std::vector<platform::gfx::LayerPtr> _screenOrder;
  LoadingLock _loadingLock;
};

}  // namespace kelmora
