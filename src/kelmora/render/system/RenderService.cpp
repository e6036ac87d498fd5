/*
 * Keeps the lists of layers and frame buffers and turns them into the engine's draw order. Most
 * changes end in rebuild(), which sorts the layers into world and interface, gives the world to
 * the main frame buffer and passes the buffer and screen lists to the Stage. createWindow comes
 * first, because it sets the viewport that createLayer uses and empties both lists;
 * initializeMainFrameBuffer follows, so that world layers have somewhere to be drawn. The loading
 * screen and the system text sit on two layers held outside the list, so setLayers and
 * removeLayers do not affect them.
 */
#include "kelmora/render/system/RenderService.h"

#include <algorithm>
#include <cctype>

#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/render/system/DeckService.h"
#include "kelmora/render/system/FontFactory.h"
#include "kelmora/foundation/system/System.h"
#include "kelmora/render/system/Unpacker.h"
#include "kelmora/foundation/touches/TouchInputService.h"
#include "platform/core/Assert.h"
#include "platform/core/Engine.h"
#include "platform/core/StackTrace.h"
#include "platform/gfx/Stage.h"
#include "platform/gfx/Window.h"

namespace kelmora {

namespace {
LoggerHandle log("kelmora.system.RenderService");

std::string lower(std::string s) {
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which
  // bytes above 127 can be in a plain char.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

Value sizeValue(platform::gfx::Vec2 v) { return Value::list({v.x, v.y}); }
}  // namespace

Logger& RenderService::logger() { return log.get(); }

RenderService::RenderService()
    : _hudOrder(defaultHudOrder()),
      _loadingLock([](bool locked) { TouchInputService::instance().disableForLoading(locked); }) {}

RenderService::~RenderService() {
  if (_spinnerTask) _spinnerTask->stop();
}

void RenderService::initialize(std::vector<std::string> hudOrder) { _hudOrder = std::move(hudOrder); }

// The open result is stored, so a failed attempt is repeated by the next call, with that call's
// size. The main frame buffer pointer is kept but drops out of `_buffers`, so
// initializeMainFrameBuffer has to be called again before world layers show.
void RenderService::createWindow(platform::gfx::Vec2 size) {
  _layers.clear();
  _buffers.clear();
  if (!_windowCreated) {
    _windowSize = size;
    _windowCreated = platform::gfx::Window::get().open(WINDOW_TITLE, int(size.x), int(size.y));
    log->info("Created Window", sizeValue(size));
  }
  const auto& screen = System::instance().getScreenSize();
  log->debug("System size:", Value::list({screen.width, screen.height}));
  log->debug("Viewport size:", sizeValue(_windowSize));
  log->debug([] { return stackTrace(); });
  // Must precede the createLayer calls below, which build their layers from this viewport. It uses
  // the stored window size, since `size` is ignored once the window is open.
  _viewport = platform::gfx::Viewport::pixels(_windowSize.x, _windowSize.y);
  if (_spinnerTask) _spinnerTask->stop();
  _spinnerTask.reset();
  _spinner.reset();
  // The text box needs no removal from its layer, because the system layer itself is replaced just
  // below.
  _textBox.reset();
  _loadingLayer = createLayer();
  _systemLayer = createLayer();
  _systemLayer->fields().set("allTouches", true);
  // The engine must not go on drawing the layers of the previous window setup.
  rebuild();
}

platform::gfx::LayerPtr RenderService::createLayer(const std::optional<std::string>& name) {
  auto layer = std::make_shared<platform::gfx::Layer>(_viewport);
  if (name) layer->fields().set("name", *name);
  return layer;
}

std::optional<std::string> RenderService::layerName(const platform::gfx::LayerPtr& layer) {
  if (!layer) return std::nullopt;
  Value n = layer->fields()["name"];
  if (!n.isString()) return std::nullopt;
  return n.asString();
}

void RenderService::initializeMainFrameBuffer() {
  // The member is assigned before the buffer is added, because the rebuild inside addFrameBuffer
  // hands the world layers to `_mainFrameBuffer`.
  _mainFrameBuffer = FrameBuffer::create(_windowSize);
  addFrameBuffer(_mainFrameBuffer);
}

FrameBufferPtr RenderService::getTopFrameBuffer() const { return _buffers.empty() ? nullptr : _buffers.back(); }

// Null is refused in the same way as a duplicate, without a rebuild. New buffers go to the end, so
// they render after the existing ones and can sample them.
bool RenderService::addFrameBuffer(const FrameBufferPtr& frameBuffer) {
  if (!frameBuffer || std::find(_buffers.begin(), _buffers.end(), frameBuffer) != _buffers.end()) return false;
  _buffers.push_back(frameBuffer);
  rebuild();
  return true;
}

bool RenderService::removeFrameBuffer(const FrameBufferPtr& frameBuffer) {
  auto it = std::find(_buffers.begin(), _buffers.end(), frameBuffer);
  bool found = it != _buffers.end();
  if (found) _buffers.erase(it);
  rebuild();
  return found;
}

void RenderService::setLayers(std::vector<platform::gfx::LayerPtr> layers) {
  _layers = std::move(layers);
  rebuild();
}

void RenderService::addLayers(const std::vector<platform::gfx::LayerPtr>& layers) {
  _layers.insert(_layers.end(), layers.begin(), layers.end());
  rebuild();
}

// Matching is by name, not identity: passing one "HUD" layer removes every layer named "HUD", but
// not one named "hud". A null entry has no name and so acts like an unnamed layer.
void RenderService::removeLayers(const std::vector<platform::gfx::LayerPtr>& layers) {
  std::vector<std::optional<std::string>> names;
  for (const auto& l : layers) names.push_back(layerName(l));
  std::erase_if(_layers, [&](const platform::gfx::LayerPtr& l) {
    auto n = layerName(l);
    return std::find(names.begin(), names.end(), n) != names.end();
  });
  rebuild();
}

// Matches by identity and takes out one occurrence. The screen keeps drawing the old order until
// another call rebuilds; addLayers with an empty list is enough for that.
bool RenderService::removeLayer(const platform::gfx::LayerPtr& layer) {
  auto it = std::find(_layers.begin(), _layers.end(), layer);
  if (it == _layers.end()) return false;
  _layers.erase(it);
  return true;
}

void RenderService::addLayer(const platform::gfx::LayerPtr& layer) { _layers.push_back(layer); }

platform::gfx::LayerPtr RenderService::getLayer(const std::string& name) const {
  for (const auto& l : _layers) {
    // An unnamed layer never matches. Case counts here, although rebuild() ignores it when it
    // looks up the category.
    if (layerName(l) == name) return l;
  }
  return nullptr;
}

// Reads the current list, so it already reflects addLayer and removeLayer, whereas
// getRenderTable() shows what the last rebuild gave the main frame buffer.
std::vector<platform::gfx::LayerPtr> RenderService::getWorldLayers() const {
  std::vector<platform::gfx::LayerPtr> out;
  for (const auto& l : _layers) {
    if (l && !layerName(l)) out.push_back(l);
  }
  return out;
}

std::vector<platform::gfx::LayerPtr> RenderService::getRenderTable() const {
  return _mainFrameBuffer ? _mainFrameBuffer->getRenderTable() : std::vector<platform::gfx::LayerPtr>{};
}

// Recomputes everything from the lists instead of patching the old order, so it can be called at
// any time, even before a window or main frame buffer exists. Without a main frame buffer the
// world layers are drawn nowhere.
void RenderService::rebuild() {
  std::vector<std::string> categories;
  for (const auto& c : _hudOrder) categories.push_back(lower(c));
  std::vector<std::pair<std::size_t, platform::gfx::LayerPtr>> interface;
  std::vector<platform::gfx::LayerPtr> world;
  for (const auto& layer : _layers) {
    if (!layer) continue;
    auto name = layerName(layer);
    if (!name) {
      world.push_back(layer);
      continue;
    }
    auto it = std::find(categories.begin(), categories.end(), lower(*name));
    // The layer stays in `_layers` and is only left out of this order, so the warning returns on
    // each rebuild until its name or the category list changes.
    if (it == categories.end()) {
      log->warn("No layer category available with name", "\"" + *name + "\"");
      continue;
    }
    interface.emplace_back(std::size_t(it - categories.begin()), layer);
  }
  // The sort must be stable to keep list order within a category: "window", "HUD", "Window" get
  // ranks 1, 0, 1 and come out as "HUD", "window", "Window".
  std::stable_sort(interface.begin(), interface.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  if (_mainFrameBuffer) _mainFrameBuffer->setRenderTable(world);

  _screenOrder.clear();
  std::vector<platform::gfx::FrameBufferTexturePtr> engineBuffers;
  for (const auto& b : _buffers) {
    // Buffers made without a size have neither texture nor layer and are skipped in both lists.
    if (b->getBuffer()) engineBuffers.push_back(b->getBuffer());
    if (!b->isOffscreen() && b->getLayer()) _screenOrder.push_back(b->getLayer());
  }
  for (auto& entry : interface) _screenOrder.push_back(entry.second);
  if (_loadingLayer) _screenOrder.push_back(_loadingLayer);
  if (_systemLayer) _screenOrder.push_back(_systemLayer);
  auto& stage = platform::gfx::Stage::instance();
  stage.setBufferTable(std::move(engineBuffers));
  // Passed without a move, because getScreenOrder() goes on returning this list.
  stage.setRenderTable(_screenOrder);
}

// ---- loading screen

platform::gfx::PropPtr RenderService::loadingProp(const std::string& texture, double w, double h, double m) {
  auto deck = DeckService::instance().deckForImage(texture).first;
  deck->setRect(-w * m / 2, -h * m / 2, w * m / 2, h * m / 2);
  auto prop = std::make_shared<platform::gfx::Prop>();
  prop->setDeck(deck);
  return prop;
}

// Does nothing harmful when no screen is up, and also removes the system text. It does not
// rebuild, so the stage may still list the dropped layer until the caller does.
void RenderService::takeDownLoadingScreen() {
  if (_loadingLayer) {
    Value fields = _loadingLayer->fields();
    for (const char* key : {"bg", "spinner"}) {
      if (auto prop = fields[key].as<platform::gfx::Prop>()) _loadingLayer->removeProp(prop);
      fields.set(key, Value());
    }
  }
  if (_spinnerTask) _spinnerTask->stop();
  _spinnerTask.reset();
  _spinner.reset();
  _loadingLayer.reset();
  hideText();
}

// The start event fires before anything changes, so listeners still see the previous screen. Since
// taking that screen down hides the system text, text meant for the loading screen has to be shown
// after this call.
void RenderService::showLoadingScreen(const std::string& texture, const std::optional<SpinnerSettings>& spinner,
                                      double scaler) {
  Events::instance().fire(EVENTS::StartLoading);
  takeDownLoadingScreen();

  auto [deck, data] = DeckService::instance().deckForImage(texture);
  double w = deck->realSize.x, h = deck->realSize.y;
  double W = _windowSize.x, H = _windowSize.y;
  if (!(w > 0) || !(h > 0)) {
    // No picture (the default texture shows): fill the window.
    w = W;
    h = H;
  }
  // The larger ratio makes the picture cover the window: 1000 by 500 in a 1280 by 720 window gives
  // max(1.28, 1.44) = 1.44, so it is drawn 1440 by 720 and loses 80 on each side.
  double m = std::max(W / w, H / h);
  deck->setRect(-w * m / 2, -h * m / 2, w * m / 2, h * m / 2);
  auto bg = std::make_shared<platform::gfx::Prop>();
  bg->setDeck(deck);
  bg->setPriority(0);
  // The extra scale applies to the background alone; the spinner's size and offset use only `m`.
  bg->setScl(scaler, scaler);

  if (!_loadingLayer) _loadingLayer = createLayer();
  _loadingLayer->insertProp(bg);
  _loadingLayer->fields().set("bg", bg);

  if (spinner) {
    _spinner = loadingProp(spinner->texture, spinner->size.x, spinner->size.y, m);
    _spinner->setLoc(spinner->offset.x * m, spinner->offset.y * m);
    _spinner->setPriority(100);
    // The task must not own the prop. The strong pointer lives only inside the if, so nothing is
    // held across the yield, and the loop ends by itself once the spinner is gone.
    std::weak_ptr<platform::gfx::Prop> weak = _spinner;
    double rotation = spinner->rotation;
    _spinnerTask = Engine::startTask(
        [weak, rotation] {
          for (;;) {
            if (auto p = weak.lock()) {
              p->addRot(rotation);
            } else {
              return;
            }
            Scheduler::yield();
          }
        },
        "loading spinner");
    _loadingLayer->insertProp(_spinner);
    _loadingLayer->fields().set("spinner", _spinner);
  }
  // Needed because the loading layer is a new object that the stage does not list yet.
  rebuild();
  if (_loadingLock) _loadingLock(true);
}

// Listeners of the finish event run last, when the screen is already gone and touches have been
// unlocked.
void RenderService::hideLoadingScreen() {
  takeDownLoadingScreen();
  rebuild();
  if (_loadingLock) _loadingLock(false);
  Events::instance().fire(EVENTS::FinishLoading);
}

// ---- system text

void RenderService::showText(const Value& settings) {
  if (!settings.isTable()) return;
  hideText();
  Value text = settings["text"];
  KEL_ASSERT(!text.isNil(), "Should always have text");
  double fontSize = settings["font_size"].asNumber(40);
  std::string fontKey = settings["font"].asString("default");
  Value file = config()["fonts"][Value(fontKey)];
  platform::gfx::FontPtr font;
  if (file.isString()) {
    font = FontFactory::instance().getFont(file, fontSize, settings["stroke_size"]);
  } else {
    log->error("No font file for the system text under", fontKey);
  }

  Value size = settings["size"];
  KEL_ASSERT(size.isTable(), "Should always have size");
  double w = size[1].asNumber(_windowSize.x / 2), h = size[2].asNumber(_windowSize.y / 2);
  Value pos = settings["pos"];
  // The default position centres the box at the bottom of the window: at 1280 by 720 the box is
  // 640 by 360, placed at (-320, -360), and so fills the middle of the lower half.
  double x = pos[1].asNumber(-w / 2), y = pos[2].asNumber(-_windowSize.y / 2);
  Value color = settings["color"];

  auto box = std::make_shared<platform::gfx::TextBox>();
  if (font) box->setFont(font);
  // The font is requested at the plain size, and only the drawn size is scaled by the "ui"
  // multiplier.
  box->setTextSize(fontSize * Unpacker::instance().multiplier("ui"));
  box->setRect(0, 0, w, h);
  box->setYFlip(true);
  box->setAlignment(platform::gfx::TextBox::HAlign::Center, platform::gfx::TextBox::VAlign::Top);
  box->setColor(color[1].asNumber(0), color[2].asNumber(0), color[3].asNumber(0), color[4].asNumber(1));
  box->setString(text.isNil() ? Value("") : text);
  box->setLoc(x, y);
  _textBox = box;
  // No rebuild is needed, as the system layer is already in the screen order. Before createWindow
  // there is no such layer, and the box is only remembered.
  if (_systemLayer) _systemLayer->insertProp(box);
}

// Can be called repeatedly: with no text up it changes nothing.
void RenderService::hideText() {
  if (_textBox && _systemLayer) _systemLayer->removeProp(_textBox);
  _textBox.reset();
}

}  // namespace kelmora
